/*
 * Brings SIGINT, SIGTERM and SIGHUP into the Qt event loop through a pipe: the handler notes the
 * number and writes a byte, the notifier wakes, and onReadable emits arrived outside the handler.
 * The pipe, the noted signal and the earlier handlers are statics, so they serve one object at a
 * time. The destructor restores the earlier handlers before it closes the pipe.
 */
#include "link/EndingSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int HandledCount = int(sizeof Handled / sizeof Handled[0]);

int s_pipe[2] = {-1, -1};
volatile sig_atomic_t s_received = 0;
struct sigaction s_before[HandledCount];
bool s_caught[HandledCount] = {};

void noteSignal(int signal)
{
    // The write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    if (s_received == signal) {
        // Asked twice: the program is not getting round to it, so it ends now.
        ::signal(signal, SIG_DFL);
        ::raise(signal); // delivered once this handler returns
    } else {
        s_received = signal;
        // The byte only wakes the loop; the number travels in s_received, so a full pipe loses
        // nothing.
        const char byte = char(signal);
        (void)!::write(s_pipe[1], &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

EndingSignals::EndingSignals(QObject* parent) : QObject(parent)
{
    s_received = 0;
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return; // the signals keep their default: the program ends as it always did
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndingSignals::onReadable);
    for (int i = 0; i < HandledCount; ++i) {
        struct sigaction before {};
        ::sigaction(Handled[i], nullptr, &before);
        // A signal ignored from the start, as SIGHUP is under nohup, stays ignored.
        if (before.sa_handler == SIG_IGN) {
            s_caught[i] = false;
            continue;
        }
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        s_caught[i] = ::sigaction(Handled[i], &action, &s_before[i]) == 0;
    }
}

EndingSignals::~EndingSignals()
{
    for (int i = 0; i < HandledCount; ++i)
        if (s_caught[i])
            ::sigaction(Handled[i], &s_before[i], nullptr);
    delete m_notifier;
    for (int& fd : s_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int EndingSignals::received()
{
    return s_received;
}

QString EndingSignals::name(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

void EndingSignals::endAs(int signal)
{
    ::signal(signal, SIG_DFL);
    // A blocked signal would stay pending after raise, and the program would end by _exit instead
    // of by the signal.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal); // not reached: the default of these signals ends the program
}

void EndingSignals::onReadable()
{
    char bytes[16];
    // Empties the pipe, or the notifier would fire again at once.
    while (::read(s_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (s_received)
        emit arrived(s_received);
}

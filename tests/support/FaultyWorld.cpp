/*
 * Sets up failures for tests: work in a forked child, a file-size limit, the loss of root rights,
 * a FIFO that cannot block for ever and a device that is always full. Limits and user changes last
 * as long as the process, so RunInChild gives them a child to die with. FindOrdinaryUser and
 * BecomeUser split the lookup from the switch, so that the switch can run between fork and exec.
 * The FIFO's owner and its watchdog thread share one heap State and signal each other through its
 * two atomic flags.
 */
#include "FaultyWorld.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace faulty {

// The parent empties the pipe while the child runs and waits for it only afterwards, so output
// larger than the pipe's buffer cannot block the child. If pipe or fork fails, exited stays false
// and signal 0.
ChildResult RunInChild(const std::function<QByteArray()>& work, int timeoutMs)
{
    ChildResult result;
    int fds[2];
    if (::pipe(fds) != 0) {
        result.output = "child: no pipe";
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.output = "child: cannot fork";
        return result;
    }
    // The child leaves by _exit, so exit handlers and unflushed stdio buffers copied from the test
    // program do not run or print twice.
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray out = work();
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        // Worked out anew each round, so output arriving in pieces does not extend the limit: with
        // 20000 ms allowed and data after 15000, the next poll waits at most 5000.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            result.output = "child: timed out";
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // The end of the pipe shows only because the parent closed its own copy of the write end
        // before the loop.
        if (n <= 0)
            break;
        result.output.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child may end by itself just before the kill reaches it, so the timeout text counts as
    // well as the status.
    result.exited = WIFEXITED(status) && !result.output.startsWith("child: timed out");
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

bool LimitFileSize(rlim_t limitBytes)
{
    // With the signal ignored, a write past the limit returns EFBIG. Only the soft limit changes;
    // the hard one is written back as read.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = limitBytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

namespace {
// Points into getpwnam's static storage: not to be freed, and overwritten by a later lookup. Null
// when there is no such account.
const passwd* ordinaryUser()
{
    return ::getpwnam("nobody");
}
} // namespace

bool CanBecomeOrdinaryUser()
{
    return ::geteuid() == 0 && ordinaryUser();
}

bool BecomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    const passwd* user = ordinaryUser();
    // The groups go first, because after setuid the process no longer has the right to change
    // them. The last test refuses an account whose uid is 0.
    return user && ::setgid(user->pw_gid) == 0 && ::setgroups(0, nullptr) == 0 &&
           ::setuid(user->pw_uid) == 0 && ::geteuid() != 0;
}

std::optional<OrdinaryUser> FindOrdinaryUser()
{
    const passwd* user = ::geteuid() == 0 ? ordinaryUser() : nullptr;
    if (!user)
        return std::nullopt;
    // Copies the two numbers out, so the child needs no account lookup.
    return OrdinaryUser{user->pw_uid, user->pw_gid};
}

// Has no early success for a process that is not root, unlike BecomeOrdinaryUser; call it with
// what FindOrdinaryUser returned.
bool BecomeUser(const OrdinaryUser& user)
{
    return ::setgid(user.gid) == 0 && ::setgroups(0, nullptr) == 0 && ::setuid(user.uid) == 0 &&
           ::geteuid() != 0;
}

bool LimitFileSizeAsAShellDoes(rlim_t limitBytes)
{
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = limitBytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

struct FifoWithWatchdog::State {
    QByteArray path;
    std::atomic<bool> done{false};
    std::atomic<bool> fired{false};
    std::thread watchdog;
};

FifoWithWatchdog::FifoWithWatchdog(const QString& path, int timeoutMs, FifoEnd openedFor) : m_state(new State)
{
    m_state->path = QFile::encodeName(path);
    // mkfifo fails if the path exists; m_ok then keeps the destructor from removing a file that is
    // not ours.
    m_ok = ::mkfifo(m_state->path.constData(), 0600) == 0;
    if (!m_ok)
        return;
    State* state = m_state;
    state->watchdog = std::thread([state, timeoutMs, openedFor] {
        // Sleeps in short steps, so a test that ends early does not wait out the whole timeout in
        // the destructor.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!state->done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (openedFor == FifoEnd::Write) {
            // A writer blocked in open() goes on once a reader appears. A writer that had the
            // FIFO open shows as data to read, or as a hang-up once it closed it.
            const int fd = ::open(state->path.constData(), O_RDONLY | O_NONBLOCK);
            while (fd >= 0 && !state->done) {
                pollfd ready{fd, POLLIN, 0};
                if (::poll(&ready, 1, 20) > 0 && (ready.revents & (POLLIN | POLLHUP))) {
                    state->fired = true;
                    char buffer[4096];
                    while (::read(fd, buffer, sizeof buffer) > 0) {
                    }
                    // A hang-up stays reported until another writer comes, so without this pause
                    // the loop would spin.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            if (fd >= 0)
                ::close(fd);
            return;
        }
        // A reader blocked in open() wakes up once a writer appears; closing gives it an end.
        // Every reader that comes after is freed too: a program may open the FIFO many times.
        while (!state->done) {
            // Without a reader this non-blocking open fails with ENXIO, so success means that
            // somebody has the read end open.
            const int fd = ::open(state->path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                state->fired = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

FifoWithWatchdog::~FifoWithWatchdog()
{
    // The flag must be set before the join, since the thread loops until it sees it, and State may
    // be deleted only after the join.
    m_state->done = true;
    if (m_state->watchdog.joinable())
        m_state->watchdog.join();
    if (m_ok)
        ::unlink(m_state->path.constData());
    delete m_state;
}

bool FifoWithWatchdog::fired() const
{
    return m_state->fired;
}

bool MakeFullDevice(const QString& path)
{
    // mknod does not replace an existing file. Device 1, 7 is Linux's /dev/full.
    QFile::remove(path);
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
}

} // namespace faulty

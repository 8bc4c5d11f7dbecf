// Runs the terminal window against a pseudo-terminal peer that sends at the line rate, once
// with no line breaks and once with CR LF after every 80 characters, and on the same streams
// its peer among real terminals: picocom inside xterm (when both are installed; bench/setup.sh
// installs them and Xvfb, on which xterm runs unless the terminal itself draws through X). For
// each it reports the CPU share of a core (for the terminal the whole process but the peer; for
// picocom inside xterm both processes), the delay from a key to its byte on the line (median,
// p99), the resident memory at the start and the end, and how much of the line's data was taken
// in time; then the terminal's figures as ratios to the peer's. In these rows picocom's keys are
// typed on a terminal of its own and the terminal's are posted to it: neither goes through X.
//
// Then the same again with keys typed as a user's are, through X: an Xvfb of the run's own with
// a window manager (openbox), the terminal drawing on it (xcb), XTEST key events into the window
// that has the focus (the terminal's log, or xterm with picocom), timed from the event sent to
// the server to its byte on the line; and a flood, the peer writing as fast as the
// pseudo-terminal takes bytes. These rows add the slowest key, the peak resident memory
// (VmHWM) and the rate the peer got rid of its bytes at. bench/setup.sh installs openbox and
// libXtst; without them these rows say "not measured".
//
// The terminal's scroll-back is filled (three times over) before its timed run, so the run
// shows the steady state of a full log. The peer is a thread of its own; its time is not counted.
// The terminal runs on the platform QT_QPA_PLATFORM names (offscreen when unset): under Xvfb,
// QT_QPA_PLATFORM=xcb draws through the X server as a desktop does.
//
//   bench-terminal [--seconds N] [--settings 115200,n,8,1] [--scrollback CHARACTERS] [--bare]
//   (default 60 s, the terminal's default scroll-back; --bare adds the plain QPlainTextEdit
//   the terminal was once built on)
//
// Exits 1 when a run failed (it gave no figures, or no key came through); whether the goals
// were met is printed, not the exit status, so a short run on a busy machine still passes. The
// flood's goal: every key on the line within 100 ms through X, peak memory at most 120 MB.
#include "codec/Cp1252.h"
#include "link/SerialLink.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalView.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QProcess>
#include <QSerialPort>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int WarmUpSeconds = 5;

// A pseudo-terminal whose far end reads and writes raw bytes: the master, non-blocking, and the
// device path the program under test opens; -1 when the system has none to give.
int openRawPty(QByteArray* device)
{
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return -1;
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    *device = QByteArray(name);
    return master;
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Message boxes would wait for a user who is not there.
class QuietDialogs : public Dialogs {
public:
    QMessageBox::StandardButton ask(QWidget*, const QString& title, const QString& text, QMessageBox::Icon,
                                    QMessageBox::StandardButtons) override
    {
        std::fprintf(stderr, "bench-terminal: %s: %s\n", qPrintable(title), qPrintable(text));
        return QMessageBox::Ok;
    }
    std::optional<QString> input(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> inputWithChoices(QWidget*, const QString&, const QString&, const QString&,
                                            const QList<InputChoice>&) override
    {
        return {};
    }
    std::optional<QString> openFile(QWidget*, const FileDialogRequest&) override { return {}; }
    std::optional<QString> saveFile(QWidget*, const FileDialogRequest&) override { return {}; }
};

// Keys typed as a user's are: XTEST key events into the X server, which sends them to the
// window that has the focus. libX11 and libXtst are loaded at run time, so that the bench
// builds without their headers; without them the rows through X are not measured.
class XKeys {
public:
    XKeys() = default;
    ~XKeys()
    {
        if (m_display)
            m_close(m_display);
        for (void* library : {m_tst, m_x11})
            if (library)
                ::dlclose(library);
    }
    XKeys(const XKeys&) = delete;
    XKeys& operator=(const XKeys&) = delete;

    bool open(const QByteArray& display, QString* why)
    {
        m_x11 = ::dlopen("libX11.so.6", RTLD_NOW);
        m_tst = ::dlopen("libXtst.so.6", RTLD_NOW);
        if (!m_x11 || !m_tst) {
            *why = QStringLiteral("libX11 or libXtst is not installed (bench/setup.sh installs them)");
            return false;
        }
        const auto find = [](void* library, const char* name, auto& function) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            return function != nullptr;
        };
        if (!find(m_x11, "XOpenDisplay", m_openDisplay) || !find(m_x11, "XCloseDisplay", m_close) ||
            !find(m_x11, "XKeysymToKeycode", m_keycode) || !find(m_x11, "XFlush", m_flush) ||
            !find(m_x11, "XGetInputFocus", m_getFocus) || !find(m_tst, "XTestFakeKeyEvent", m_fakeKey)) {
            *why = QStringLiteral("libXtst lacks XTestFakeKeyEvent");
            return false;
        }
        m_display = m_openDisplay(display.constData());
        if (!m_display) {
            *why = QStringLiteral("cannot open the display %1").arg(QString::fromLocal8Bit(display));
            return false;
        }
        return true;
    }
    // Whether a window has the focus (not none, not the window under the pointer), waiting up
    // to `ms` for the window manager to give it.
    bool waitForFocus(int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            unsigned long window = 0;
            int revert = 0;
            m_getFocus(m_display, &window, &revert);
            if (window > 1) // None is 0, PointerRoot 1
                return true;
            if (Clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // A press and a release of the letter key, sent to the server at once. One thread only.
    void type(char letter)
    {
        const unsigned keycode = m_keycode(m_display, static_cast<unsigned long>(letter)); // Latin-1 keysyms
        m_fakeKey(m_display, keycode, 1, 0);
        m_fakeKey(m_display, keycode, 0, 0);
        m_flush(m_display);
    }

private:
    void* m_x11 = nullptr;
    void* m_tst = nullptr;
    void* m_display = nullptr;
    void* (*m_openDisplay)(const char*) = nullptr;
    int (*m_close)(void*) = nullptr;
    unsigned char (*m_keycode)(void*, unsigned long) = nullptr;
    int (*m_flush)(void*) = nullptr;
    int (*m_fakeKey)(void*, unsigned, int, unsigned long) = nullptr;
    int (*m_getFocus)(void*, unsigned long*, int*) = nullptr;
};

// The far end: sends the stream at the line rate, types a key every 100 ms and notes when
// each key's byte arrives.
class Peer {
public:
    Peer(int master, double perSecond, bool lineBreaks) : m_master(master), m_perSecond(perSecond)
    {
        const char letters[] =
            "The K4750 prints tickets; 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnop ";
        // 100 lines of 80 characters, twice, so that any stretch of one period is contiguous.
        for (int i = 0; i < 8000; ++i) {
            m_pattern += letters[i % (sizeof letters - 1)];
            if (lineBreaks && (i + 1) % 80 == 0)
                m_pattern += "\r\n";
        }
        m_period = m_pattern.size();
        m_pattern += m_pattern;
    }
    ~Peer() { stop(); }

    // Sends bytes at about 1 MB a second, less than the window's view takes, to fill its
    // scroll-back: a faster stream would be counted and left out of the view.
    void fill(qint64 bytes)
    {
        const auto start = Clock::now();
        qint64 sent = 0;
        while (sent < bytes) {
            const qint64 n = std::min<qint64>({bytes - sent, m_period, 32 * 1024});
            if (!writeAll(m_pattern.constData() + (sent % m_period), n))
                return;
            sent += n;
            drain();
            std::this_thread::sleep_until(start + std::chrono::microseconds(sent));
        }
    }
    // From start(): as fast as the pseudo-terminal takes the bytes, instead of the line rate.
    void setFlood(bool on) { m_flood = on; }
    double megabytesPerSecond() const { return m_seconds > 0 ? double(m_sent) / m_seconds / 1e6 : 0; }

    // Types a key every 100 ms with `type` (given the key's number) while it streams.
    void start(std::function<void(int)> type)
    {
        m_type = std::move(type);
        m_thread = std::thread([this] { run(); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<double> keyDelaysMs() const { return m_delays; }
    void forgetKeyDelays()
    {
        std::lock_guard lock(m_mutex);
        m_delays.clear();
    }
    // The peer's own CPU time, which is not the window's.
    double cpuSeconds() const
    {
        clockid_t clock{};
        if (pthread_getcpuclockid(const_cast<std::thread&>(m_thread).native_handle(), &clock) != 0)
            return 0;
        return ::cpuSeconds(clock);
    }
    int keysLost()
    {
        std::lock_guard lock(m_mutex);
        return int(m_posted.size());
    }
    // No more keys; the stream goes on while the last ones are on their way.
    void stopTyping() { m_typing = false; }
    double keptUp() const { return m_due > 0 ? double(m_sent) / double(m_due) : 1.0; }

private:
    bool writeAll(const char* data, qint64 n)
    {
        while (n > 0 && !m_stop) {
            const ssize_t w = ::write(m_master, data, size_t(n));
            if (w > 0) {
                data += w;
                n -= w;
                continue;
            }
            if (w < 0 && errno != EAGAIN)
                return false;
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 5);
            drain();
        }
        return true;
    }
    void drain()
    {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                return;
            const auto now = Clock::now();
            std::lock_guard lock(m_mutex);
            for (ssize_t i = 0; i < n && !m_posted.empty(); ++i) {
                m_delays.push_back(std::chrono::duration<double, std::milli>(now - m_posted.front()).count());
                m_posted.pop_front();
            }
        }
    }
    void run()
    {
        const auto start = Clock::now();
        auto nextKey = start + std::chrono::milliseconds(100);
        int key = 0;
        while (!m_stop) {
            const auto now = Clock::now();
            m_seconds = std::chrono::duration<double>(now - start).count();
            if (m_flood) {
                while (!m_stop) {
                    const qint64 at = m_sent % m_period;
                    const ssize_t w = ::write(m_master, m_pattern.constData() + at, size_t(m_period - at));
                    if (w <= 0)
                        break;
                    m_sent += w;
                    if (Clock::now() >= nextKey)
                        break;
                }
                m_due = m_sent.load(); // whatever the pseudo-terminal takes is in time
            } else
                m_due = qint64(m_seconds * m_perSecond);
            // A real line does not wait for a slow reader: what the pty cannot take now is late.
            while (m_sent < m_due) {
                const qint64 at = m_sent % m_period;
                const qint64 n = std::min<qint64>(m_due - m_sent, m_period - at);
                const ssize_t w = ::write(m_master, m_pattern.constData() + at, size_t(n));
                if (w <= 0)
                    break;
                m_sent += w;
            }
            if (now >= nextKey && m_type && m_typing) {
                {
                    std::lock_guard lock(m_mutex);
                    m_posted.push_back(Clock::now());
                }
                m_type(key);
                ++key;
                nextKey += std::chrono::milliseconds(100);
            }
            pollfd p{m_master, short(POLLIN | (m_flood ? POLLOUT : 0)), 0};
            ::poll(&p, 1, 2);
            drain();
        }
    }

    int m_master;
    double m_perSecond;
    QByteArray m_pattern;
    qint64 m_period = 1;
    std::function<void(int)> m_type;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::deque<Clock::time_point> m_posted;
    std::vector<double> m_delays;
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_due{0};
    std::atomic<bool> m_flood{false};
    std::atomic<bool> m_typing{true};
    std::atomic<double> m_seconds{0};
};

// The baseline: a bare QPlainTextEdit fed as the terminal used to be, the whole batch
// inserted at the end every 20 ms, one line however long it grows.
class BareTerminal : public QObject {
public:
    BareTerminal(const QString& device, const SerialSettings& line)
    {
        m_edit.setFont(CourierFont());
        m_edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        m_edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_edit.resize(301, 298);
        m_edit.installEventFilter(this);
        m_edit.show();
        m_port.setPortName(device);
        m_port.setReadBufferSize(1024);
        if (!m_port.open(QIODevice::ReadWrite) || !m_port.setBaudRate(line.baudRate))
            std::fprintf(stderr, "bench-terminal: cannot open %s\n", qPrintable(device));
        m_timer.setSingleShot(true);
        m_timer.setInterval(20);
        connect(&m_port, &QSerialPort::readyRead, this, [this] {
            m_pending += m_port.readAll();
            if (!m_timer.isActive())
                m_timer.start();
        });
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QString text = Cp1252::decode(std::exchange(m_pending, {}));
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            QTextCursor cursor(m_edit.document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(text);
            m_edit.setTextCursor(cursor);
            m_edit.ensureCursorVisible();
        });
    }
    QPlainTextEdit* edit() { return &m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.size() == 1)
                m_port.write(text.toLatin1());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPlainTextEdit m_edit;
    QSerialPort m_port;
    QByteArray m_pending;
    QTimer m_timer;
};

// What a case streams and how its keys are typed.
struct Stream {
    bool lineBreaks = false;
    bool flood = false; // as fast as the pseudo-terminal takes bytes (CR LF every 80)
    bool xKeys = false; // XTEST key events through the X server, else posted to the window or
                        // written to picocom's own terminal
};

struct Result {
    QString view, stream;
    double cpu = 0, median = 0, p99 = 0, rssEmpty = 0, rssStart = 0, rssEnd = 0, keptUp = 0;
    double slowest = 0, peak = 0, megabytesPerSecond = 0;
    int keys = 0, keysLost = 0;
    qint64 logCharacters = 0;
    QString skipped; // why the case could not be measured here, if it could not
};

// A figure of /proc/PID/status in MB: VmRSS, resident now, or VmHWM, the most the process has had
// resident (which the kernel updates now and then).
double statusMegabytes(pid_t pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double peakMegabytes(pid_t pid)
{
    return statusMegabytes(pid, "VmHWM");
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

void runFor(int ms)
{
    QTimer::singleShot(ms, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

Result measure(bool terminal, Stream stream, int seconds, const QString& settingsText)
{
    Result r;
    r.view = terminal ? QStringLiteral("terminal") : QStringLiteral("bare QPlainTextEdit");
    XKeys xKeys;
    if (stream.xKeys && !xKeys.open(qgetenv("DISPLAY"), &r.skipped))
        return r;
    QByteArray name;
    const int master = openRawPty(&name);
    if (master < 0)
        return r;
    const QString device = QString::fromLocal8Bit(name);

    SerialLink mainPort(8092);
    mainPort.setDevice(device);
    mainPort.setSettings(settingsText);
    const SerialSettings line = mainPort.lineSettings();
    Peer peer(master, line.charactersPerSecond(), stream.lineBreaks);

    std::unique_ptr<Terminal> window;
    std::unique_ptr<BareTerminal> bare;
    QWidget* keyTarget = nullptr;
    std::function<qint64()> logCharacters;
    r.rssEmpty = residentMegabytes();
    if (terminal) {
        window = std::make_unique<Terminal>(mainPort);
        window->show();
        window->Form_Activate();
        keyTarget = window->terminalLog();
        logCharacters = [&] { return qint64(window->view().textLog().size()); };
        runFor(200);
        // Fill the scroll-back at full speed, so the timed run shows a full log.
        std::atomic<bool> filled{false};
        std::thread filler([&] {
            // Three times over: the log has dropped old text and its storage has settled.
            peer.fill(window->view().scrollback() * 3);
            filled = true;
        });
        while (!filled)
            runFor(100);
        filler.join();
        runFor(1000);
        if (stream.xKeys) {
            // The keys go where the window manager has put the focus: the log must have it.
            window->activateWindow();
            window->terminalLog()->setFocus();
            for (int i = 0; i < 100 && !(window->isActiveWindow() && window->terminalLog()->hasFocus()); ++i)
                runFor(100);
            if (!window->isActiveWindow() || !window->terminalLog()->hasFocus()) {
                r.skipped = QStringLiteral("the terminal did not get the focus");
                window.reset();
                ::close(master);
                return r;
            }
        }
    } else {
        bare = std::make_unique<BareTerminal>(device, line);
        keyTarget = bare->edit();
        logCharacters = [&] { return qint64(bare->edit()->document()->characterCount()); };
        runFor(200);
    }

    // A few seconds of the stream first, so that the figures are those of the steady state.
    peer.setFlood(stream.flood);
    if (stream.xKeys)
        peer.start([&xKeys](int key) { xKeys.type(char('a' + key % 26)); });
    else
        peer.start([keyTarget](int key) {
            QCoreApplication::postEvent(keyTarget,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_A + key % 26, Qt::NoModifier,
                                                      QString(QChar(char('a' + key % 26)))));
        });
    runFor(std::min(WarmUpSeconds, seconds) * 1000); // a short run (a smoke test) warms up as long
    r.rssStart = residentMegabytes();
    peer.forgetKeyDelays();
    // Everything the process spends (Qt's own worker threads too) except the peer.
    const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - peer.cpuSeconds();
    const auto wallBefore = Clock::now();
    QTimer sampler;
    if (qEnvironmentVariableIsSet("BENCH_TERMINAL_TRACE")) {
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            std::fprintf(stderr, "  RSS %.1f MB, log %lld characters\n", residentMegabytes(),
                         qlonglong(logCharacters()));
        });
        sampler.start(qEnvironmentVariableIntValue("BENCH_TERMINAL_TRACE_MS") > 0
                          ? qEnvironmentVariableIntValue("BENCH_TERMINAL_TRACE_MS")
                          : 5000);
    }
    runFor(seconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    r.cpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - peer.cpuSeconds() - cpuBefore) / wall * 100.0;
    r.rssEnd = residentMegabytes();
    // A key typed just now is still on its way, not lost: the window takes it meanwhile.
    peer.stopTyping();
    for (int i = 0; i < 40 && peer.keysLost() > 0; ++i)
        runFor(50);
    peer.stop();
    r.keptUp = peer.keptUp() * 100.0;
    const std::vector<double> delays = peer.keyDelaysMs();
    r.keys = int(delays.size());
    r.keysLost = peer.keysLost();
    r.median = percentile(delays, 0.5);
    r.p99 = percentile(delays, 0.99);
    r.slowest = percentile(delays, 1.0);
    // The kernel brings its high-water mark up to date only now and then.
    r.peak = std::max({peakMegabytes(::getpid()), r.rssStart, r.rssEnd});
    r.megabytesPerSecond = peer.megabytesPerSecond();
    r.logCharacters = logCharacters();
    window.reset();
    bare.reset();
    runFor(100); // deferred deletions
    ::close(master);
    return r;
}

// ---- The peer: picocom, inside xterm or on a terminal of its own ----

QString program(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The CPU time a process has had, every thread of it, in seconds.
double processCpuSeconds(pid_t pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double total = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            total += schedstat.readAll().split(' ').value(0).toDouble() / 1e9; // nanoseconds on a CPU
    }
    return total;
}

double processMegabytes(pid_t pid)
{
    return statusMegabytes(pid, "VmRSS");
}

// A child of `parent` running `name`, or 0.
pid_t childRunning(pid_t parent, const QByteArray& name)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (text.mid(open + 1, close - open - 1) == name && fields.value(1).toInt() == parent)
            return pid;
    }
    return 0;
}

void stopProcess(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// The display xterm runs on.
class XDisplay {
public:
    ~XDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000))
                m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
    bool open(QString* why)
    {
        // The terminal's own display when it draws through X, so that both share the server;
        // else an Xvfb of the run's own, and no window opens on the user's desktop.
        const bool drawnOnX = qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb"));
        const QString xvfb = program("Xvfb");
        if (!qEnvironmentVariableIsEmpty("DISPLAY") && (drawnOnX || xvfb.isEmpty())) {
            m_name = qEnvironmentVariable("DISPLAY");
            return true;
        }
        if (xvfb.isEmpty()) {
            *why = QStringLiteral("there is no display and no Xvfb");
            return false;
        }
        for (int n = 90; n < 200; ++n) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFile::exists(socket))
                continue;
            m_server.setProcessChannelMode(QProcess::MergedChannels);
            m_server.setStandardOutputFile(QProcess::nullDevice());
            m_server.start(xvfb,
                           {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")});
            if (!m_server.waitForStarted(5000))
                break;
            for (int i = 0; i < 100 && !QFile::exists(socket) && m_server.state() == QProcess::Running; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (QFile::exists(socket)) {
                m_name = QStringLiteral(":%1").arg(n);
                return true;
            }
            m_server.kill();
            m_server.waitForFinished(3000);
        }
        *why = QStringLiteral("Xvfb did not start");
        return false;
    }
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// picocom on the same stream: inside xterm (CPU of both, no keys: they would need X), or on a
// pseudo-terminal of its own whose keys the peer types, its output read and dropped.
Result measurePicocom(bool inXterm, Stream stream, int seconds, const QString& settingsText)
{
    Result r;
    const QString picocom = program("picocom"), xterm = program("xterm");
    if (picocom.isEmpty() || (inXterm && xterm.isEmpty())) {
        r.skipped = QStringLiteral("%1 is not installed (bench/setup.sh installs it)")
                        .arg(picocom.isEmpty() ? QStringLiteral("picocom") : QStringLiteral("xterm"));
        return r;
    }
    SerialSettings line;
    QString error;
    ParseSerialSettings(settingsText, &line, &error);
    QByteArray device;
    const int master = openRawPty(&device);
    if (master < 0) {
        r.skipped = QStringLiteral("no pseudo-terminal");
        return r;
    }
    const QByteArray baud = QByteArray::number(line.baudRate);
    Peer peer(master, line.charactersPerSecond(), stream.lineBreaks);
    peer.setFlood(stream.flood);
    XKeys xKeys;

    std::vector<pid_t> measured;
    XDisplay display;
    QProcess term;
    pid_t own = 0; // picocom on its own terminal
    int keyboard = -1;
    std::atomic<bool> draining{true};
    std::thread drain;
    if (inXterm) {
        if (!display.open(&r.skipped)) {
            ::close(master);
            return r;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        term.setProcessEnvironment(env);
        term.setProcessChannelMode(QProcess::MergedChannels);
        term.setStandardOutputFile(QProcess::nullDevice());
        term.start(xterm, {QStringLiteral("-geometry"), QStringLiteral("80x24"), QStringLiteral("-e"),
                           picocom, QStringLiteral("-q"), QStringLiteral("-b"), QString::fromLatin1(baud),
                           QString::fromLocal8Bit(device)});
        pid_t inner = 0;
        for (int i = 0; i < 200 && !inner && term.waitForStarted(100); ++i) {
            inner = childRunning(pid_t(term.processId()), "picocom");
            if (!inner)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!inner) {
            r.skipped = QStringLiteral("picocom did not start inside xterm");
            term.kill();
            term.waitForFinished(3000);
            ::close(master);
            return r;
        }
        measured = {pid_t(term.processId()), inner};
        if (stream.xKeys) {
            // The window manager gives the new xterm the focus, where the keys go.
            if (!xKeys.open(display.name().toLocal8Bit(), &r.skipped) || !xKeys.waitForFocus(10000)) {
                if (r.skipped.isEmpty())
                    r.skipped = QStringLiteral("xterm did not get the focus");
                term.kill();
                term.waitForFinished(3000);
                ::close(master);
                return r;
            }
            peer.start([&xKeys](int key) { xKeys.type(char('a' + key % 26)); });
        } else
            peer.start({});
    } else {
        own = ::forkpty(&keyboard, nullptr, nullptr, nullptr);
        if (own == 0) {
            ::execl(picocom.toLocal8Bit().constData(), "picocom", "-q", "-b", baud.constData(),
                    device.constData(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (own < 0) {
            r.skipped = QStringLiteral("picocom could not be started");
            ::close(master);
            return r;
        }
        ::fcntl(keyboard, F_SETFL, ::fcntl(keyboard, F_GETFL) | O_NONBLOCK);
        drain = std::thread([&] {
            char buffer[4096];
            while (draining) {
                pollfd p{keyboard, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0 && ::read(keyboard, buffer, sizeof buffer) <= 0 && errno != EAGAIN)
                    break;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // until picocom has the line
        measured = {own};
        peer.start([keyboard](int key) {
            const char c = char('a' + key % 26);
            if (::write(keyboard, &c, 1) != 1)
                std::fprintf(stderr, "bench-terminal: a key did not reach picocom\n");
        });
    }
    const auto total = [&](double (*of)(pid_t)) {
        double sum = 0;
        for (const pid_t pid : measured)
            sum += of(pid);
        return sum;
    };
    std::this_thread::sleep_for(std::chrono::seconds(std::min(WarmUpSeconds, seconds)));
    r.rssStart = total(processMegabytes);
    peer.forgetKeyDelays();
    const double cpuBefore = total(processCpuSeconds);
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    r.cpu = (total(processCpuSeconds) - cpuBefore) / wall * 100.0;
    r.rssEnd = total(processMegabytes);
    r.peak = std::max({total(peakMegabytes), r.rssStart, r.rssEnd});
    peer.stopTyping(); // a key typed just now is still on its way, not lost
    for (int i = 0; i < 40 && peer.keysLost() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.stop();
    r.megabytesPerSecond = peer.megabytesPerSecond();
    r.keptUp = peer.keptUp() * 100.0;
    const std::vector<double> delays = peer.keyDelaysMs();
    r.keys = int(delays.size());
    r.keysLost = peer.keysLost();
    r.median = percentile(delays, 0.5);
    r.p99 = percentile(delays, 0.99);
    r.slowest = percentile(delays, 1.0);
    if (inXterm) {
        term.terminate();
        if (!term.waitForFinished(3000))
            term.kill();
        term.waitForFinished(3000);
    } else {
        stopProcess(own);
        draining = false;
        drain.join();
        ::close(keyboard);
    }
    ::close(master);
    return r;
}
} // namespace

// The X server that the rows through X share: an Xvfb of the run's own with a window manager
// (openbox), which gives each new window the focus as a desktop does.
class XSession {
public:
    ~XSession()
    {
        for (QProcess* process : {&m_manager, &m_server})
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000))
                    process->kill();
                process->waitForFinished(3000);
            }
    }
    bool start(QString* why)
    {
        const QString xvfb = program("Xvfb"), openbox = program("openbox");
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            *why = QStringLiteral("%1 is not installed (bench/setup.sh installs it)")
                       .arg(xvfb.isEmpty() ? QStringLiteral("Xvfb") : QStringLiteral("openbox"));
            return false;
        }
        // Xvfb takes a free display itself and writes its number on its standard output
        // (-displayfd 1): no race with another run choosing the same.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x1024x24")});
        QByteArray number;
        while (!number.endsWith('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (!number.trimmed().isEmpty())
            m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        if (m_name.isEmpty()) {
            *why = QStringLiteral("Xvfb did not start");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        m_manager.setProcessEnvironment(env);
        m_manager.setProcessChannelMode(QProcess::MergedChannels);
        m_manager.setStandardOutputFile(QProcess::nullDevice());
        m_manager.start(openbox, {});
        // Until it has taken the screen (it then keeps running); a window mapped before is
        // taken over too, so this only keeps the first row from starting without one.
        if (!m_manager.waitForStarted(5000) || m_manager.waitForFinished(1000)) {
            *why = QStringLiteral("openbox did not start");
            return false;
        }
        return true;
    }
    QString name() const { return m_name; }

private:
    QProcess m_server, m_manager;
    QString m_name;
};

// One case in a process of its own, so that each starts from the same memory.
int runCase(const QString& view, const QString& streamName, bool xKeys, int seconds, const QString& settings)
{
    QPointingDevice::primaryPointingDevice();
    QInputDevice::primaryKeyboard(); // made here: the peer's key events must not create it in its thread
    Stream stream;
    stream.lineBreaks = streamName != QLatin1String("nobreak");
    stream.flood = streamName == QLatin1String("flood");
    stream.xKeys = xKeys;
    const Result r = view.startsWith(QLatin1String("picocom"))
                         ? measurePicocom(view == QLatin1String("picocom-xterm"), stream, seconds, settings)
                         : measure(view == QLatin1String("terminal"), stream, seconds, settings);
    if (!r.skipped.isEmpty()) {
        std::printf("SKIPPED %s\n", qPrintable(r.skipped));
        return 0;
    }
    std::printf("RESULT %f %f %f %f %f %f %f %d %d %lld %f %f %f\n", r.cpu, r.median, r.p99, r.rssEmpty,
                r.rssStart, r.rssEnd, r.keptUp, r.keys, r.keysLost, qlonglong(r.logCharacters), r.slowest,
                r.peak, r.megabytesPerSecond);
    return 0;
}

struct Case {
    QString view, stream;
    bool xKeys = false;
};

QString titleOf(const Case& c)
{
    QString title = c.view == QLatin1String("terminal")        ? QStringLiteral("terminal")
                    : c.view == QLatin1String("picocom-xterm") ? QStringLiteral("picocom inside xterm")
                    : c.view == QLatin1String("picocom")       ? QStringLiteral("picocom (keys)")
                                                               : QStringLiteral("bare QPlainTextEdit");
    return title;
}

QString streamTitle(const QString& stream)
{
    return stream == QLatin1String("crlf")    ? QStringLiteral("CR LF every 80")
           : stream == QLatin1String("flood") ? QStringLiteral("flood, CR LF")
                                              : QStringLiteral("no line breaks");
}

// Runs a case in a child process and reads its figures; false when it failed.
bool runChild(const Case& c, int seconds, const QString& settings, qint64 scrollback, const QString& display,
              Result* r)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (c.xKeys) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
    }
    QStringList args = {QStringLiteral("--seconds"),
                        QString::number(seconds),
                        QStringLiteral("--settings"),
                        settings,
                        QStringLiteral("--scrollback"),
                        QString::number(scrollback),
                        QStringLiteral("--case"),
                        c.view,
                        c.stream};
    if (c.xKeys)
        args << QStringLiteral("--x-keys");
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    r->view = titleOf(c);
    r->stream = streamTitle(c.stream);
    bool ok = false;
    for (const QByteArray& l : child.readAllStandardOutput().split('\n')) {
        if (l.startsWith("SKIPPED "))
            r->skipped = QString::fromLocal8Bit(l.mid(8));
        if (!l.startsWith("RESULT "))
            continue;
        const QList<QByteArray> f = l.split(' ');
        if (f.size() < 14)
            continue;
        r->cpu = f[1].toDouble();
        r->median = f[2].toDouble();
        r->p99 = f[3].toDouble();
        r->rssEmpty = f[4].toDouble();
        r->rssStart = f[5].toDouble();
        r->rssEnd = f[6].toDouble();
        r->keptUp = f[7].toDouble();
        r->keys = f[8].toInt();
        r->keysLost = f[9].toInt();
        r->logCharacters = f[10].toLongLong();
        r->slowest = f[11].toDouble();
        r->peak = f[12].toDouble();
        r->megabytesPerSecond = f[13].toDouble();
        ok = true;
    }
    return !r->skipped.isEmpty() ||
           (ok && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsDir; // the user's own settings stay untouched
    qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("quillet-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("quillet-bench"));
    QuietDialogs quiet;
    installDialogs(&quiet);

    int seconds = 60;
    QString settings = QStringLiteral("115200,n,8,1");
    QString caseView, caseStream;
    bool bare = false, xKeys = false;
    qint64 scrollback = TerminalView::DefaultScrollback;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == QLatin1String("--seconds") && more)
            seconds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--settings") && more)
            settings = args[++i];
        else if (args[i] == QLatin1String("--scrollback") && more)
            scrollback = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--bare"))
            bare = true;
        else if (args[i] == QLatin1String("--x-keys"))
            xKeys = true;
        else if (args[i] == QLatin1String("--case") && i + 2 < args.size()) {
            caseView = args[++i];
            caseStream = args[++i];
        } else {
            std::fprintf(stderr, "usage: bench-terminal [--seconds N] [--settings 115200,n,8,1] "
                                 "[--scrollback CHARACTERS] [--bare]\n");
            return 2;
        }
    }
    SerialSettings line;
    QString error;
    if (!ParseSerialSettings(settings, &line, &error)) {
        std::fprintf(stderr, "bench-terminal: %s\n", qPrintable(error));
        return 2;
    }
    QSettings().setValue(QStringLiteral("Terminal/Scrollback"), scrollback);
    if (!caseView.isEmpty())
        return runCase(caseView, caseStream, xKeys, seconds, settings);

    std::printf(
        "bench-terminal: %d s per run at %s (%.0f characters/s), terminal scroll-back %lld characters, %s\n",
        seconds, qPrintable(settings), line.charactersPerSecond(), qlonglong(scrollback),
        qPrintable(QStringLiteral("platform ") + qEnvironmentVariable("QT_QPA_PLATFORM")));
    std::printf("Keys posted to the window, or written to picocom's own terminal:\n");
    std::printf("%-22s %-15s %8s %10s %10s %9s %9s %9s %8s %6s\n", "view", "stream", "CPU", "key med",
                "key p99", "RSS empty", "RSS start", "RSS end", "kept up", "keys");
    std::fflush(stdout);
    QStringList views = {QStringLiteral("terminal"), QStringLiteral("picocom-xterm"),
                         QStringLiteral("picocom")};
    if (bare)
        views << QStringLiteral("bare");
    bool failed = false, flat = true;
    std::map<std::pair<QString, QString>, Result> results;
    for (const QString& view : views)
        for (const QString& stream : {QStringLiteral("nobreak"), QStringLiteral("crlf")}) {
            Result r;
            if (!runChild({view, stream, false}, seconds, settings, scrollback, QString(), &r)) {
                std::printf("%-22s %-15s failed\n", qPrintable(r.view), qPrintable(r.stream));
                failed = true;
                continue;
            }
            if (!r.skipped.isEmpty()) {
                std::printf("%-22s %-15s not measured: %s\n", qPrintable(r.view), qPrintable(r.stream),
                            qPrintable(r.skipped));
                std::fflush(stdout);
                continue;
            }
            const bool typed = view != QLatin1String("picocom-xterm");
            if (typed && r.keys == 0) {
                std::printf("%-22s %-15s failed: no key reached the line\n", qPrintable(r.view),
                            qPrintable(r.stream));
                failed = true;
            }
            const QString keys =
                typed ? QStringLiteral("%1 ms %2 ms").arg(r.median, 7, 'f', 1).arg(r.p99, 7, 'f', 1)
                      : QStringLiteral("%1 %2").arg(QStringLiteral("-"), 10).arg(QStringLiteral("-"), 10);
            // A peer's memory from before it ran is not known.
            const QString empty = view.startsWith(QLatin1String("picocom"))
                                      ? QStringLiteral("-").rightJustified(9)
                                      : QStringLiteral("%1 MB").arg(r.rssEmpty, 6, 'f', 1);
            std::printf("%-22s %-15s %6.1f %% %s %s %6.1f MB %6.1f MB %6.1f %% %6s%s\n", qPrintable(r.view),
                        qPrintable(r.stream), r.cpu, qPrintable(keys), qPrintable(empty), r.rssStart,
                        r.rssEnd, r.keptUp, typed ? qPrintable(QString::number(r.keys)) : "-",
                        r.keysLost ? qPrintable(QStringLiteral(" (%1 not arrived)").arg(r.keysLost)) : "");
            std::fflush(stdout);
            if (view == QLatin1String("terminal"))
                flat = flat && r.rssEnd - r.rssStart <= std::max(2.0, r.rssStart * 0.05) && r.keysLost == 0;
            results[{view, stream}] = r;
        }
    // The terminal against its peers, measured in this run.
    bool met = flat, compared = true;
    for (const QString& stream : {QStringLiteral("nobreak"), QStringLiteral("crlf")}) {
        const QString name = stream == QLatin1String("crlf") ? QStringLiteral("CR LF every 80")
                                                             : QStringLiteral("no line breaks");
        const auto terminal = results.find({QStringLiteral("terminal"), stream});
        if (terminal == results.end()) {
            met = compared = false;
            continue;
        }
        met = met && terminal->second.median <= 1.0 && terminal->second.p99 <= 5.0;
        const auto peer = results.find({QStringLiteral("picocom-xterm"), stream});
        if (peer != results.end() && peer->second.cpu > 0) {
            const double ratio = terminal->second.cpu / peer->second.cpu;
            std::printf("CPU, terminal against picocom inside xterm, %s: %.2fx\n", qPrintable(name), ratio);
            met = met && ratio <= 2.0;
        } else {
            compared = false;
        }
        const auto keys = results.find({QStringLiteral("picocom"), stream});
        if (keys != results.end() && keys->second.median > 0)
            std::printf("Key to the line, terminal against picocom, %s: median %.2fx, p99 %.2fx\n",
                        qPrintable(name), terminal->second.median / keys->second.median,
                        terminal->second.p99 / keys->second.p99);
        const auto plain = results.find({QStringLiteral("bare"), stream});
        if (plain != results.end() && plain->second.cpu > 0)
            std::printf("CPU, terminal against the bare QPlainTextEdit, %s: %.2fx\n", qPrintable(name),
                        terminal->second.cpu / plain->second.cpu);
    }
    std::printf("Goal (terminal: CPU at most 2x picocom inside xterm on both streams, key to the line median "
                "<= 1 ms and p99 <= 5 ms, memory flat once the scroll-back is full): %s\n",
                !compared ? (met ? "met where measured; picocom inside xterm not measured" : "NOT met")
                          : (met ? "met" : "NOT met"));

    // Keys typed as a user's are: XTEST key events into the window that has the focus, on an X
    // server with a window manager, the terminal drawing through it (xcb) as on a desktop; and a
    // flood, as fast as the pseudo-terminal takes bytes.
    XSession x;
    QString noX;
    const bool haveX = x.start(&noX);
    std::printf(
        "\nKeys through X (XTEST into the focused window, Xvfb %s with openbox), the terminal on xcb:\n",
        qPrintable(haveX ? x.name() : QStringLiteral("-")));
    std::printf("%-22s %-15s %8s %10s %10s %10s %9s %9s %9s %9s %6s\n", "view", "stream", "CPU", "key med",
                "key p99", "key max", "RSS start", "RSS end", "RSS peak", "MB/s in", "keys");
    std::fflush(stdout);
    bool floodMet = false, floodMeasured = false;
    for (const QString& view : {QStringLiteral("terminal"), QStringLiteral("picocom-xterm")})
        for (const QString& stream :
             {QStringLiteral("nobreak"), QStringLiteral("crlf"), QStringLiteral("flood")}) {
            Result r;
            const Case c{view, stream, true};
            r.view = titleOf(c);
            r.stream = streamTitle(stream);
            if (!haveX)
                r.skipped = noX;
            else if (!runChild(c, seconds, settings, scrollback, x.name(), &r)) {
                std::printf("%-22s %-15s failed\n", qPrintable(r.view), qPrintable(r.stream));
                failed = true;
                continue;
            }
            if (!r.skipped.isEmpty()) {
                std::printf("%-22s %-15s not measured: %s\n", qPrintable(r.view), qPrintable(r.stream),
                            qPrintable(r.skipped));
                std::fflush(stdout);
                continue;
            }
            if (r.keys == 0) {
                std::printf("%-22s %-15s failed: no key reached the line\n", qPrintable(r.view),
                            qPrintable(r.stream));
                failed = true;
            }
            std::printf(
                "%-22s %-15s %6.1f %% %7.1f ms %7.1f ms %7.1f ms %6.1f MB %6.1f MB %6.1f MB %9.2f %6d%s\n",
                qPrintable(r.view), qPrintable(r.stream), r.cpu, r.median, r.p99, r.slowest, r.rssStart,
                r.rssEnd, r.peak, r.megabytesPerSecond, r.keys,
                r.keysLost ? qPrintable(QStringLiteral(" (%1 not arrived)").arg(r.keysLost)) : "");
            std::fflush(stdout);
            if (view == QLatin1String("terminal") && stream == QLatin1String("flood")) {
                floodMeasured = true;
                floodMet = r.keys > 0 && r.keysLost == 0 && r.slowest <= 100.0 && r.peak <= 120.0;
            }
        }
    std::printf(
        "Goal (terminal, flood: every key on the line within 100 ms through X, peak memory <= 120 MB): "
        "%s\n",
        floodMeasured ? (floodMet ? "met" : "NOT met") : "not measured");
    installDialogs(nullptr);
    return failed ? 1 : 0;
}

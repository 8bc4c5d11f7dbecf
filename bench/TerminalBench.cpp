// Runs the terminal window (offscreen) against a pseudo-terminal peer that sends at the line
// rate, once with no line breaks and once with CR LF after every 80 characters, and a bare
// QPlainTextEdit appended the same way as the baseline. For each it reports the CPU share of
// a core taken by the window (the whole process but the peer), the delay from a key to its byte on the line
// (median, p99), the resident memory at the start and the end, and how much of the line's data the window
// took in time.
//
// The terminal's scroll-back is filled (three times over) before its timed run, so the run
// shows the steady state of a full log. The peer is a thread of its own; its time is not counted.
//
//   bench-terminal [--seconds N] [--settings 115200,n,8,1] [--scrollback CHARACTERS]
//   (default 60 s, the terminal's default scroll-back)
#include "Cp1252.h"
#include "Dialogs.h"
#include "Fonts.h"
#include "SerialLink.h"
#include "Terminal.h"
#include "TerminalView.h"

#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QProcess>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int WarmUpSeconds = 5;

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

    // Sends bytes as fast as the window takes them, to fill its scroll-back.
    void fill(qint64 bytes)
    {
        qint64 sent = 0;
        while (sent < bytes) {
            const qint64 n = std::min<qint64>(bytes - sent, m_period);
            if (!writeAll(m_pattern.constData() + (sent % m_period), n))
                return;
            sent += n;
            drain();
        }
    }

    void start(QObject* keyTarget)
    {
        m_keyTarget = keyTarget;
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
    int keysLost() const { return int(m_posted.size()); }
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
            m_due = qint64(std::chrono::duration<double>(now - start).count() * m_perSecond);
            // A real line does not wait for a slow reader: what the pty cannot take now is late.
            while (m_sent < m_due) {
                const qint64 at = m_sent % m_period;
                const qint64 n = std::min<qint64>(m_due - m_sent, m_period - at);
                const ssize_t w = ::write(m_master, m_pattern.constData() + at, size_t(n));
                if (w <= 0)
                    break;
                m_sent += w;
            }
            if (now >= nextKey) {
                const QChar letter(char('a' + key % 26));
                {
                    std::lock_guard lock(m_mutex);
                    m_posted.push_back(Clock::now());
                }
                QCoreApplication::postEvent(m_keyTarget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A + key % 26,
                                                                       Qt::NoModifier, QString(letter)));
                ++key;
                nextKey += std::chrono::milliseconds(100);
            }
            pollfd p{m_master, POLLIN, 0};
            ::poll(&p, 1, 2);
            drain();
        }
    }

    int m_master;
    double m_perSecond;
    QByteArray m_pattern;
    qint64 m_period = 1;
    QObject* m_keyTarget = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::deque<Clock::time_point> m_posted;
    std::vector<double> m_delays;
    qint64 m_sent = 0;
    std::atomic<qint64> m_due{0};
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

struct Result {
    QString view, stream;
    double cpu = 0, median = 0, p99 = 0, rssEmpty = 0, rssStart = 0, rssEnd = 0, keptUp = 0;
    int keys = 0, keysLost = 0;
    qint64 logCharacters = 0;
};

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

Result measure(bool terminal, bool lineBreaks, int seconds, const QString& settingsText)
{
    Result r;
    r.view = terminal ? QStringLiteral("terminal") : QStringLiteral("bare QPlainTextEdit");
    r.stream = lineBreaks ? QStringLiteral("CR LF every 80") : QStringLiteral("no line breaks");
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return r;
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const QString device = QString::fromLocal8Bit(name);

    SerialLink mainPort(8092);
    mainPort.setDevice(device);
    mainPort.setSettings(settingsText);
    const SerialSettings line = mainPort.lineSettings();
    Peer peer(master, line.charactersPerSecond(), lineBreaks);

    std::unique_ptr<Terminal> window;
    std::unique_ptr<BareTerminal> bare;
    QWidget* keyTarget = nullptr;
    std::function<qint64()> logCharacters;
    r.rssEmpty = residentMegabytes();
    if (terminal) {
        window = std::make_unique<Terminal>(mainPort);
        window->show();
        window->Form_Activate();
        keyTarget = window->text1();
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
    } else {
        bare = std::make_unique<BareTerminal>(device, line);
        keyTarget = bare->edit();
        logCharacters = [&] { return qint64(bare->edit()->document()->characterCount()); };
        runFor(200);
    }

    // A few seconds of the stream first, so that the figures are those of the steady state.
    peer.start(keyTarget);
    runFor(WarmUpSeconds * 1000);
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
    peer.stop();
    r.keptUp = peer.keptUp() * 100.0;
    const std::vector<double> delays = peer.keyDelaysMs();
    r.keys = int(delays.size());
    r.keysLost = peer.keysLost();
    r.median = percentile(delays, 0.5);
    r.p99 = percentile(delays, 0.99);
    r.logCharacters = logCharacters();
    window.reset();
    bare.reset();
    runFor(100); // deferred deletions
    ::close(master);
    return r;
}
} // namespace

// One case in a process of its own, so that each starts from the same memory.
int runCase(const QString& view, const QString& stream, int seconds, const QString& settings)
{
    QPointingDevice::primaryPointingDevice();
    QInputDevice::primaryKeyboard(); // made here: the peer's key events must not create it in its thread
    const Result r =
        measure(view == QLatin1String("terminal"), stream == QLatin1String("crlf"), seconds, settings);
    std::printf("RESULT %f %f %f %f %f %f %f %d %d %lld\n", r.cpu, r.median, r.p99, r.rssEmpty, r.rssStart,
                r.rssEnd, r.keptUp, r.keys, r.keysLost, qlonglong(r.logCharacters));
    return 0;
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
        else if (args[i] == QLatin1String("--case") && i + 2 < args.size()) {
            caseView = args[++i];
            caseStream = args[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: bench-terminal [--seconds N] [--settings 115200,n,8,1] [--scrollback CHARACTERS]\n");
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
        return runCase(caseView, caseStream, seconds, settings);

    std::printf(
        "bench-terminal: %d s per run at %s (%.0f characters/s), terminal scroll-back %lld characters\n",
        seconds, qPrintable(settings), line.charactersPerSecond(), qlonglong(scrollback));
    std::printf("%-20s %-15s %8s %10s %10s %9s %9s %9s %8s %6s\n", "view", "stream", "CPU", "key med",
                "key p99", "RSS empty", "RSS start", "RSS end", "kept up", "keys");
    std::fflush(stdout);
    bool met = true;
    for (const QString& view : {QStringLiteral("terminal"), QStringLiteral("bare")})
        for (const QString& stream : {QStringLiteral("nobreak"), QStringLiteral("crlf")}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--seconds"), QString::number(seconds), QStringLiteral("--settings"),
                         settings, QStringLiteral("--scrollback"), QString::number(scrollback),
                         QStringLiteral("--case"), view, stream});
            child.waitForFinished(-1);
            Result r;
            r.view = view == QLatin1String("terminal") ? QStringLiteral("terminal")
                                                       : QStringLiteral("bare QPlainTextEdit");
            r.stream = stream == QLatin1String("crlf") ? QStringLiteral("CR LF every 80")
                                                       : QStringLiteral("no line breaks");
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            bool ok = false;
            for (const QByteArray& l : lines) {
                if (!l.startsWith("RESULT "))
                    continue;
                const QList<QByteArray> f = l.split(' ');
                if (f.size() < 11)
                    continue;
                r.cpu = f[1].toDouble();
                r.median = f[2].toDouble();
                r.p99 = f[3].toDouble();
                r.rssEmpty = f[4].toDouble();
                r.rssStart = f[5].toDouble();
                r.rssEnd = f[6].toDouble();
                r.keptUp = f[7].toDouble();
                r.keys = f[8].toInt();
                r.keysLost = f[9].toInt();
                r.logCharacters = f[10].toLongLong();
                ok = true;
            }
            if (!ok) {
                std::printf("%-20s %-15s failed\n", qPrintable(r.view), qPrintable(r.stream));
                met = false;
                continue;
            }
            std::printf("%-20s %-15s %6.1f %% %7.1f ms %7.1f ms %6.1f MB %6.1f MB %6.1f MB %6.1f %% %6d%s\n",
                        qPrintable(r.view), qPrintable(r.stream), r.cpu, r.median, r.p99, r.rssEmpty,
                        r.rssStart, r.rssEnd, r.keptUp, r.keys,
                        r.keysLost ? qPrintable(QStringLiteral(" (%1 not arrived)").arg(r.keysLost)) : "");
            std::fflush(stdout);
            if (view == QLatin1String("terminal")) {
                const bool flat = r.rssEnd - r.rssStart <= std::max(2.0, r.rssStart * 0.05);
                met = met && r.cpu < 10.0 && r.p99 <= 20.0 && flat && r.keysLost == 0 && r.keys > 0;
            }
        }
    std::printf("Goal (terminal: both streams below 10 %% of a core, key p99 <= 20 ms, memory flat once the "
                "scroll-back is full): %s\n",
                met ? "met" : "NOT met");
    installDialogs(nullptr);
    return met ? 0 : 1;
}

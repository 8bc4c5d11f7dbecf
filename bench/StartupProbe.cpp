// Loaded into a program by bench-startup (LD_PRELOAD): when the program's first window has
// painted, it writes "painted" to the file descriptor named in BENCH_STARTUP_FD and ends the
// process at once. The program itself is not changed; the same probe watches the baseline.
#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <unistd.h>

namespace {
class Probe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The first paint event starts the window's first repaint, which paints every widget and
        // flushes the window before the event loop turns again: then the window is on screen.
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(this, &Probe::painted, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void painted()
    {
        const char* fd = std::getenv("BENCH_STARTUP_FD");
        const int out = fd ? std::atoi(fd) : 1;
        if (::write(out, "painted\n", 8) != 8)
            std::_Exit(3);
        std::_Exit(0);
    }

    bool m_seen = false;
};

void installProbe()
{
    if (!std::getenv("BENCH_STARTUP_FD"))
        return;
    QCoreApplication::instance()->installEventFilter(new Probe(QCoreApplication::instance()));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

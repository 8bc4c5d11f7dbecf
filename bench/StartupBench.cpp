// The window's start-up, from starting the process to its first paint, against the floor: a
// bare QMainWindow with a menu bar and a QTextEdit (bench-startup-bare), once with the toolkit's
// default font and once with the ticket editor's face in the QTextEdit. The second is the floor
// the goal is taken against: the editor must show its tickets in that face, so its first paint
// loads it, and where the desktop's Courier is a Type 1 font (URW's Nimbus Mono PS, which comes
// with ghostscript's fonts) reading it costs a tenth of the bare start. All run as they are, as
// whole processes started turn about, with no stored settings; a probe loaded into each
// (bench-startup-probe) reports the first paint and ends the process. The platform is what the
// environment gives: offscreen, or X (run it under xvfb-run for a server of its own).
// Exits 1 when a program did not paint; the goal is printed, not tested.
//
//   bench-startup [--runs N]        (default 41)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr double Goal = 1.2;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Program {
    QString path;
    QStringList arguments;
    const char* title;
};

// Milliseconds from starting the program to its first paint; negative when it never painted.
double timeToFirstPaint(const Program& program, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(program.path, program.arguments);
    QByteArray said;
    while (!said.contains("painted\n") && child.waitForReadyRead(20000))
        said += child.readAllStandardOutput();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(5000);
    if (!said.contains("painted\n")) {
        std::fprintf(stderr, "bench-startup: %s did not paint (%s):\n%s\n", program.title,
                     qPrintable(child.errorString()), child.readAllStandardError().constData());
        child.kill();
        child.waitForFinished(1000);
        return -1;
    }
    return ms;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 41;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else {
            std::fprintf(stderr, "usage: bench-startup [--runs N]\n");
            return 2;
        }
    }
    QTemporaryDir home; // no stored settings, and the user's own stay untouched
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QLatin1String(folder), home.filePath(QLatin1String(folder)));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(STARTUP_PROBE));
    environment.insert(QStringLiteral("BENCH_STARTUP_FD"), QStringLiteral("1"));
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    const QString where =
        !platform.isEmpty()
            ? platform
            : QStringLiteral("X (DISPLAY=%1)").arg(environment.value(QStringLiteral("DISPLAY")));

    constexpr int Count = 3;
    const Program programs[Count] = {
        {QStringLiteral(QUILLET_PROGRAM), {}, "quillet"},
        {QStringLiteral(BARE_PROGRAM), {QStringLiteral("--editor-font")}, "bare window, the editor's face"},
        {QStringLiteral(BARE_PROGRAM), {}, "bare window, the default font"},
    };
    // One start of each first, not counted: the files they load are in the page cache afterwards.
    for (const Program& program : programs)
        if (timeToFirstPaint(program, environment) < 0)
            return 1;
    std::vector<double> times[Count], ratios[Count];
    for (int run = 0; run < runs; ++run) {
        // Turn about, the order changing every run, so that a machine growing busier or calmer
        // weighs on all alike.
        double ms[Count];
        for (int k = 0; k < Count; ++k) {
            const int which = (run + k) % Count;
            ms[which] = timeToFirstPaint(programs[which], environment);
            if (ms[which] < 0)
                return 1;
        }
        for (int which = 0; which < Count; ++which) {
            times[which].push_back(ms[which]);
            ratios[which].push_back(ms[0] / ms[which]);
        }
    }
    std::printf("bench-startup: %s, %d starts of each, turn about, no stored settings\n", qPrintable(where),
                runs);
    std::printf("%-36s %9s %9s %9s\n", "to first paint", "median", "min", "quillet");
    for (int which = 0; which < Count; ++which) {
        std::printf("%-36s %6.1f ms %6.1f ms", programs[which].title, median(times[which]),
                    *std::min_element(times[which].begin(), times[which].end()));
        if (which > 0)
            std::printf(" %8.2fx", median(ratios[which]));
        std::printf("\n");
    }
    std::printf("(the ratios are the medians of the runs' ratios)\n");
    const double ratio = median(ratios[1]);
    std::printf("Goal (at most %.1fx the bare window in the editor's face): %s\n", Goal,
                ratio <= Goal ? "met" : "NOT met");
    return 0;
}

// The window's start-up, from starting the process to its first paint, against the floor: a
// bare QMainWindow with a menu bar and a QTextEdit (bench-startup-bare). Both run as they are,
// as whole processes started turn about, with no stored settings; a probe loaded into each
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

// Milliseconds from starting the program to its first paint; negative when it never painted.
double timeToFirstPaint(const QString& program, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(program, {});
    QByteArray said;
    while (!said.contains("painted\n") && child.waitForReadyRead(20000))
        said += child.readAllStandardOutput();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(5000);
    if (!said.contains("painted\n")) {
        std::fprintf(stderr, "bench-startup: %s did not paint (%s):\n%s\n", qPrintable(program),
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

    const QString programs[2] = {QStringLiteral(QUILLET_PROGRAM), QStringLiteral(BARE_PROGRAM)};
    // One start of each first, not counted: the files they load are in the page cache afterwards.
    for (const QString& program : programs)
        if (timeToFirstPaint(program, environment) < 0)
            return 1;
    std::vector<double> quillet, bare, ratios;
    for (int run = 0; run < runs; ++run) {
        // Turn about, the order changing every run, so that a machine growing busier or calmer
        // weighs on both alike.
        double ms[2];
        for (int k = 0; k < 2; ++k) {
            const int which = (run + k) % 2;
            ms[which] = timeToFirstPaint(programs[which], environment);
            if (ms[which] < 0)
                return 1;
        }
        quillet.push_back(ms[0]);
        bare.push_back(ms[1]);
        ratios.push_back(ms[0] / ms[1]);
    }
    std::printf("bench-startup: %s, %d starts of each, turn about, no stored settings\n", qPrintable(where),
                runs);
    std::printf("%-40s %9s %9s\n", "to first paint", "median", "min");
    std::printf("%-40s %6.1f ms %6.1f ms\n", "quillet", median(quillet),
                *std::min_element(quillet.begin(), quillet.end()));
    std::printf("%-40s %6.1f ms %6.1f ms\n", "bare QMainWindow, menu bar, QTextEdit", median(bare),
                *std::min_element(bare.begin(), bare.end()));
    const double ratio = median(ratios);
    std::printf("ratio (median of the runs' ratios): %.2fx\n", ratio);
    std::printf("Goal (at most %.1fx the bare window): %s\n", Goal, ratio <= Goal ? "met" : "NOT met");
    return 0;
}

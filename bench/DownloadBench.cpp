// Downloads a full block to the K4750 simulator at the line rates of the printer and prints
// the wall time against the wire time (characters x bits per character / baud), the floor no
// download can beat, and the CPU time this program spent. The simulator paces the line, checks
// what it received and writes the block it captured, which must be the block sent. Exits 1 when
// any download failed or captured anything else.
//
// With --rfc2217 the block goes through a real ser2net on 127.0.0.1 in front of the simulator,
// over rfc2217://, the server's line set from here: the same floor holds.
//
//   bench-download [--runs N] [--rfc2217] [SETTINGS ...]     (default: 9600,n,8,1 115200,n,8,1)
#include "Ser2netRun.h"
#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "link/DownloadEngine.h"
#include "link/SerialLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A block full of tickets' worth of varied digits, sealed as the program seals it.
QString fullBlock()
{
    QString data;
    const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 7980; ++i)
        data += QLatin1Char(digits[(i * 5 + i / 7) % 16]);
    return SealBlockImage(data);
}

struct Result {
    double wall = 0, wire = 0, cpu = 0;
    bool captured = false;
};

bool runOnce(const QString& settings, const QString& image, bool rfc2217, Result* result)
{
    QTemporaryDir dir;
    const QString captured = dir.filePath(QStringLiteral("captured.K4B"));
    QProcess sim;
    sim.start(QStringLiteral(K4750_SIM),
              {QStringLiteral("--capture"), captured, QStringLiteral("--settings"), settings});
    if (!sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench-download: the simulator did not start: %s\n",
                     qPrintable(sim.errorString()));
        return false;
    }
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    Ser2netRun server;
    if (rfc2217 && !server.start(device, QStringLiteral("telnet(rfc2217),tcp"))) {
        std::fprintf(stderr, "bench-download: ser2net did not start: %s\n", qPrintable(server.output()));
        return false;
    }
    SerialLink link(8092);
    link.setDevice(rfc2217 ? QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port()) : device);
    QString error;
    if (!link.setSettings(settings, &error) || !link.open(&error)) {
        std::fprintf(stderr, "bench-download: %s\n", qPrintable(error));
        return false;
    }
    DownloadEngine engine(link.session(), image, link.lineSettings().charactersPerSecond());
    QObject::connect(&engine, &DownloadEngine::finished, [] { QCoreApplication::exit(0); });
    QObject::connect(&link, &SerialLink::lost, [] { QCoreApplication::exit(1); });
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    engine.start();
    const int status = QCoreApplication::exec();
    result->wall = double(clock.nsecsElapsed()) / 1e9;
    result->cpu = cpuSeconds() - cpuBefore;
    const double characters = double(DownloadEngine::streamFor(image).size());
    result->wire = characters * link.lineSettings().bitsPerCharacter() / link.lineSettings().baudRate;
    link.close();
    const bool simulatorOk =
        sim.waitForFinished(30000) && sim.exitStatus() == QProcess::NormalExit && sim.exitCode() == 0;
    const BlockFileRead read = ReadBlockFile(captured);
    result->captured = simulatorOk && read.ok() && read.image == image;
    if (!result->captured)
        std::fprintf(stderr, "bench-download: the simulator captured %s:\n%s\n",
                     read.ok() ? (read.image == image ? "the block" : "another block")
                               : qPrintable(read.error),
                     sim.readAll().constData());
    return status == 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 1;
    const bool rfc2217 = args.removeAll(QStringLiteral("--rfc2217")) > 0;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size()) {
        runs = std::max(1, args[i + 1].toInt());
        args.remove(i, 2);
    }
    for (const QString& arg : args) {
        if (arg.startsWith(u'-')) {
            std::fprintf(stderr, "usage: bench-download [--runs N] [--rfc2217] [SETTINGS ...]   (SETTINGS as "
                                 "in 9600,n,8,1)\n");
            return 2;
        }
    }
    if (args.isEmpty())
        args = {QStringLiteral("9600,n,8,1"), QStringLiteral("115200,n,8,1")};
    const QString image = fullBlock();
    std::printf("%-14s %9s %9s %8s %9s %8s  %s\n", "settings", "wire s", "wall s", "wall/wire", "cpu s",
                "cpu/wall", "capture");
    bool allOk = true;
    for (const QString& settings : args) {
        for (int run = 0; run < runs; ++run) {
            Result r;
            const bool ok = runOnce(settings, image, rfc2217, &r);
            allOk = allOk && ok && r.captured;
            std::printf("%-14s %9.3f %9.3f %+7.2f%% %9.4f %7.2f%%  %s\n",
                        qPrintable((rfc2217 ? QStringLiteral("rfc2217 ") : QString()) + settings), r.wire,
                        r.wall, 100.0 * (r.wall / r.wire - 1), r.cpu, 100.0 * r.cpu / r.wall,
                        ok && r.captured ? "ok" : "FAILED");
            std::fflush(stdout);
        }
    }
    return allOk ? 0 : 1;
}

// k4750-sim: a K4750 on a pseudo-terminal, for trying download and upload without the printer.
#include "files/SafeFile.h"
#include "link/SerialSettings.h"
#include "sim/PseudoTerminal.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLink.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// The default settings macro is joined to its neighbours when the program is compiled, so it must
// expand to a string literal.
const char Usage[] =
    "usage: k4750-sim (--capture FILE | --transmit FILE) [--settings S] [--link PATH]\n"
    "       k4750-sim --help | --version\n"
    "  --capture FILE   act as the printer in ticket buffer capture: receive one download,\n"
    "                   check it and write its block image to FILE (exit 0 when it was right)\n"
    "  --transmit FILE  act as the printer in ticket buffer transmission: once the port is\n"
    "                   opened, send the block image of FILE and the trailer\n"
    "  --settings S     line settings that pace the stream (default " QUILLET_DEFAULT_LINE_SETTINGS ")\n"
    "  --link PATH      also make PATH a symbolic link to the device\n"
    "The first line of output is the device path.\n";

// The text of --help or --version reaches standard output, or the program says why not.
int printed(const QByteArray& text)
{
    // fputs may only fill the buffer; the flush brings out a write error, such as a full disk, in
    // time for the exit status.
    if (std::fputs(text.constData(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "k4750-sim: Cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// Status 2 marks a bad command line, apart from the 1 that main returns when output, the terminal
// or the link fails.
int usage(const QString& problem)
{
    std::fprintf(stderr, "k4750-sim: %s\n%s", problem.toLocal8Bit().constData(), Usage);
    return 2;
}

struct Options {
    QString capture, transmit, settings = DefaultSerialSettings, link;
};

// Reads names and values in pairs. A repeated option overwrites the earlier value, and the value
// is taken whatever it looks like: --capture --link makes "--link" the capture file.
bool parse(QStringList args, Options* o, QString* problem)
{
    while (!args.isEmpty()) {
        const QString name = args.takeFirst();
        QString* target = name == QLatin1String("--capture")    ? &o->capture
                          : name == QLatin1String("--transmit") ? &o->transmit
                          : name == QLatin1String("--settings") ? &o->settings
                          : name == QLatin1String("--link")     ? &o->link
                                                                : nullptr;
        if (!target) {
            *problem = QStringLiteral("unknown argument '%1'").arg(name);
            return false;
        }
        if (args.isEmpty()) {
            *problem = QStringLiteral("%1 needs a value").arg(name);
            return false;
        }
        *target = args.takeFirst();
    }
    // Equal emptiness means that both were given or neither. An empty value counts as not given.
    if (o->capture.isEmpty() == o->transmit.isEmpty()) {
        *problem = QStringLiteral("give either --capture FILE or --transmit FILE");
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Looked for before parsing, so --help answers even when other arguments are wrong.
    if (args.contains(QLatin1String("--help")))
        return printed(Usage);
    if (args.contains(QLatin1String("--version")))
        return printed("k4750-sim " QUILLET_VERSION "\n");
    Options options;
    QString problem;
    if (!parse(args, &options, &problem))
        return usage(problem);
    SerialSettings settings;
    if (!ParseSerialSettings(options.settings, &settings, &problem))
        return usage(problem);

    // From here SIGINT and SIGTERM ask the loops to stop instead of ending the process, so main
    // can return normally and run the link's destructor.
    InstallStopHandlers();
    PseudoTerminal line;
    if (!line.open(&problem)) {
        Say(QStringLiteral("error: ") + problem);
        return 1;
    }
    // On success the bare path comes before any Say, so a script can read it as the first line;
    // without the flush a pipe would hold it back.
    std::printf("%s\n", line.devicePath().toLocal8Bit().constData());
    std::fflush(stdout);
    // Declared after the terminal and so destroyed before it: the link is removed first.
    SimulatorLink link;
    if (!options.link.isEmpty()) {
        if (!link.create(options.link, line.devicePath(), &problem)) {
            Say(QStringLiteral("error: ") + problem);
            return 1;
        }
        Say(QStringLiteral("%1 -> %2").arg(options.link, line.devicePath()));
    }
    Say(QStringLiteral("line settings %1 (%2 characters a second)")
            .arg(options.settings)
            .arg(settings.charactersPerSecond(), 0, 'f', 0));
    // parse() left exactly one of the two file names filled, so an empty capture means
    // transmission.
    return options.capture.isEmpty() ? RunTransmit(line, settings, options.transmit)
                                     : RunCapture(line, settings, options.capture);
}

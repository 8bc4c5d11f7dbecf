#include "Cli.h"

#include "BlockFile.h"
#include "BlockImage.h"
#include "DownloadEngine.h"
#include "PortMap.h"
#include "SerialLink.h"
#include "StoredSettings.h"
#include "UploadCollector.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <algorithm>

// The link verbs: download, upload and the port list, as the window's commands do them.
namespace {
// COM numbers, their devices and the stored line settings are the program's own, so the
// command line and the window mean the same port by the same number.
void useProgramSettings()
{
    QCoreApplication::setOrganizationName(QStringLiteral("quillet"));
    QCoreApplication::setApplicationName(QStringLiteral("quillet"));
}

// --port N | --device PATH and --settings S, defaulting to what the program last used.
bool configureLink(QStringList& args, SerialLink& link, QString* problem, bool* usageProblem)
{
    QString port, device, settings;
    *usageProblem = true;
    if (!Cli::takeOption(args, QStringLiteral("--port"), &port, problem) ||
        !Cli::takeOption(args, QStringLiteral("--device"), &device, problem) ||
        !Cli::takeOption(args, QStringLiteral("--settings"), &settings, problem))
        return false;
    if (!port.isEmpty() && !device.isEmpty()) {
        *problem = QStringLiteral("give --port or --device, not both");
        return false;
    }
    const QSettings stored;
    // --device names the port itself, so the stored number only matters without it.
    int number = device.isEmpty() ? StoredPortNumber(stored) : 1;
    if (!port.isEmpty() && !Cli::parseNumber(port, &number)) {
        *problem = QStringLiteral("--port needs a whole number, not '%1'").arg(port);
        return false;
    }
    if (settings.isEmpty())
        settings = StoredPortSettings(stored);
    *usageProblem = false;
    if (!link.setPortNumber(number, problem) || !link.setSettings(settings, problem))
        return false;
    link.setDevice(device);
    return true;
}

void drawBar(const QString& what, int percent)
{
    if (!Cli::stderrIsTerminal())
        return;
    const int filled = percent * 40 / 100;
    Cli::err() << '\r' << what << " [" << QString(filled, QLatin1Char('#'))
               << QString(40 - filled, QLatin1Char('.')) << "] " << percent << "%";
    Cli::err().flush();
}

void endBar()
{
    if (Cli::stderrIsTerminal()) {
        Cli::err() << "\n";
        Cli::err().flush();
    }
}

QString seconds(const QElapsedTimer& clock)
{
    return QString::number(double(clock.elapsed()) / 1000.0, 'f', 1);
}
} // namespace

int verbPorts(QStringList args)
{
    if (!args.isEmpty())
        return Cli::usage(QStringLiteral("unexpected argument '%1'").arg(args.first()));
    useProgramSettings();
    // The list the window's Serial Port Configuration offers, with the stored settings.
    const QList<PortChoice> choices = PortChoices(FindSerialPorts(), StoredPortSettings(QSettings()));
    if (choices.isEmpty()) {
        Cli::out() << NoPortsText() << "\n";
        return 0;
    }
    Cli::out()
        << "Serial ports (the answer that selects each in Serial Port Configuration, then what it is):\n";
    for (const PortChoice& choice : choices)
        Cli::out() << "  " << choice.answer << "    " << choice.label << "\n";
    Cli::out() << "A COM number without an entry in the Ports section of the settings is /dev/ttyS<n-1>.\n";
    return 0;
}

int verbDownload(QStringList args)
{
    useProgramSettings();
    SerialLink link(8092);
    QString problem;
    bool usageProblem = false;
    if (!configureLink(args, link, &problem, &usageProblem))
        return usageProblem ? Cli::usage(problem) : Cli::fail(problem);
    if (args.size() != 1)
        return Cli::usage(args.isEmpty() ? QStringLiteral("no block file given")
                                         : QStringLiteral("unexpected argument '%1'").arg(args.at(1)));
    const BlockFileRead block = ReadBlockFile(args.first());
    if (!block.ok())
        return Cli::fail(block.error);
    if (!link.open(&problem))
        return Cli::fail(problem);

    int status = 0;
    QElapsedTimer clock;
    clock.start();
    DownloadEngine engine(link.session(), block.image, link.lineSettings().charactersPerSecond());
    QObject::connect(&engine, &DownloadEngine::progress,
                     [](int percent) { drawBar(QStringLiteral("sending"), percent); });
    QObject::connect(&engine, &DownloadEngine::finished, [] { QCoreApplication::exit(0); });
    QObject::connect(&link, &SerialLink::lost, [&](const QString& message) {
        engine.stop();
        endBar();
        status = Cli::fail(message + QStringLiteral(" The download is incomplete."));
        QCoreApplication::exit(1);
    });
    engine.start();
    if (QCoreApplication::exec() != 0)
        return status ? status : 1;
    link.close();
    endBar();
    Cli::out() << "Sent " << args.first() << " to " << link.label() << ": "
               << DownloadEngine::streamFor(block.image).size() << " characters in " << seconds(clock)
               << " s.\n";
    return 0;
}

namespace {
// Saves the received image as the window does when the block is saved, and says what it holds.
int saveUploaded(const QString& path, const QString& image, const QString& from, const QElapsedTimer& clock)
{
    QString error;
    if (!WriteBlockFile(path, image, &error))
        return Cli::fail(error);
    Cli::out() << "Received a block from " << from << " in " << seconds(clock) << " s; saved as " << path
               << ".\n";
    const CheckWordReport check = CheckBlockImage(image);
    if (!check.matches())
        Cli::err() << "quillet-cli: warning: the check word " << check.stored << " does not match the data ("
                   << check.computed << "); the block may be damaged.\n";
    return 0;
}

int timedOut(const UploadCollector& collector, int seconds)
{
    endBar();
    if (!collector.receiving())
        return Cli::fail(
            QStringLiteral("no block arrived within %1 s (nothing began with \":\"); nothing was saved")
                .arg(seconds));
    return Cli::fail(
        QStringLiteral("the block was incomplete after %1 s (%2 of %3 characters); nothing was saved")
            .arg(seconds)
            .arg(collector.image().size())
            .arg(UploadCollector::ImageLength));
}
} // namespace

int verbUpload(QStringList args)
{
    useProgramSettings();
    SerialLink link(8092);
    QString problem, timeoutText;
    bool usageProblem = false;
    if (!Cli::takeOption(args, QStringLiteral("--timeout"), &timeoutText, &problem))
        return Cli::usage(problem);
    int timeout = 0;
    if (!timeoutText.isEmpty() && (!Cli::parseNumber(timeoutText, &timeout) || timeout <= 0))
        return Cli::usage(
            QStringLiteral("--timeout needs a positive whole number of seconds, not '%1'").arg(timeoutText));
    if (!configureLink(args, link, &problem, &usageProblem))
        return usageProblem ? Cli::usage(problem) : Cli::fail(problem);
    if (args.size() != 1)
        return Cli::usage(args.isEmpty() ? QStringLiteral("no output file given")
                                         : QStringLiteral("unexpected argument '%1'").arg(args.at(1)));
    if (!link.open(&problem))
        return Cli::fail(problem);
    Cli::err() << "Waiting for the block on " << link.label()
               << ": start TICKET BUFFER TRANSMISSION in K4750 now (parameter 77).\n";
    Cli::err().flush();

    UploadCollector collector;
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&link, &SerialLink::received, [&] {
        collector.feed(link.session()->readAll());
        if (collector.receiving())
            drawBar(QStringLiteral("receiving"), collector.percent());
        if (collector.complete())
            QCoreApplication::exit(0);
    });
    QObject::connect(&link, &SerialLink::lost, [&](const QString& message) {
        endBar();
        status = Cli::fail(message + QStringLiteral(" Nothing was saved."));
        QCoreApplication::exit(1);
    });
    if (timeout > 0)
        QTimer::singleShot(timeout * 1000, [&] {
            status = timedOut(collector, timeout);
            QCoreApplication::exit(1);
        });
    if (QCoreApplication::exec() != 0)
        return status ? status : 1;
    link.close();
    endBar();
    return saveUploaded(args.first(), collector.image(), link.label(), clock);
}

#include "Cli.h"

#include "BlockImage.h"
#include "CliFiles.h"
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
bool configureLink(const QCommandLineParser& options, SerialLink& link, QString* problem, bool* usageProblem)
{
    const QString port = options.value(QStringLiteral("port"));
    const QString device = options.value(QStringLiteral("device"));
    QString settings = options.value(QStringLiteral("settings"));
    *usageProblem = true;
    if (options.isSet(QStringLiteral("port")) && options.isSet(QStringLiteral("device"))) {
        *problem = QStringLiteral("give --port or --device, not both");
        return false;
    }
    const QSettings stored;
    // --device names the port itself, so the stored number only matters without it.
    int number = options.isSet(QStringLiteral("device")) ? 1 : StoredPortNumber(stored);
    if (options.isSet(QStringLiteral("port")) && !Cli::parseNumber(port, &number)) {
        *problem = QStringLiteral("--port needs a whole number, not '%1'").arg(port);
        return false;
    }
    if (settings.isEmpty())
        settings = StoredPortSettings(stored);
    *usageProblem = false;
    link.setAdvice(DeviceAdvice::CommandLine);
    if (!link.setPortNumber(number, problem) || !link.setSettings(settings, problem))
        return false;
    link.setDevice(device);
    return true;
}

// Progress on standard error: a bar on a terminal; with -v, a line every tenth elsewhere;
// nothing with -q.
class ProgressReport {
public:
    ProgressReport(const QString& what, Cli::Progress progress) : m_what(what), m_progress(progress) {}

    void update(int percent)
    {
        if (m_progress == Cli::Progress::Quiet)
            return;
        if (Cli::stderrIsTerminal()) {
            const int filled = percent * 40 / 100;
            Cli::err() << '\r' << m_what << " [" << QString(filled, QLatin1Char('#'))
                       << QString(40 - filled, QLatin1Char('.')) << "] " << percent << "%";
            Cli::err().flush();
            m_drawn = true;
        } else if (m_progress == Cli::Progress::Verbose && percent / 10 > m_lastTenth) {
            m_lastTenth = percent / 10;
            Cli::err() << m_what << ": " << percent << "%\n";
            Cli::err().flush();
        }
    }
    // Ends the bar's line.
    void end()
    {
        if (m_drawn) {
            Cli::err() << "\n";
            Cli::err().flush();
            m_drawn = false;
        }
    }

private:
    QString m_what;
    Cli::Progress m_progress;
    int m_lastTenth = -1;
    bool m_drawn = false;
};

// The line the verb uses, for -v.
void reportLine(const SerialLink& link, Cli::Progress progress)
{
    if (progress != Cli::Progress::Verbose)
        return;
    Cli::err() << "Using " << link.label() << " at " << link.settings() << ".\n";
    Cli::err().flush();
}

QString seconds(const QElapsedTimer& clock)
{
    return QString::number(double(clock.elapsed()) / 1000.0, 'f', 1);
}
} // namespace

int verbPorts(const QCommandLineParser&, const QStringList& args)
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

int verbDownload(const QCommandLineParser& options, const QStringList& args)
{
    useProgramSettings();
    SerialLink link(8092);
    QString problem;
    Cli::Progress progress = Cli::Progress::Normal;
    if (!Cli::progressOf(options, &progress, &problem))
        return Cli::usage(problem);
    bool usageProblem = false;
    if (!configureLink(options, link, &problem, &usageProblem))
        return usageProblem ? Cli::usage(problem) : Cli::fail(problem);
    if (args.size() != 1)
        return Cli::usage(args.isEmpty() ? QStringLiteral("no block file given")
                                         : QStringLiteral("unexpected argument '%1'").arg(args.at(1)));
    const BlockFileRead block = Cli::readBlock(args.first());
    if (!block.ok())
        return Cli::fail(block.error);
    if (!link.open(&problem))
        return Cli::fail(problem);
    reportLine(link, progress);

    int status = 0;
    QElapsedTimer clock;
    clock.start();
    ProgressReport report(QStringLiteral("sending"), progress);
    DownloadEngine engine(link.session(), block.image, link.lineSettings().charactersPerSecond());
    QObject::connect(&engine, &DownloadEngine::progress, [&](int percent) { report.update(percent); });
    QObject::connect(&engine, &DownloadEngine::finished, [] { QCoreApplication::exit(0); });
    QObject::connect(&link, &SerialLink::lost, [&](const QString& message) {
        engine.stop();
        report.end();
        status = Cli::fail(message + QStringLiteral(" The download is incomplete."));
        QCoreApplication::exit(1);
    });
    engine.start();
    if (QCoreApplication::exec() != 0)
        return status ? status : 1;
    link.close();
    report.end();
    if (progress != Cli::Progress::Quiet)
        Cli::out() << "Sent " << Cli::inputName(args.first()) << " to " << link.label() << ": "
                   << DownloadEngine::streamFor(block.image).size() << " characters in " << seconds(clock)
                   << " s.\n";
    return 0;
}

namespace {
// Saves the received image as the window does when the block is saved, and says what it holds.
// When the block goes to standard output the report goes to standard error.
int saveUploaded(const QString& path, const QString& image, const QString& from, const QElapsedTimer& clock,
                 Cli::Progress progress)
{
    QString error;
    if (!Cli::writeBlock(path, image, &error))
        return Cli::fail(error);
    if (progress != Cli::Progress::Quiet) {
        QTextStream& report = Cli::isStandardStream(path) ? Cli::err() : Cli::out();
        report << "Received a block from " << from << " in " << seconds(clock) << " s; ";
        if (Cli::isStandardStream(path))
            report << "written to standard output.\n";
        else
            report << "saved as " << path << ".\n";
        report.flush();
    }
    Cli::warnIfDamaged(Cli::outputName(path), image);
    return 0;
}

int timedOut(const UploadCollector& collector, int seconds, const QString& consequence)
{
    if (!collector.receiving())
        return Cli::fail(QStringLiteral("no block arrived within %1 s (nothing began with \":\"); %2")
                             .arg(seconds)
                             .arg(consequence));
    return Cli::fail(QStringLiteral("the block was incomplete after %1 s (%2 of %3 characters); %4")
                         .arg(seconds)
                         .arg(collector.image().size())
                         .arg(UploadCollector::ImageLength)
                         .arg(consequence));
}
} // namespace

namespace Cli {
int receiveBlock(const QCommandLineParser& options, Progress progress, const QString& consequence,
                 ReceivedBlock* received)
{
    useProgramSettings();
    SerialLink link(8092);
    QString problem;
    const QString timeoutText = options.value(QStringLiteral("timeout"));
    int timeout = 0;
    if (options.isSet(QStringLiteral("timeout")) && (!parseNumber(timeoutText, &timeout) || timeout <= 0))
        return usage(
            QStringLiteral("--timeout needs a positive whole number of seconds, not '%1'").arg(timeoutText));
    bool usageProblem = false;
    if (!configureLink(options, link, &problem, &usageProblem))
        return usageProblem ? usage(problem) : fail(problem);
    if (!link.open(&problem))
        return fail(problem);
    reportLine(link, progress);
    if (progress != Progress::Quiet) {
        err() << "Waiting for the block on " << link.label()
              << ": start TICKET BUFFER TRANSMISSION in K4750 now (parameter 77).\n";
        err().flush();
    }

    UploadCollector collector;
    int status = 0;
    received->clock.start();
    ProgressReport report(QStringLiteral("receiving"), progress);
    QObject::connect(&link, &SerialLink::received, [&] {
        collector.feed(link.session()->readAll());
        if (collector.receiving())
            report.update(collector.percent());
        if (collector.complete())
            QCoreApplication::exit(0);
    });
    QObject::connect(&link, &SerialLink::lost, [&](const QString& message) {
        report.end();
        status = fail(message + u' ' + consequence + u'.');
        QCoreApplication::exit(1);
    });
    if (timeout > 0)
        QTimer::singleShot(timeout * 1000, [&] {
            report.end();
            status = timedOut(collector, timeout, consequence.toLower());
            QCoreApplication::exit(1);
        });
    if (QCoreApplication::exec() != 0)
        return status ? status : 1;
    link.close();
    report.end();
    received->image = collector.image();
    received->from = link.label();
    return 0;
}
} // namespace Cli

int verbUpload(const QCommandLineParser& options, const QStringList& args)
{
    QString problem;
    Cli::Progress progress = Cli::Progress::Normal;
    if (!Cli::progressOf(options, &progress, &problem))
        return Cli::usage(problem);
    if (args.size() != 1)
        return Cli::usage(args.isEmpty() ? QStringLiteral("no output file given")
                                         : QStringLiteral("unexpected argument '%1'").arg(args.at(1)));
    Cli::ReceivedBlock received;
    if (const int status =
            Cli::receiveBlock(options, progress, QStringLiteral("Nothing was saved"), &received))
        return status;
    return saveUploaded(args.first(), received.image, received.from, received.clock, progress);
}

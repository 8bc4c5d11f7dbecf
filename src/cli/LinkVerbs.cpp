#include "cli/Cli.h"

#include "cli/CliFiles.h"
#include "files/FileNames.h"
#include "files/SafeFile.h"
#include "files/SettingsFile.h"
#include "link/DevicePath.h"
#include "link/EndingSignals.h"
#include "link/NetworkAddress.h"
#include "link/PortMap.h"
#include "link/StoredSettings.h"
#include "link/TransferSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <memory>
#include <vector>

// The link verbs: download (to one printer or several at once), upload and the port list, on
// the transfer session the window uses.
namespace {
// COM numbers, their devices and the stored line settings are the program's own, so the
// command line and the window mean the same port by the same number.
void useProgramSettings()
{
    UseSettingsOf(InstalledWindowName);
}

// The user started the verb, so the printer is ready and nothing needs asking.
class CommandLineQuestions : public TransferQuestions {
public:
    bool startCapture() override { return true; }
    bool startUpload() override { return true; }
};

// A port a verb names: a COM number, or a device path.
struct Line {
    int number = 1;
    QString device;
};

// --port N[,N...] | --device PATH (either may be repeated) and --settings S, defaulting to
// what the program last used. False with a usage problem.
bool linesOf(const QCommandLineParser& options, QList<Line>* lines, QString* settings, QString* problem)
{
    const QStringList devices = options.values(QStringLiteral("device"));
    QStringList ports;
    for (const QString& value : options.values(QStringLiteral("port")))
        ports += value.split(u',');
    if (!ports.isEmpty() && !devices.isEmpty()) {
        *problem = QStringLiteral("give --port or --device, not both");
        return false;
    }
    const QSettings stored;
    for (const QString& port : ports) {
        int number = 0;
        if (!Cli::parseNumber(port.trimmed(), &number)) {
            *problem = QStringLiteral("--port needs a whole number, not '%1'").arg(port);
            return false;
        }
        lines->append({number, QString()});
    }
    // --device names the port itself, so the stored number only matters without it.
    for (const QString& device : devices)
        lines->append({1, device});
    if (lines->isEmpty())
        lines->append({StoredPortNumber(stored), QString()});
    *settings = options.value(QStringLiteral("settings"));
    if (settings->isEmpty())
        *settings = StoredPortSettings(stored);
    return true;
}

bool configure(SerialLink& port, const Line& line, const QString& settings, QString* problem)
{
    port.setAdvice(DeviceAdvice::CommandLine);
    if (!port.setPortNumber(line.number, problem) || !port.setSettings(settings, problem))
        return false;
    if (LooksLikeNetworkAddress(line.device) && !ParseNetworkAddress(line.device, problem))
        return false;
    port.setDevice(line.device);
    return true;
}

using Sessions = std::vector<std::unique_ptr<TransferSession>>;

// One session a line, configured; false with the problem (exit status 1).
bool makeSessions(const QList<Line>& lines, const QString& settings, TransferQuestions& questions,
                  Sessions* sessions, QString* problem)
{
    for (const Line& line : lines) {
        auto session = std::make_unique<TransferSession>(questions);
        if (!configure(session->port(), line, settings, problem))
            return false;
        sessions->push_back(std::move(session));
    }
    return true;
}

// Two names for one device would only fight over it: a usage problem, said before anything starts.
QString samePortTwice(const Sessions& sessions)
{
    QStringList seen;
    for (const auto& session : sessions) {
        const QString device = session->port().device();
        const std::optional<NetworkAddress> address = ParseNetworkAddress(device);
        const QString real = address ? QStringLiteral("%1:%2").arg(address->host.toLower()).arg(address->port)
                                     : QFileInfo(ResolveDevicePath(device).path).canonicalFilePath();
        const auto twice = std::find(seen.begin(), seen.end(), real);
        if (!real.isEmpty() && twice != seen.end())
            return QStringLiteral("%1 and %2 are the same port")
                .arg(sessions[size_t(twice - seen.begin())]->port().label(), session->port().label());
        seen << real;
    }
    return {};
}

// Progress on standard error: on a terminal a bar, one line of the terminal a port when there
// are several; with -v, a line every tenth elsewhere; nothing with -q.
class ProgressReport {
public:
    ProgressReport(const QString& what, const QStringList& labels, Cli::Progress progress)
        : m_what(what), m_labels(labels), m_progress(progress), m_percent(labels.size(), 0),
          m_lastTenth(labels.size(), -1)
    {
        qsizetype width = 0;
        for (const QString& label : labels)
            width = std::max(width, label.size());
        for (QString& label : m_labels)
            label = label.leftJustified(width);
    }

    void update(int index, int percent)
    {
        if (m_progress == Cli::Progress::Quiet)
            return;
        m_percent[index] = percent;
        if (Cli::stderrIsTerminal()) {
            draw(index);
        } else if (m_progress == Cli::Progress::Verbose && percent / 10 > m_lastTenth[index]) {
            m_lastTenth[index] = percent / 10;
            if (single())
                Cli::err() << m_what << ": " << percent << "%\n";
            else
                Cli::err() << m_labels[index].trimmed() << ": " << m_what << ": " << percent << "%\n";
            Cli::err().flush();
        }
    }
    // Ends the bars: what is said next starts on a line of its own.
    void end()
    {
        if (m_drawn && single())
            Cli::err() << "\n";
        Cli::err().flush();
        m_drawn = false;
    }

private:
    bool single() const { return m_labels.size() == 1; }
    QString bar(int index) const
    {
        const int filled = m_percent[index] * 40 / 100;
        return m_what + QStringLiteral(" [") + QString(filled, QLatin1Char('#')) +
               QString(40 - filled, QLatin1Char('.')) + QStringLiteral("] ") +
               QString::number(m_percent[index]) + u'%';
    }
    void draw(int index)
    {
        QTextStream& err = Cli::err();
        if (single()) {
            err << '\r' << bar(0);
        } else if (!m_drawn) {
            for (qsizetype i = 0; i < m_labels.size(); ++i)
                err << m_labels[i] << "  " << bar(int(i)) << "\n";
        } else {
            // Up to the port's own line, rewrite it, and back below the last one.
            const qsizetype up = m_labels.size() - index;
            err << "\x1b[" << up << "A\r" << m_labels[index] << "  " << bar(index) << "\x1b[K\x1b[" << up
                << "B\r";
        }
        err.flush();
        m_drawn = true;
    }

    QString m_what;
    QStringList m_labels;
    Cli::Progress m_progress;
    QList<int> m_percent;
    QList<int> m_lastTenth;
    bool m_drawn = false;
};

// The line the verb uses, for -v.
void reportLine(const SerialLink& link, Cli::Progress progress)
{
    if (!link.notice().isEmpty() && progress != Cli::Progress::Quiet)
        Cli::warn(link.notice());
    if (progress != Cli::Progress::Verbose)
        return;
    Cli::err() << "Using " << link.label() << " at " << link.settings() << ".\n";
    Cli::err().flush();
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

QStringList labelsOf(const Sessions& sessions)
{
    QStringList labels;
    for (const auto& session : sessions)
        labels << session->port().label();
    return labels;
}

// Downloads the image on every session at once and waits until each has ended; a port that
// cannot be opened ends at once and keeps none of the others waiting.
QList<TransferOutcome> downloadAll(Sessions& sessions, const QString& image, Cli::Progress progress,
                                   EndingSignals& ending)
{
    ProgressReport report(QStringLiteral("sending"), labelsOf(sessions), progress);
    QList<TransferOutcome> outcomes(qsizetype(sessions.size()));
    QEventLoop loop;
    qsizetype running = outcomes.size();
    for (size_t i = 0; i < sessions.size(); ++i) {
        TransferSession* session = sessions[i].get();
        QObject::connect(session, &TransferSession::progressChanged, session,
                         [&report, session, i](int percent) {
                             if (session->isBusy())
                                 report.update(int(i), percent);
                         });
        QObject::connect(session, &TransferSession::finished, session,
                         [&, i](const TransferOutcome& outcome) {
                             outcomes[qsizetype(i)] = outcome;
                             if (--running == 0)
                                 loop.quit();
                         });
    }
    // Ctrl+C, SIGTERM and SIGHUP end every download as Abort does, which frees the ports.
    QObject::connect(&ending, &EndingSignals::arrived, &loop, [&sessions] {
        for (const auto& session : sessions)
            session->abort();
    });
    for (const auto& session : sessions)
        if (!EndingSignals::received() && session->download(image))
            reportLine(session->port(), progress);
    if (running > 0 && EndingSignals::received())
        for (const auto& session : sessions)
            session->abort();
    if (running > 0)
        loop.exec();
    report.end();
    return outcomes;
}

// ", stopped by SIGINT" once a signal has ended the transfers, else nothing.
QString stoppedBy()
{
    const int signal = EndingSignals::received();
    return signal ? QStringLiteral(", stopped by %1").arg(EndingSignals::name(signal)) : QString();
}

// After a signal has ended the transfers and their ports are closed again: the program ends as
// the signal ends it, with what it has said written out.
void endIfSignalled()
{
    if (const int signal = EndingSignals::received()) {
        Cli::out().flush();
        Cli::err().flush();
        EndingSignals::endAs(signal);
    }
}

// What went wrong with one download, on standard error; exit status 1.
int failedDownload(const TransferOutcome& outcome, const QString& label)
{
    switch (outcome.result) {
    case TransferOutcome::Result::CannotOpen:
        return Cli::fail(outcome.message);
    case TransferOutcome::Result::Lost:
        return Cli::fail(outcome.message + QStringLiteral(" The download is incomplete."));
    default:
        return Cli::fail(
            QStringLiteral("The download to %1 ended early%2: %3 of %4 characters reached the line.")
                .arg(label, stoppedBy())
                .arg(outcome.characters)
                .arg(outcome.total));
    }
}

QString resultWord(const TransferOutcome& outcome)
{
    switch (outcome.result) {
    case TransferOutcome::Result::Done:
        return QStringLiteral("sent");
    case TransferOutcome::Result::CannotOpen:
        return QStringLiteral("not opened");
    case TransferOutcome::Result::Lost:
        return QStringLiteral("line lost");
    default:
        return QStringLiteral("incomplete");
    }
}

// Several printers: what failed and why, then a table of every port.
int reportDownloads(const QList<TransferOutcome>& outcomes, const QStringList& labels, Cli::Progress progress)
{
    int status = 0;
    for (qsizetype i = 0; i < outcomes.size(); ++i)
        if (!outcomes[i].ok())
            status = failedDownload(outcomes[i], labels[i]);
    if (progress == Cli::Progress::Quiet)
        return status;
    QStringList results, bytes;
    for (const TransferOutcome& outcome : outcomes) {
        results << resultWord(outcome);
        bytes << QString::number(outcome.characters);
    }
    const auto width = [](const QStringList& column, const QString& heading) {
        qsizetype w = heading.size();
        for (const QString& text : column)
            w = std::max(w, text.size());
        return int(w);
    };
    const int portWidth = width(labels, QStringLiteral("port"));
    const int resultWidth = width(results, QStringLiteral("result"));
    const int bytesWidth = width(bytes, QStringLiteral("bytes"));
    Cli::out() << QStringLiteral("port").leftJustified(portWidth) << "  "
               << QStringLiteral("result").leftJustified(resultWidth) << "  "
               << QStringLiteral("bytes").rightJustified(bytesWidth) << "  time\n";
    for (qsizetype i = 0; i < outcomes.size(); ++i)
        Cli::out() << labels[i].leftJustified(portWidth) << "  " << results[i].leftJustified(resultWidth)
                   << "  " << bytes[i].rightJustified(bytesWidth) << "  " << seconds(outcomes[i].elapsedMs)
                   << " s\n";
    return status;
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
[[maybe_unused]] const bool portsRegistered = Cli::RegisterVerbBody("ports", verbPorts);

int verbDownload(const QCommandLineParser& options, const QStringList& args)
{
    useProgramSettings();
    QString problem;
    Cli::Progress progress = Cli::Progress::Normal;
    if (!Cli::progressOf(options, &progress, &problem))
        return Cli::usage(problem);
    QList<Line> lines;
    QString settings;
    if (!linesOf(options, &lines, &settings, &problem))
        return Cli::usage(problem);
    CommandLineQuestions questions;
    Sessions sessions;
    if (!makeSessions(lines, settings, questions, &sessions, &problem))
        return Cli::fail(problem);
    if (const QString twice = samePortTwice(sessions); !twice.isEmpty())
        return Cli::usage(twice);
    if (args.size() != 1)
        return Cli::usage(args.isEmpty() ? QStringLiteral("no block file given")
                                         : QStringLiteral("unexpected argument '%1'").arg(args.at(1)));
    const BlockFileRead block = Cli::readBlock(args.first());
    if (!block.ok())
        return Cli::fail(block.error);
    // The printer rejects a damaged block: it is not sent unless the user insists, and the
    // port is not even opened.
    if (const QString damage = Cli::blockDamage(Cli::inputName(args.first()), block.image);
        !damage.isEmpty()) {
        Cli::warn(damage);
        if (!options.isSet(QStringLiteral("force")))
            return Cli::fail(
                QStringLiteral("%1 is not sent: the K4750 rejects a damaged block; --force sends it "
                               "all the same")
                    .arg(Cli::inputName(args.first())));
    }

    EndingSignals ending;
    const QList<TransferOutcome> outcomes = downloadAll(sessions, block.image, progress, ending);
    const QStringList labels = labelsOf(sessions);
    if (sessions.size() > 1) {
        const int status = reportDownloads(outcomes, labels, progress);
        endIfSignalled();
        return status;
    }
    const TransferOutcome& outcome = outcomes.first();
    if (!outcome.ok()) {
        const int status = failedDownload(outcome, labels.first());
        endIfSignalled();
        return status;
    }
    if (progress != Cli::Progress::Quiet)
        Cli::out() << "Sent " << Cli::inputName(args.first()) << " to " << labels.first() << ": "
                   << outcome.characters << " characters in " << seconds(outcome.elapsedMs) << " s.\n";
    endIfSignalled(); // it came as the last character went
    return 0;
}
[[maybe_unused]] const bool downloadRegistered = Cli::RegisterVerbBody("download", verbDownload);

namespace {
// Where a damaged block is kept: beside the file it was meant for, with "damaged" in its name,
// never over a file that is there already.
QString damagedCopyName(const QString& path)
{
    QString stem = Cli::isStandardStream(path) ? QStringLiteral("upload.K4B") : path;
    QString suffix = QStringLiteral(".K4B");
    if (stem.endsWith(suffix, Qt::CaseInsensitive)) {
        suffix = stem.right(4);
        stem.chop(4);
    }
    for (int n = 1;; ++n) {
        const QString name =
            stem + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n)) + suffix;
        if (!FileNameTaken(name))
            return name;
    }
}

// A block that fails its check is not written under the user's name: what arrived is kept in
// a file of its own for a look, and the verb fails.
int keepDamaged(const QString& path, const Cli::ReceivedBlock& received)
{
    const QString destination = Cli::isStandardStream(path)
                                    ? QStringLiteral("Nothing was written to standard output")
                                    : QStringLiteral("Nothing was saved as %1").arg(path);
    const QString copy = damagedCopyName(path);
    QString error;
    if (!Cli::writeBlock(copy, received.image, &error))
        return Cli::fail(
            QStringLiteral("The block from %1 is damaged: %2. %3, and what arrived could not be kept "
                           "either: %4")
                .arg(received.from, received.damage, destination, error));
    return Cli::fail(QStringLiteral("The block from %1 is damaged: %2. %3; what arrived is kept in %4.")
                         .arg(received.from, received.damage, destination, copy));
}

// Saves the received image as the window does when the block is saved, and says what it holds.
// When the block goes to standard output the report goes to standard error.
int saveUploaded(const QString& path, const Cli::ReceivedBlock& received, Cli::Progress progress)
{
    if (!received.damage.isEmpty())
        return keepDamaged(path, received);
    QString error;
    if (!Cli::writeBlock(path, received.image, &error))
        return Cli::fail(error);
    if (progress != Cli::Progress::Quiet) {
        QTextStream& report = Cli::isStandardStream(path) ? Cli::err() : Cli::out();
        report << "Received a block from " << received.from << " in " << seconds(received.elapsedMs)
               << " s; ";
        if (Cli::isStandardStream(path))
            report << "written to standard output.\n";
        else
            report << "saved as " << path << ".\n";
        report.flush();
    }
    return 0;
}

int timedOut(const TransferOutcome& outcome, const QString& consequence)
{
    if (!outcome.blockBegan)
        return Cli::fail(QStringLiteral("no block arrived within %1 s (nothing began with \":\"); %2")
                             .arg(outcome.timeoutSeconds)
                             .arg(consequence));
    return Cli::fail(QStringLiteral("the block was incomplete after %1 s (%2 of %3 characters); %4")
                         .arg(outcome.timeoutSeconds)
                         .arg(outcome.characters)
                         .arg(outcome.total)
                         .arg(consequence));
}
} // namespace

namespace Cli {
int receiveBlock(const QCommandLineParser& options, Progress progress, const QString& consequence,
                 ReceivedBlock* received)
{
    useProgramSettings();
    QString problem;
    const QString timeoutText = options.value(QStringLiteral("timeout"));
    int timeout = 0;
    if (options.isSet(QStringLiteral("timeout")) && (!parseNumber(timeoutText, &timeout) || timeout <= 0))
        return usage(
            QStringLiteral("--timeout needs a positive whole number of seconds, not '%1'").arg(timeoutText));
    QList<Line> lines;
    QString settings;
    if (!linesOf(options, &lines, &settings, &problem))
        return usage(problem);
    if (lines.size() > 1)
        return usage(QStringLiteral("a block comes from one port: give one --port or --device"));
    CommandLineQuestions questions;
    TransferSession session(questions);
    if (!configure(session.port(), lines.first(), settings, &problem))
        return fail(problem);
    session.setTimeout(timeout);

    ProgressReport report(QStringLiteral("receiving"), {session.port().label()}, progress);
    TransferOutcome outcome;
    QEventLoop loop;
    const auto show = [&] {
        if (session.state() == TransferSession::State::UploadReceiving)
            report.update(0, session.progress());
    };
    QObject::connect(&session, &TransferSession::stateChanged, &session, show);
    QObject::connect(&session, &TransferSession::progressChanged, &session, show);
    QObject::connect(&session, &TransferSession::finished, &session, [&](const TransferOutcome& o) {
        outcome = o;
        loop.quit();
    });
    // Ctrl+C, SIGTERM and SIGHUP end the wait or the upload as Abort does, which frees the port.
    EndingSignals ending;
    QObject::connect(&ending, &EndingSignals::arrived, &session, [&session] { session.abort(); });
    if (!session.upload())
        return fail(outcome.message);
    reportLine(session.port(), progress);
    if (progress != Progress::Quiet) {
        err() << "Waiting for the block on " << session.port().label()
              << ": start TICKET BUFFER TRANSMISSION in K4750 now (parameter 77).\n";
        err().flush();
    }
    if (EndingSignals::received())
        session.abort();
    else
        loop.exec();
    report.end();
    int status = 0;
    switch (outcome.result) {
    case TransferOutcome::Result::Done:
    case TransferOutcome::Result::Damaged:
        received->image = outcome.image;
        received->damage = outcome.damage;
        received->from = session.port().label();
        received->elapsedMs = outcome.elapsedMs;
        return 0; // the verb keeps the block, then ends as a signal that came meanwhile asks
    case TransferOutcome::Result::TimedOut:
        status = timedOut(outcome, consequence.toLower());
        break;
    case TransferOutcome::Result::Lost:
        status = fail(outcome.message + u' ' + consequence + u'.');
        break;
    default:
        status = fail(QStringLiteral("The upload from %1 ended early%2: %3 of %4 characters arrived. %5.")
                          .arg(session.port().label(), stoppedBy())
                          .arg(outcome.characters)
                          .arg(outcome.total)
                          .arg(consequence));
        break;
    }
    endIfSignalled(); // the port closed as the upload ended
    return status;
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
    // A target that cannot hold the block (a FIFO, a device, a loop of links, a missing folder)
    // is refused before the port is opened, not after the printer has sent the whole block.
    const QString path = args.first();
    if (!Cli::isStandardStream(path))
        if (const QString problem = SaveTargetProblem(path); !problem.isEmpty())
            return Cli::fail(QStringLiteral("Cannot write %1: %2").arg(path, problem));
    Cli::ReceivedBlock received;
    if (const int status =
            Cli::receiveBlock(options, progress, QStringLiteral("Nothing was saved"), &received))
        return status;
    const int status = saveUploaded(args.first(), received, progress);
    endIfSignalled(); // it came as the block was complete: the block is kept all the same
    return status;
}
[[maybe_unused]] const bool uploadRegistered = Cli::RegisterVerbBody("upload", verbUpload);

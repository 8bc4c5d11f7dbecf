#include "cli/Cli.h"

#include "block/BlockFile.h"
#include "block/BlockReport.h"
#include "block/TicketBlock.h"
#include "cli/CliFiles.h"
#include "files/FileNames.h"
#include "files/SafeFile.h"
#include "report/ReportPages.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

// report: the block as a document for the records, as PDF (laid out on pages, as the window
// prints it) or as one HTML file.

std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv)
{
    // Laying out pages needs fonts, hence a GUI application; the offscreen platform needs no
    // display.
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Outside a desktop session there is no runtime folder; a private one keeps the
        // toolkit from warning on standard error, which scripts read.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            static char folder[] = "/tmp/quillet-cli-XXXXXX";
            if (mkdtemp(folder)) {
                qputenv("XDG_RUNTIME_DIR", folder);
                std::atexit([] { rmdir(folder); });
            }
        }
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

namespace {
// The format --format names, else the one the output's name ends in; standard output, which has
// no name, gets PDF. Empty, with the usage error in *problem, when neither tells.
QString formatOf(const QCommandLineParser& options, const QString& output, QString* problem)
{
    if (options.isSet(QStringLiteral("format"))) {
        const QString format = options.value(QStringLiteral("format"));
        if (format == QLatin1String("pdf") || format == QLatin1String("html"))
            return format;
        *problem = QStringLiteral("--format takes pdf or html, not '%1'").arg(format);
        return QString();
    }
    if (Cli::isStandardStream(output))
        return QStringLiteral("pdf");
    const QString suffix = QFileInfo(BareFileName(output)).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return suffix;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return QStringLiteral("html");
    *problem = QStringLiteral("cannot tell the format from the name '%1' (.pdf, .html or .htm): give "
                              "--format pdf or --format html")
                   .arg(BareFileName(output));
    return QString();
}
} // namespace

int verbReport(const QCommandLineParser& options, const QStringList& args)
{
    const QString codesFolder = options.value(QStringLiteral("codes"));
    QString problem;
    if (options.isSet(QStringLiteral("format")) && formatOf(options, QString(), &problem).isEmpty())
        return Cli::usage(problem);
    if (args.size() != 2)
        return Cli::usage(QStringLiteral("report takes a block file and an output file"));
    const QString format = formatOf(options, args[1], &problem);
    if (format.isEmpty())
        return Cli::usage(problem);
    if (!codesFolder.isEmpty() && !IsFolderName(codesFolder))
        return Cli::fail(QStringLiteral("No such folder: %1").arg(codesFolder));
    const BlockFileRead read = Cli::readBlock(args[0]);
    if (!read.ok())
        return Cli::fail(read.error);
    // The read verbs' warning; the document says it too.
    Cli::warnIfDamaged(Cli::inputName(args[0]), read.image);

    // The tickets in the order the window lists them.
    TicketBlock block;
    block.setImage(read.image);
    const CodeDescriptionFiles codes = codesFolder.isEmpty() ? CodeDescriptionFiles::standard()
                                                             : CodeDescriptionFiles::inFolder(codesFolder);
    const QString title = Cli::isStandardStream(args[0])
                              ? Cli::inputName(args[0])
                              : NameForLabel(BareFileName(args[0]), QStringLiteral("K4B"));
    const BlockReport report =
        MakeBlockReport(title, read.image, block.list()->rows(), codes, QDate::currentDate());
    const QByteArray bytes = format == QLatin1String("html")
                                 ? ReportHtml(report).toUtf8()
                                 : ReportPdf(ReportHtml(report, ReportFixedFamilies()), report.title);
    // "-" is standard output; the summary then goes to standard error, out of the document's way.
    const bool toStandardOutput = Cli::isStandardStream(args[1]);
    QString reason;
    if (toStandardOutput ? !Cli::writeOut(bytes, &reason) : !WriteFileSafely(args[1], bytes, &reason))
        return Cli::fail(toStandardOutput ? reason
                                          : QStringLiteral("Cannot write %1: %2").arg(args[1], reason));
    QTextStream& summary = toStandardOutput ? Cli::err() : Cli::out();
    summary << "Wrote " << report.tickets.size() << (report.tickets.size() == 1 ? " ticket" : " tickets")
            << " of " << Cli::inputName(args[0]) << " to " << Cli::outputName(args[1]) << ".\n";
    summary.flush();
    return 0;
}
[[maybe_unused]] const bool reportRegistered = Cli::RegisterVerbBody("report", verbReport);

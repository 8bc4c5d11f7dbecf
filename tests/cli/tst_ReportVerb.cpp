// quillet-cli report: the block as a document for the records, written without a display.
#include "ProgramRun.h"
#include "TestFiles.h"
#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "block/TicketBlock.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The folder comes from the build, so the tests can run from any working directory. The space in
// the name also shows that paths are passed on as single arguments.
const QString SampleBlock = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Sample Block.K4B");

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// As from a console without any display: no X, no Wayland, and a platform that cannot start.
// In the folder when one is given.
Run cli(const QStringList& args, const QString& folder = QString())
{
    // No display at all, and a platform that would need one: report must not care.
    ProgramRunOptions options;
    // With both variables gone and the xcb platform asked for, a program that tried to open a
    // display would fail to start, so a successful report shows that it needs none.
    options.environment.remove(QStringLiteral("DISPLAY"));
    options.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    options.folder = folder;
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    return {ran.status, ran.outText(), ran.errText()};
}

// The "-" sends the text to standard output, and -layout keeps words that share a line on the page
// together, which the searches for whole headings rely on.
QString pdfText(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // A missing tool ends the whole test program instead of skipping, so the PDF's contents cannot
    // go unchecked unnoticed.
    if (tool.isEmpty())
        qFatal("pdftotext is missing: scripts/deps.sh installs it (poppler-utils)");
    return RunProgram(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")}).outText();
}

// The sample's tickets in the order the window lists them.
QList<int> listedNumbers(const QString& image)
{
    // The numbers are taken from the list's rows and not from the image directly, so the report is
    // held to the order the list gives.
    TicketBlock block;
    block.setImage(image);
    QList<int> numbers;
    for (const TicketRow& row : block.list()->rows())
        numbers << row.number;
    return numbers;
}
} // namespace

class ReportVerbTest : public QObject {
    Q_OBJECT
private slots:
    void pdfOfTheSampleBlock();
    void htmlOfTheSampleBlock();
    void formatFromTheName_data();
    void formatFromTheName();
    void refusals_data();
    void refusals();
    void standardStreams();
    void withoutWidgets();

private:
    // Shared by the test functions, which therefore each write under a file name of their own.
    QTemporaryDir m_dir;
};

void ReportVerbTest::pdfOfTheSampleBlock()
{
    const BlockFileRead sample = ReadBlockFile(SampleBlock);
    QVERIFY(sample.ok());
    const QString pdf = m_dir.filePath(QStringLiteral("sample.pdf"));
    const Run run = cli({QStringLiteral("report"), SampleBlock, pdf});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(FileText(pdf).startsWith(QLatin1String("%PDF-")));

    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QLatin1String("Ticket block Sample Block")), qPrintable(text));
    const QString checkWord = CheckBlockImage(sample.image).stored;
    QVERIFY2(text.contains(QLatin1String("Check word")) && text.contains(checkWord), qPrintable(text));
    // Every ticket, in list order, each with its heading.
    qsizetype at = 0;
    const QList<int> numbers = listedNumbers(sample.image);
    QVERIFY(!numbers.isEmpty());
    for (int number : numbers) {
        // The search starts at the previous heading, so a ticket printed too early is not found
        // and gives -1. The space and dash after the number keep ticket 20 from matching the
        // heading of ticket 200.
        const qsizetype found = text.indexOf(QStringLiteral("Ticket %1 \u2014").arg(number), at);
        // Strictly greater, so one heading cannot serve for two tickets: a number listed twice
        // would be found again at the same place and fail.
        QVERIFY2(found > at, qPrintable(QStringLiteral("ticket %1 missing or out of order").arg(number)));
        at = found;
    }
    // The notation as the editor shows it, comments included.
    QVERIFY(text.contains(QStringLiteral("Child\u00F7ticket\u00F7\u00F7EUR\u00F76.00\u00AC")));
    QVERIFY(text.contains(QLatin1String("C001 FULL CUT")));
}

void ReportVerbTest::htmlOfTheSampleBlock()
{
    const QString html = m_dir.filePath(QStringLiteral("sample.html"));
    const Run run = cli(
        {QStringLiteral("report"), QStringLiteral("--format"), QStringLiteral("html"), SampleBlock, html});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QString text = FileText(html);
    QVERIFY(text.startsWith(QLatin1String("<!DOCTYPE html>")));
    QVERIFY(text.contains(QLatin1String("<meta charset=\"utf-8\">")));
    QVERIFY(text.contains(QStringLiteral("<h2>Ticket 200 \u2014 Print key \u2014 57 words</h2>")));
    // A ticket that no key prints says so in its heading, in the place where ticket 200 names its
    // key.
    QVERIFY(text.contains(QStringLiteral("<h2>Ticket 400 \u2014 no key \u2014")));
    // Tokens and comments in the editor's colours.
    QVERIFY(text.contains(QLatin1String("<span style=\"color:#ff0000\">C001</span><span "
                                        "style=\"color:#00a000\"> FULL CUT</span>")));
    QVERIFY(text.contains(QLatin1String("<span style=\"color:#0000ff\">P002</span>")));
    QVERIFY(text.contains(QLatin1String("E713")));
}

// Without --format the output's name says the format; --format always wins.
void ReportVerbTest::formatFromTheName_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format"); // "pdf", "html", or empty when refused
    QTest::newRow(".html") << QStringList{} << "out.html"
                           << "html";
    QTest::newRow(".htm") << QStringList{} << "out.htm"
                          << "html";
    // Extensions are matched without regard to case, here and in the .Pdf row below.
    QTest::newRow(".HTML") << QStringList{} << "OUT.HTML"
                           << "html";
    QTest::newRow(".pdf") << QStringList{} << "out.pdf"
                          << "pdf";
    QTest::newRow(".Pdf") << QStringList{} << "out.Pdf"
                          << "pdf";
    // Only the last extension counts: morning.K4B.html is HTML whatever stands before it.
    QTest::newRow("two dots") << QStringList{} << "morning.K4B.html"
                              << "html";
    QTest::newRow("unknown extension") << QStringList{} << "out.txt"
                                       << "";
    QTest::newRow("no extension") << QStringList{} << "out"
                                  << "";
    // The extension is looked for in the file's own name, so the .html of the folder does not make
    // a format for a file called out.
    QTest::newRow("a dot in the folder only") << QStringList{} << "dir.html/out"
                                              << "";
    QTest::newRow("--format pdf, .html") << QStringList{"--format", "pdf"} << "out.html"
                                         << "pdf";
    QTest::newRow("--format html, .pdf") << QStringList{"--format", "html"} << "out.pdf"
                                         << "html";
    QTest::newRow("--format html, no extension") << QStringList{"--format", "html"} << "out"
                                                 << "html";
    // The value joined to the option by an equals sign is a single argument and must work like the
    // two separate ones above. It also overrides an extension that would be refused by itself.
    QTest::newRow("--format=pdf, .txt") << QStringList{"--format=pdf"} << "out.txt"
                                        << "pdf";
}

void ReportVerbTest::formatFromTheName()
{
    QFETCH(QStringList, options);
    QFETCH(QString, name);
    QFETCH(QString, format);
    QTemporaryDir dir;
    // Needed by the row with the dot in the folder: were the folder missing, the run could fail
    // for that reason and not over the format.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dir.html")));
    const QString path = dir.filePath(name);
    const Run run = cli(QStringList{QStringLiteral("report")} + options + QStringList{SampleBlock, path});
    if (format.isEmpty()) {
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QLatin1String("cannot tell the format from the name")) &&
                     run.err.contains(QLatin1String("--format")),
                 qPrintable(run.err));
        // The refusal comes before anything is written, so no empty or partial output may be left
        // behind.
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QByteArray bytes = FileBytes(path);
    // The first bytes tell what was really written, whatever the name says: out.html written with
    // --format pdf must begin with %PDF-.
    QVERIFY2(bytes.startsWith(format == QLatin1String("pdf") ? "%PDF-" : "<!DOCTYPE html>"),
             bytes.left(40).constData());
}

void ReportVerbTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Status 2 stands for a command line that makes no sense, such as an unknown format or a
    // missing file argument; status 1 for a sensible one whose files cannot be read or written.
    QTest::newRow("format") << QStringList{QStringLiteral("--format"), QStringLiteral("rtf"), SampleBlock,
                                           QStringLiteral("out")}
                            << 2 << "--format takes pdf or html";
    QTest::newRow("one file") << QStringList{SampleBlock} << 2 << "a block file and an output file";
    QTest::newRow("no block") << QStringList{QStringLiteral("/nonexistent/a.K4B"), QStringLiteral("out.pdf")}
                              << 1 << "a.K4B";
    QTest::newRow("no folder") << QStringList{SampleBlock, QStringLiteral("/nonexistent/out.pdf")} << 1
                               << "Cannot write /nonexistent/out.pdf";
}

void ReportVerbTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run run = cli(QStringList{QStringLiteral("report")} + args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

// "-" is standard output (the summary goes to standard error) and standard input, as for every
// verb; it used to be a file named "-".
void ReportVerbTest::standardStreams()
{
    const QString html = m_dir.filePath(QStringLiteral("streams.html"));
    const QStringList asHtml{QStringLiteral("report"), QStringLiteral("--format"), QStringLiteral("html")};
    QCOMPARE(cli(asHtml + QStringList{SampleBlock, html}).status, 0);
    // The same report as the run before, now to standard output. The working folder is m_dir so
    // that a file wrongly created under the name "-" would turn up there, which the last check
    // looks for.
    const Run out = cli(asHtml + QStringList{SampleBlock, QStringLiteral("-")}, m_dir.path());
    QVERIFY2(out.status == 0, qPrintable(out.err));
    // Equality with the file also shows that the summary has not slipped into the document.
    QCOMPARE(out.out, FileText(html));
    QCOMPARE(out.err, "Wrote 5 tickets of " + SampleBlock + " to standard output.\n");

    ProgramRunOptions options;
    options.folder = m_dir.path();
    QFile sample(SampleBlock);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    options.input = sample.readAll();
    // No format is given and "-" has no extension, yet this is not refused as a file named out
    // would be: standard output gets a PDF.
    const ProgramRun pdf =
        RunProgram(QStringLiteral(QUILLET_CLI),
                   {QStringLiteral("report"), QStringLiteral("-"), QStringLiteral("-")}, options);
    QVERIFY2(pdf.status == 0, pdf.err.constData());
    QVERIFY(pdf.out.startsWith("%PDF-"));
    QCOMPARE(pdf.errText(), QStringLiteral("Wrote 5 tickets of standard input to standard output.\n"));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("-"))));
}

// The command line runs where no desktop libraries can be loaded: report lays out pages with
// QtGui alone, and never loads Widgets, not even through a plugin.
void ReportVerbTest::withoutWidgets()
{
    QTemporaryDir dir;
    ProgramRunOptions options;
    options.recordLibraries = true;
    const ProgramRun run =
        RunProgram(QStringLiteral(QUILLET_CLI),
                   {QStringLiteral("report"), SampleBlock, dir.filePath("out.pdf")}, options);
    QCOMPARE(run.status, 0);
    const QString libraries = run.libraries.join(u' ');
    // Finding QtGui first shows that the libraries were really recorded. With an empty record, the
    // check for the absence of Widgets would pass without meaning anything.
    QVERIFY2(libraries.contains(QLatin1String("libQt6Gui.so")), qPrintable(libraries));
    QVERIFY2(!libraries.contains(QLatin1String("libQt6Widgets")), qPrintable(libraries));
}

QTEST_GUILESS_MAIN(ReportVerbTest)
#include "tst_ReportVerb.moc"

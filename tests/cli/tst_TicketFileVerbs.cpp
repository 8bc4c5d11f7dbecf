/*
 * Runs the export, compile and put verbs of the command-line program and checks exit status, both
 * output streams and the resulting files. The round trip exports each ticket of the sample block
 * to an RTF ticket file, compiles that file and compares the words with those in the block. The
 * refusal rows check that a bad request or file leaves no output behind, and the last pair feeds
 * whole and shortened RTF files to compile and put. Data functions write or read the input before
 * the rows run, and the files made share one temporary folder.
 */
#include "ProgramRun.h"
#include "TestFiles.h"
#include "block/BlockFile.h"
#include "codec/Render.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built quillet-cli's export and compile verbs as a user runs them.
class TicketFileVerbsTest : public QObject {
    Q_OBJECT
private slots:
    void exportThenCompileGivesTheStoredTicket_data();
    void exportThenCompileGivesTheStoredTicket();
    void refusals_data();
    void refusals();
    void cutShortTicketIsReadWithAWarning_data();
    void cutShortTicketIsReadWithAWarning();

private:
    QTemporaryDir m_dir;
};

namespace {
const QString SampleBlock = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Sample Block.K4B");
// Given to export with --codes, so that the code descriptions come from a folder chosen here.
const QString Codes = QStringLiteral(QUILLET_DATA_SOURCE);

struct Result {
    int status = -1;
    QString out;
    QString err;
};

Result cli(const QStringList& args)
{
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args);
    return {ran.status, ran.outText(), ran.errText()};
}

} // namespace

void TicketFileVerbsTest::exportThenCompileGivesTheStoredTicket_data()
{
    QTest::addColumn<int>("number");
    // The rows come from the block itself. An unreadable sample ends the program at once, since an
    // empty image would give no rows and so test nothing.
    const BlockFileRead block = ReadBlockFile(SampleBlock);
    if (!block.ok())
        qFatal("%s", qPrintable(block.error));
    for (int n = 200; n <= 999; ++n)
        if (FindTicketStart(block.image, n) != 0)
            QTest::newRow(qPrintable(QString::number(n))) << n;
}

// The ticket file holds the editor's rendering; compiling it must give back the very words
// the block holds for that ticket.
void TicketFileVerbsTest::exportThenCompileGivesTheStoredTicket()
{
    QFETCH(int, number);
    const QString ticket = m_dir.filePath(QStringLiteral("t%1.K4T").arg(number));
    const Result exported = cli({"export", "--codes", Codes, SampleBlock, QString::number(number), ticket});
    // Standard error is compared before the status, so that a failed run shows its message and not
    // just a number.
    QCOMPARE(exported.err, QString());
    QCOMPARE(exported.status, 0);

    const Result compiled = cli({"compile", ticket, QString::number(number)});
    QCOMPARE(compiled.err, QString());
    QCOMPARE(compiled.status, 0);
    const QString hex = compiled.out.trimmed();
    const QString image = ReadBlockFile(SampleBlock).image;
    // Positions count from 1, with 0 for a ticket that is absent, hence the step back by one for
    // mid(). compile prints the number word too, so the comparison begins there and not at the
    // ticket's text.
    const int start = FindTicketStart(image, number);
    QCOMPARE(hex, image.mid(start - 1, hex.size()));
}

// Status 2 stands for a command line that cannot be right, such as a number outside 200 to 999,
// and 1 for a file or ticket that cannot be read, compiled or written.
void TicketFileVerbsTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // the start of standard error
    const QString out = m_dir.filePath("out.K4T");
    const QString notRtf = m_dir.filePath("notes.K4T");
    WriteFile(notRtf, "just notes\n");
    const QString omega = m_dir.filePath("omega.K4T");
    WriteFile(omega, "{\\rtf1 A\\u937?B}");
    const QString missing = m_dir.filePath("missing.K4T");
    // As a word processor writes a magenta token that typing made one digit too long.
    const QString longToken = m_dir.filePath("long-token.K4T");
    // \cf1 picks the magenta of the colour table and \cf0 ends it before the !, so just A12999 is
    // taken for a token. The limit of 2047 is 7FF in hexadecimal.
    WriteFile(longToken, "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue255;}Hi\\cf1 A12999\\cf0 !\\par}");

    QTest::newRow("compile below 200") << QStringList{"compile", omega, "199"} << 2
                                       << "quillet-cli: the ticket number must be 200 to 999, not '199'";
    QTest::newRow("compile above 999")
        << QStringList{"compile", omega, "1000"} << 2 << "quillet-cli: the ticket";
    QTest::newRow("compile, number not a number")
        << QStringList{"compile", omega, "2x0"} << 2 << "quillet-cli: the ticket";
    QTest::newRow("compile, no number") << QStringList{"compile", omega} << 2 << "quillet-cli: compile takes";
    QTest::newRow("compile, missing file") << QStringList{"compile", missing, "200"} << 1
                                           << "quillet-cli: Cannot open " + missing + ": No such file";
    QTest::newRow("compile, not RTF")
        << QStringList{"compile", notRtf, "200"} << 1
        << "quillet-cli: Cannot read " + notRtf + ": not a Rich Text Format file";
    QTest::newRow("compile, character without a code word")
        << QStringList{"compile", omega, "200"} << 1 << "quillet-cli: " + omega + ": ";
    QTest::newRow("compile, ASCII token longer than a code")
        << QStringList{"compile", longToken, "200"} << 1
        << "quillet-cli: " + longToken +
               ": The ASCII code A12999 is too large: character codes go up to 2047.";
    QTest::newRow("export, missing ticket") << QStringList{"export", SampleBlock, "998", out} << 1
                                            << "quillet-cli: No ticket 998 in " + SampleBlock;
    // No row creates the folder "no", so the file cannot be opened for writing.
    QTest::newRow("export, no folder")
        << QStringList{"export", SampleBlock, "200", m_dir.filePath("no/x.K4T")} << 1
        << "quillet-cli: Cannot write " + m_dir.filePath("no/x.K4T") + ": ";
    QTest::newRow("export, missing block")
        << QStringList{"export", missing, "200", out} << 1 << "quillet-cli: ";
    QTest::newRow("export, too few arguments")
        << QStringList{"export", SampleBlock, "200"} << 2 << "quillet-cli: export takes";
    QTest::newRow("export, unknown option") << QStringList{"export", "--fast", SampleBlock, "200", out} << 2
                                            << "quillet-cli: unknown option '--fast'";
}

void TicketFileVerbsTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);
    const Result r = cli(args);
    // The start alone is compared, because the rest may be the system's own wording of an error.
    QVERIFY2(r.err.startsWith(error), qPrintable(r.err));
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, QString());
    // A refused export must not leave a file behind, not even an empty one.
    QVERIFY(!QFile::exists(m_dir.filePath("out.K4T")));
}

// A ticket file cut short (a full disk, a broken copy) is still read as far as it goes, as word
// processors open it, but the user is told: its end may be missing.
void TicketFileVerbsTest::cutShortTicketIsReadWithAWarning_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("warning"); // empty: none

    QFile wordpad(QStringLiteral(RTF_FIXTURES "/wordpad.rtf"));
    QFile libreoffice(QStringLiteral(RTF_FIXTURES "/libreoffice.rtf"));
    // A failed check returns from the data function here, so no rows are added without the
    // fixtures.
    QVERIFY(wordpad.open(QIODevice::ReadOnly) && libreoffice.open(QIODevice::ReadOnly));
    const QByteArray fromWordpad = wordpad.readAll(), fromLibreoffice = libreoffice.readAll();
    const QString ends = QStringLiteral("warning: it ends without its ");
    QTest::newRow("WordPad's whole file") << fromWordpad << QString();
    // Cutting at the last } drops it and whatever follows, so one group, the outermost, stays
    // open.
    QTest::newRow("WordPad's, closing brace lost")
        << fromWordpad.left(fromWordpad.lastIndexOf('}'))
        << ends + "closing brace: the file may have been cut short";
    // The search for the next } starts behind the first \par, and the cut falls one character
    // before that brace. An inner group and the outermost are then both open, so the message
    // speaks of the "last" braces and not of one closing brace.
    const qsizetype secondParagraph = fromLibreoffice.indexOf("\\par") + 4;
    QTest::newRow("LibreOffice's, cut inside its text")
        << fromLibreoffice.left(fromLibreoffice.indexOf('}', secondParagraph) - 1) << ends + "last ";
}

void TicketFileVerbsTest::cutShortTicketIsReadWithAWarning()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, warning);
    const QString ticket = m_dir.filePath(QStringLiteral("cut.K4T"));
    const QString block = m_dir.filePath(QStringLiteral("cut.K4B"));
    WriteFile(ticket, rtf);
    // put has to create the block. One left by the row before would already hold ticket 300, and
    // put would report a replacement.
    QFile::remove(block);

    const Result compiled = cli({"compile", ticket, "300"});
    QCOMPARE(compiled.status, 0);
    // The first word is 0800 plus the ticket number in hexadecimal: 300 is 12C, so 092C.
    QVERIFY(compiled.out.startsWith(QLatin1String("092C")));
    const Result put = cli({"put", block, "300", ticket});
    QCOMPARE(put.out, QStringLiteral("Stored ticket 300.\n"));
    QCOMPARE(put.status, 0);
    // Both verbs read the same ticket file, so both must give the warning, and it changes neither
    // status.
    for (const Result& r : {compiled, put}) {
        if (warning.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.startsWith("quillet-cli: " + ticket + ": " + warning), qPrintable(r.err));
    }
    // What put stores is what compile prints, for a shortened file as well.
    QVERIFY(ReadBlockFile(block).image.contains(compiled.out.trimmed()));
}

QTEST_GUILESS_MAIN(TicketFileVerbsTest)
#include "tst_TicketFileVerbs.moc"

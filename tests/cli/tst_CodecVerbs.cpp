/*
 * Runs the real quillet-cli on small files with known contents and compares its exit status,
 * standard output and a part of standard error with a table. initTestCase builds the files once in
 * a temporary folder: two lists of code descriptions, a coloured ticket and a sealed block with
 * tickets 201 and 202. verbs_data forms its paths from that folder, so the folder must exist
 * first, and verbs starts one process for each row.
 */
#include "ProgramRun.h"
#include "TestFiles.h"
#include "codec/CodeWords.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quillet-cli's crc, show and compile verbs, run as a user runs them.
class TestCodecVerbs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void verbs_data();
    void verbs();

private:
    void write(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

void TestCodecVerbs::write(const QString& name, const QByteArray& bytes)
{
    WriteFile(m_dir.filePath(name), bytes);
}

void TestCodecVerbs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The folder is made before the two lists are written into it: write only joins the name to
    // the temporary folder and passes it on.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("codes")));
    // Code 007 is followed by a blank and 013 by a tab; the --runs row below expects each
    // separator to come out as it was written.
    write(QStringLiteral("codes/K4750 Control Codes.txt"), "Heading\r\n\r\n007 cut\r\n013\tTab\\slash\r\n");
    write(QStringLiteral("codes/K4750 Print Codes.txt"), "Heading\r\n\r\n010 ticket number\r\n");
    // Ticket 201: "Hi", a blank, a line end, C007, P010, C013, a lone CR; then ticket 202.
    // A ticket coloured in LibreOffice's own palette blue and green, as LibreOffice writes it.
    write(QStringLiteral("palette.K4T"),
          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Liberation Mono;}}\n"
          "{\\colortbl;\\red0\\green0\\blue0;\\red42\\green96\\blue153;\\red0\\green169\\blue51;}\n"
          "\\pard\\plain \\f0\\fs20{\\cf1 Hi}\n\\par \\pard\\plain \\f0\\fs20{\\cf2 P012}{\\cf3  "
          "BOLD}\n\\par }\n");
    // Four hex digits make one word: 08C9 is 0800 plus 201 and opens the ticket, 0048 and 0069 are
    // "Hi", 1000 closes the ticket and 8000 follows the last one. Zeros fill the rest up to 8000
    // digits, which is 2000 words.
    const QString data = QStringLiteral("08C9004800690020000D000A2007400A200D000D1000"
                                        "08CA004210008000")
                             .leftJustified(8000, u'0');
    // The check word is computed over the padded data, so the padding must be complete before this
    // line.
    write(QStringLiteral("block.K4B"),
          (u':' + data + QStringLiteral("00") + Crc16OfHex(data) + "\r\n").toLatin1());
}

void TestCodecVerbs::verbs_data()
{
    QTest::addColumn<QStringList>("args");
    // 1 is for a well-formed command that fails on what it was given, 2 for a command line that
    // breaks the usage.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error"); // a part of standard error

    const QString block = m_dir.filePath(QStringLiteral("block.K4B"));
    const QString codes = m_dir.filePath(QStringLiteral("codes"));

    // The digits are the bytes of the text 123456789, whose CRC-16/MODBUS is 4B37.
    QTest::newRow("crc") << QStringList{"crc", "313233343536373839"} << 0 << "4B37\n"
                         << "";
    // With no bytes to work on, the start value FFFF comes out unchanged.
    QTest::newRow("crc of nothing") << QStringList{"crc", ""} << 0 << "FFFF\n"
                                    << "";
    // Characters are counted from 1: x has index 2 and is reported as 3.
    QTest::newRow("crc of non-hex text") << QStringList{"crc", "12x4"} << 1 << ""
                                         << "not a hex text: 'x' at character 3";
    QTest::newRow("crc without text") << QStringList{"crc"} << 2 << ""
                                      << "usage: quillet-cli crc TEXT";

    // One run on each line, its kind before the tab. Tabs, backslashes and line ends inside a run
    // are escaped, so a script can split at real tabs and newlines. The CR without a line feed
    // comes out as A13, not as a line end.
    QTest::newRow("runs for scripts") << QStringList{"show", "--codes", codes, "--runs", block, "201"} << 0
                                      << "plain\tHi÷¬\\r\\n\n"
                                         "control\tC007\nseparator\t CUT\nplain\t\\r\\n\n"
                                         "print\tP010\nseparator\t TICKET NUMBER\nplain\t\\r\\n\n"
                                         "control\tC013\nseparator\t\\tTAB\\\\SLASH\nplain\t\\r\\n\n"
                                         "ascii\tA13\n"
                                      << "";
    QTest::newRow("text for people, piped: no colour")
        << QStringList{"show", "--codes=" + codes, block, "202"} << 0 << "B\n"
        << "";
    QTest::newRow("colour always") << QStringList{"show", "--codes", codes, "--color=always", block, "202"}
                                   << 0 << "\x1b[39mB\x1b[0m\n"
                                   << "";
    // Red is for control codes, blue for print codes, magenta for A13 and green for the
    // descriptions; 39 goes back to the terminal's own text colour.
    QTest::newRow("token colours") << QStringList{"show", "--codes", codes, "--color", "always", block, "201"}
                                   << 0
                                   << "\x1b[39mHi÷¬\n\x1b[38;2;255;0;0mC007\x1b[38;2;0;160;0m CUT\x1b[39m\n"
                                      "\x1b[38;2;0;0;255mP010\x1b[38;2;0;160;0m TICKET NUMBER\x1b[39m\n"
                                      "\x1b[38;2;255;0;0mC013\x1b[38;2;0;160;0m\tTAB\\SLASH\x1b[39m\n"
                                      "\x1b[38;2;255;0;255mA13\x1b[0m\n"
                                   << "";
    const QString palette = m_dir.filePath(QStringLiteral("palette.K4T"));
    // Nine is the four characters of P012 plus the five of " BOLD", as the first blank after \cf3
    // only ends the control word. 2A6099 is red 42, green 96, blue 153. The black "Hi" still
    // compiles, and the status stays 0.
    QTest::newRow("compile warns of colours it skips, and compiles as ever")
        << QStringList{"compile", palette, "201"} << 0 << "08C9004800691000\n"
        << "quillet-cli: " + palette +
               ": warning: 9 characters of this ticket have a colour that is none of the five ticket colours "
               "and will not be compiled, the first of them \"P\" on line 2, coloured #2A6099.\n";
    QTest::newRow("no such ticket") << QStringList{"show", "--codes", codes, block, "250"} << 1 << ""
                                    << "No ticket 250 in " + block;
    QTest::newRow("no such block file")
        << QStringList{"show", "--codes", codes, block + "x", "201"} << 1 << "" << block + "x";
    QTest::newRow("no such codes folder")
        << QStringList{"show", "--codes", codes + "x", block, "201"} << 1 << ""
        << "No such folder: " + codes + "x";
    QTest::newRow("not a number") << QStringList{"show", block, "2o1"} << 2 << ""
                                  << "not a ticket number: '2o1'";
    QTest::newRow("bad colour choice") << QStringList{"show", "--color=blue", block, "201"} << 2 << ""
                                       << "--color takes auto, always or never";
    QTest::newRow("unknown option") << QStringList{"show", "--colour", block, "201"} << 2 << ""
                                    << "unknown option '--colour'";
    QTest::newRow("missing number") << QStringList{"show", block} << 2 << ""
                                    << "usage: quillet-cli show";
}

void TestCodecVerbs::verbs()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);

    ProgramRunOptions options;
    // Many programs take NO_COLOR as a wish for plain text; a value in the tester's own shell must
    // not decide what the rows see.
    options.environment.remove(QStringLiteral("NO_COLOR"));
    const ProgramRun run = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    QVERIFY(run.status >= 0); // it ended, within the time
    // Checked before output and status, so that a failing row prints the program's own message. An
    // empty expected text matches whatever standard error holds.
    QVERIFY2(run.errText().contains(error), qPrintable(run.errText()));
    QCOMPARE(run.outText(), output);
    QCOMPARE(run.status, status);
}

QTEST_GUILESS_MAIN(TestCodecVerbs)
#include "tst_CodecVerbs.moc"

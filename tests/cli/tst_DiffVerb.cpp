// quillet-cli diff as a technician runs it: two block files (or one and the printer), what it
// says and its exit status.
#include "LineSettings.h"
#include "ProgramRun.h"
#include "SimulatorRun.h"
#include "TestFiles.h"
#include "block/BlockImage.h"
#include "codec/CodeWords.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The simulator and the program's --settings both get this value; the two ends of the line have to
// agree.
const QString Fast = FastSettings;

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The input goes to the program's standard input. No folder is set in the options, so relative
// file names depend on the current folder, which the tests set before they call this.
Run cli(const QStringList& args, const QByteArray& input = QByteArray())
{
    ProgramRunOptions options;
    options.input = input;
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    return {ran.status, ran.outText(), ran.errText()};
}

// One word of four hex digits for each character: "6.00" becomes 0036002E00300030.
QString words(const QString& text)
{
    QString hex;
    for (QChar c : text)
        hex += WordHex(c.unicode());
    return hex;
}

// "Child ticket", a line end, the price; then a cut (control code 7).
QString ticket(int number, const QString& price, int cut = 7)
{
    // Ticket 200 opens with 0x0800 + 200 = 08C8 and cut 7 is 2007; 1000 closes the ticket. With a
    // four-character price that makes 21 words, or 84 hex digits.
    return WordHex(0x0800 + number) + words(QStringLiteral("Child ticket\r\n")) + words(price) +
           WordHex(0x2000 + cut) + QStringLiteral("1000");
}

QString block(const QString& tickets, const KeyTicketArray& keys = {})
{
    // The end marker 8000 follows the last ticket, and the key words come directly after it as
    // plain ticket numbers: 200 is 00C8, without the 0800 of a ticket's opening word. Zero means
    // that the key has no ticket, which is what the default gives all of them. The data may be
    // shorter than the data area; sealing it makes the full image.
    QString data = tickets + QStringLiteral("8000");
    for (int key : keys)
        data += WordHex(key);
    return SealBlockImage(data);
}

// The simulator of these tests, at their fast line rate.
struct Simulator : SimulatorRun {
    // Hides the base's start and fills in the program and the line settings, so a test names only
    // the simulator's own arguments.
    bool start(const QStringList& args) { return SimulatorRun::start(QStringLiteral(K4750_SIM), args, Fast); }
};
} // namespace

// The tests build small blocks in memory, write them to a temporary folder and make that the
// current one, so that the messages name the sides simply as a.K4B and b.K4B.
class DiffVerbTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The programs started later inherit this, which keeps the settings of whoever runs the
        // tests out of the results.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        // Description files of the test's own, so that the comments shown are known here.
        WriteFile(m_dir.filePath(QStringLiteral("K4750 Control Codes.txt")),
                  "007 CUT THE PAPER\r\n008 CUT HALF WAY\r\n");
        WriteFile(m_dir.filePath(QStringLiteral("K4750 Print Codes.txt")), "002 DATE\r\n");
    }
    void pairs_data();
    void pairs();
    void colourOnRequest();
    void standardInput();
    void againstThePrinter_data();
    void againstThePrinter();

private:
    // Opening for writing empties an older file, so a row with a short image leaves nothing of the
    // row before. The QFile closes at the end of the function, and the bytes are on disk before
    // the caller starts a program.
    QString file(const QString& name, const QString& image)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(image.toLatin1() + "\r\n");
        return path;
    }
    QStringList codes() const { return {QStringLiteral("--codes"), m_dir.path()}; }
    QTemporaryDir m_dir;
};

void DiffVerbTest::pairs_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Two tickets that most rows share. The keys in the next line stand in the order of the block:
    // the first is the Print key, the second the Start key and the fourth the Out key, as the row
    // "keys" shows.
    const QString t200 = ticket(200, QStringLiteral("6.00")), t300 = ticket(300, QStringLiteral("7.00"));
    const QString both = block(t200 + t300, {200, 0, 0, 300});
    const QString same = QStringLiteral("The blocks hold the same tickets and keys.\n");
    const QString onlyImages =
        QStringLiteral("The blocks hold the same tickets and keys. Their images differ only in the order of "
                       "the tickets or in the free area after the key words.\n");

    QTest::newRow("equal") << both << both << 0 << same << "";
    // The same tickets in another order give different images but status 0: the status speaks of
    // tickets and keys, not of bytes.
    QTest::newRow("other order") << both << block(t300 + t200, {200, 0, 0, 300}) << 0 << onlyImages << "";
    // Hex digits in lower case are not even an image difference, so the plain sentence is expected
    // here.
    QTest::newRow("lower-case copy") << both << both.toLower() << 0 << same << "";
    // The tickets, the end marker and the keys take 2 * 84 + 4 + 16 = 188 characters, so position
    // 7000 lies well inside the free area. mid(1) drops the leading colon, and sealing again gives
    // a matching check word; otherwise the block would count as damaged.
    QString fill = both.mid(1, BlockWire::DataAreaLength);
    fill.replace(7000, 4, QStringLiteral("ABCD"));
    QTest::newRow("free area") << both << SealBlockImage(fill) << 0 << onlyImages << "";
    // The keys are equal on both sides, so the new ticket is the only thing reported.
    QTest::newRow("added") << block(t200, {200, 0, 0, 0}) << block(t200 + t300, {200, 0, 0, 0}) << 1
                           << "Only in b.K4B: ticket 300\n"
                           << "";
    // The Out key still names ticket 300 in b.K4B, which no longer has it. Keys are compared by
    // number alone, so no line about them is expected.
    QTest::newRow("removed") << both << block(t200, {200, 0, 0, 300}) << 1 << "Only in a.K4B: ticket 300\n"
                             << "";
    QTest::newRow("changed price") << both
                                   << block(ticket(200, QStringLiteral("6.50")) + t300, {200, 0, 0, 300}) << 1
                                   << "Changed: ticket 200\n"
                                      "  - 6.00\n"
                                      "  + 6.50\n"
                                   << "";
    QTest::newRow("changed code") << both
                                  << block(ticket(200, QStringLiteral("6.00"), 8) + t300, {200, 0, 0, 300})
                                  << 1
                                  << "Changed: ticket 200\n"
                                     "  - C007 CUT THE PAPER\n"
                                     "  + C008 CUT HALF WAY\n"
                                  << "";
    // Print goes from 200 to 300, Start from none to 200 and Out from 300 to none. The third key
    // is 0 in both blocks and is not mentioned.
    QTest::newRow("keys") << both << block(t200 + t300, {300, 200, 0, 0}) << 1
                          << "Print key: ticket 200 in a.K4B, ticket 300 in b.K4B\n"
                             "Start key: no ticket in a.K4B, ticket 200 in b.K4B\n"
                             "Out key: ticket 300 in a.K4B, no ticket in b.K4B\n"
                          << "";
    QTest::newRow("ticket by ticket") << block(t200 + ticket(250, QStringLiteral("1.00")))
                                      << block(ticket(200, QStringLiteral("6.01")) + t300) << 1
                                      << "Changed: ticket 200\n"
                                         "  - 6.00\n"
                                         "  + 6.01\n"
                                         "Only in a.K4B: ticket 250\n"
                                         "Only in b.K4B: ticket 300\n"
                                      << "";
    // Half an image is refused outright: status 2 says that no comparison was made, and nothing
    // goes to standard output.
    QTest::newRow("damaged side") << both << both.left(4000) << 2 << ""
                                  << "is not a ticket block file";
    QString flipped = both;
    // Changes the last digit of the check word: a 0 becomes 1 and anything else becomes 0, so it
    // differs whatever the CRC was. The data area stays as it is.
    flipped[BlockWire::ImageLength - 1] = flipped[BlockWire::ImageLength - 1] == u'0' ? u'1' : u'0';
    // A damaged side's difference may lie anywhere: the blocks are not the same.
    QTest::newRow("check word wrong")
        << both << flipped << 1
        << "The blocks hold the same tickets and keys. Their images differ, and b.K4B is damaged: the "
           "difference may lie anywhere.\n"
        << "may be damaged";
}

void DiffVerbTest::pairs()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QDir::setCurrent(m_dir.path());
    file(QStringLiteral("a.K4B"), a);
    file(QStringLiteral("b.K4B"), b);
    const Run run = cli(QStringList{QStringLiteral("diff")} + codes() +
                        QStringList{QStringLiteral("a.K4B"), QStringLiteral("b.K4B")});
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
    // A row that names no error demands a silent run; for the others a part of the message is
    // enough.
    QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.contains(err), qPrintable(run.err));
    // The other way round, the sides change places and the verdict stays.
    const Run back = cli(QStringList{QStringLiteral("diff")} + codes() +
                         QStringList{QStringLiteral("b.K4B"), QStringLiteral("a.K4B")});
    // Only the status can be compared here, since the names and the - and + lines change places.
    QCOMPARE(back.status, status);
}

void DiffVerbTest::colourOnRequest()
{
    QDir::setCurrent(m_dir.path());
    file(QStringLiteral("a.K4B"), block(ticket(200, QStringLiteral("6.00"))));
    file(QStringLiteral("b.K4B"), block(ticket(200, QStringLiteral("6.00"), 8)));
    // In a pipe, plain text (above); asked for colour, the editor's colours, as `show` gives them.
    const Run run = cli(QStringList{QStringLiteral("diff"), QStringLiteral("--color=always")} + codes() +
                        QStringList{QStringLiteral("a.K4B"), QStringLiteral("b.K4B")});
    QCOMPARE(run.status, 1);
    // The sign is in the default colour (39), the code in red and its comment in green.
    QVERIFY2(run.out.contains(
                 QStringLiteral("\x1b[39m  - \x1b[38;2;255;0;0mC007\x1b[38;2;0;160;0m CUT THE PAPER")),
             qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("\x1b[38;2;255;0;0mC008")));
    // An unknown value for --color is a usage error, so the run ends with 2 although both files
    // exist and differ.
    const Run never = cli(QStringList{QStringLiteral("diff"), QStringLiteral("--color=sometimes"),
                                      QStringLiteral("a.K4B"), QStringLiteral("b.K4B")});
    QCOMPARE(never.status, 2);
}

void DiffVerbTest::standardInput()
{
    QDir::setCurrent(m_dir.path());
    const QString a = block(ticket(200, QStringLiteral("6.00")));
    file(QStringLiteral("a.K4B"), a);
    // The side read from "-" is called "standard input" in the report, where a file would give its
    // name.
    const Run run = cli({QStringLiteral("diff"), QStringLiteral("a.K4B"), QStringLiteral("-")},
                        block(ticket(201, QStringLiteral("6.00"))).toLatin1() + "\r\n");
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QStringLiteral("Only in a.K4B: ticket 200\nOnly in standard input: ticket 201\n"));
    const Run equal =
        cli({QStringLiteral("diff"), QStringLiteral("-"), QStringLiteral("a.K4B")}, a.toLatin1() + "\r\n");
    QCOMPARE(equal.status, 0);
    const Run garbage =
        cli({QStringLiteral("diff"), QStringLiteral("-"), QStringLiteral("a.K4B")}, "hello\n");
    QCOMPARE(garbage.status, 2);
    QVERIFY2(garbage.err.contains(QStringLiteral("standard input is not a ticket block file")),
             qPrintable(garbage.err));
    // Three wrong sets of sides: standard input cannot serve for both, one file alone has nothing
    // to be compared with, and two files leave no room for a printer.
    QCOMPARE(cli({QStringLiteral("diff"), QStringLiteral("-"), QStringLiteral("-")}).status, 2);
    QCOMPARE(cli({QStringLiteral("diff"), QStringLiteral("a.K4B")}).status, 2);
    QCOMPARE(cli({QStringLiteral("diff"), QStringLiteral("a.K4B"), QStringLiteral("a.K4B"),
                  QStringLiteral("--device"), QStringLiteral("/dev/null")})
                 .status,
             2);
}

void DiffVerbTest::againstThePrinter_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    const QString meant = block(ticket(200, QStringLiteral("6.00")), {0, 200, 0, 0});
    QTest::newRow("as meant") << meant << 0 << "The blocks hold the same tickets and keys.\n";
    // The file is the first side and the printer the second, so the - line has the price that was
    // meant and the + line what the printer holds. The old block has no keys, hence the line for
    // the Start key.
    QTest::newRow("old block") << block(ticket(200, QStringLiteral("5.00"))) << 1
                               << "Changed: ticket 200\n  - 6.00\n  + 5.00\n"
                                  "Start key: ticket 200 in meant.K4B, no ticket in the K4750\n";
}

void DiffVerbTest::againstThePrinter()
{
    QFETCH(QString, printer);
    QFETCH(int, status);
    QFETCH(QString, out);
    QDir::setCurrent(m_dir.path());
    // This has to stay the same block as "meant" in the data function, or the row "as meant" would
    // report a difference.
    file(QStringLiteral("meant.K4B"), block(ticket(200, QStringLiteral("6.00")), {0, 200, 0, 0}));
    Simulator sim;
    // The simulator plays the printer and sends the row's block. It must be started first, because
    // the device name passed to the program below comes from it.
    QVERIFY(sim.start({QStringLiteral("--transmit"), file(QStringLiteral("printer.K4B"), printer)}));
    const Run run = cli(QStringList{QStringLiteral("diff")} + codes() +
                        QStringList{QStringLiteral("meant.K4B"), QStringLiteral("--device"), sim.device,
                                    QStringLiteral("--settings"), Fast, QStringLiteral("--timeout"),
                                    QStringLiteral("15")});
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
    // The program cannot fetch the block by itself: it asks for the transmission to be started at
    // the printer. The request goes to standard error, so standard output holds the comparison
    // alone.
    QVERIFY(run.err.contains(QStringLiteral("start TICKET BUFFER TRANSMISSION")));
    // The simulator should end by itself after the transmission; one still running after ten
    // seconds fails the test.
    QVERIFY(sim.process.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(DiffVerbTest)
#include "tst_DiffVerb.moc"

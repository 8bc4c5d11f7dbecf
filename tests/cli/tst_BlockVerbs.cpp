/*
 * Runs quillet-cli as a separate process on ticket block files and checks its exit status, both
 * output streams and the bytes left on disk. The table-driven tests come in pairs: a slot ending
 * in _data lays out the rows, and its partner prepares a block file, puts its path behind the
 * verb, runs the program and compares. The files live in one temporary folder that the tests
 * share, so a file name used twice has to be written afresh before it is used again. Expected
 * results come from stored fixtures and from images that blockOf and ticketHex build out of
 * tickets and four key words.
 */
#include "BlockTestSupport.h"
#include "FaultyWorld.h"
#include "ProgramRun.h"
#include "TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built quillet-cli on copies of the fixtures.
class BlockVerbsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order of declaration and calls the slot of the same
    // name with _data first, to fill the table. The two are tied by name alone, so renaming one
    // means renaming the other. Helpers belong under the plain private section, where they are not
    // taken for tests.
    void putKeyDeleteMakeTheWindowsImage();
    void refusals_data();
    void refusals();
    void verify_data();
    void verify();
    void putWarnsOfAnotherPalette();
    void verbsFollowTheImage_data();
    void verbsFollowTheImage();
    void damagedBlocksChangeOnlyWithRepair_data();
    void damagedBlocksChangeOnlyWithRepair();
    void summaryThatCannotBeWrittenIsAWarning_data();
    void summaryThatCannotBeWrittenIsAWarning();

private:
    // cli() fills the members by position, and out and err have the same type: a changed order
    // would still compile and swap the two streams.
    struct Run {
        int status = -1;
        QString out;
        QString err;
    };
    Run cli(const QStringList& args, const QString& outputFile = QString());
    QString copyOf(const char* fixture);
    // Removed with its contents when the test object goes. cli() sets no working folder, so the
    // tests pass full paths into this one.
    QTemporaryDir m_dir;
};

namespace {
// BLOCK_FIXTURES is a string literal from the build, which the compiler joins to the slash. The
// fixtures are read and never changed; a verb that writes gets a copy.
QString fixture(const char* name)
{
    return QStringLiteral(BLOCK_FIXTURES "/") + QLatin1String(name);
}

} // namespace

BlockVerbsTest::Run BlockVerbsTest::cli(const QStringList& args, const QString& outputFile)
{
    ProgramRunOptions options;
    options.outputFile = outputFile;
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    return {ran.status, ran.outText(), ran.errText()};
}

// The same name gives the same path each time, so rows that ask for the same fixture share one
// file. Removing the old file first keeps an earlier test's changes out of the copy. The parameter
// cannot be called fixture here, as that would hide the function the body calls.
QString BlockVerbsTest::copyOf(const char* name)
{
    const QString path = m_dir.filePath(QLatin1String(name));
    QFile::remove(path);
    WriteFile(path, FileBytes(fixture(name)));
    return path;
}

// The steps build on one another. new.K4B does not exist at first, so the first put has to create
// the block, and each later command works on what the one before it left.
void BlockVerbsTest::putKeyDeleteMakeTheWindowsImage()
{
    const QString block = m_dir.filePath("new.K4B");
    const QString ticket = fixture("letter-A.K4T");
    Run run = cli({"put", block, "200", ticket});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QStringLiteral("Stored ticket 200.\n"));
    QCOMPARE(cli({"key", block, "start", "200"}).status, 0);
    // Ticket 200 holding "A" on the Start key: the one-ticket block, byte for byte.
    QCOMPARE(FileBytes(block), FileBytes(fixture("one-ticket.K4B")));
    QCOMPARE(cli({"list", block}).out, QStringLiteral("200 S\n"));

    // The content is the same as before, yet storing it counts as a replacement and takes the
    // ticket off its key: the list loses the S.
    run = cli({"put", block, "200", ticket});
    QCOMPARE(run.out, QStringLiteral("Replaced ticket 200.\nTicket 200 is no longer on the Start key.\n"));
    QCOMPARE(cli({"list", block}).out, QStringLiteral("200\n"));
    QCOMPARE(cli({"put", block, "300", ticket}).status, 0);
    // Key names are taken in either case, so Print sets and print clears the same key. Number 0
    // means no ticket, and 300 is on no key when it is deleted.
    QCOMPARE(cli({"key", block, "Print", "300"}).status, 0);
    QCOMPARE(cli({"key", block, "print", "0"}).status, 0);
    QCOMPARE(cli({"delete", block, "300"}).status, 0);
    QCOMPARE(cli({"list", block}).out, QStringLiteral("200\n"));
    QCOMPARE(cli({"verify", block}).out, QStringLiteral("ok\n"));
}

// Qt builds the whole table before the first row runs, so copyOf writes one-ticket.K4B over and
// over and the rows then share that one file. This works because a refusal must leave the block
// unchanged, which refusals() checks. Status 2 is for words that are wrong on the command line
// itself, status 1 for a failure that depends on the files.
void BlockVerbsTest::refusals_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QStringList>("args"); // after the block file
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString letter = fixture("letter-A.K4T");
    QTest::newRow("number too low") << copyOf("one-ticket.K4B") << QStringList{"put", "199", letter} << 2
                                    << "the ticket number must be 200 to 999";
    QTest::newRow("number not a number") << copyOf("one-ticket.K4B") << QStringList{"put", "2x0", letter} << 2
                                         << "the ticket number must be 200 to 999";
    QString big = m_dir.filePath("big.K4T");
    WriteFile(big, "{\\rtf1\\ansi " + QByteArray(2000, 'A') + "}");
    QTest::newRow("too big") << copyOf("one-ticket.K4B") << QStringList{"put", "300", big} << 1 << "too big";
    // The token's number, 12999, is far above 2047, the highest code (7FF in hexadecimal). The
    // message repeats the whole token, so the user can find it in the ticket.
    const QString longToken = m_dir.filePath("long-token.K4T");
    WriteFile(longToken, "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue255;}\\cf1 A12999}");
    QTest::newRow("ASCII token longer than a code")
        << copyOf("one-ticket.K4B") << QStringList{"put", "300", longToken} << 1
        << "The ASCII code A12999 is too large: character codes go up to 2047.";
    // The file begins with the colon as it should and fails on its length: the message counts the
    // 4 digits that follow.
    const QString shortBlock = m_dir.filePath("short.K4B");
    WriteFile(shortBlock, ":8000\r\n");
    QTest::newRow("malformed block") << shortBlock << QStringList{"put", "300", letter} << 1
                                     << "short.K4B is not a ticket block file: it holds 4 hexadecimal digits";
    QTest::newRow("missing ticket file")
        << copyOf("one-ticket.K4B") << QStringList{"put", "300", m_dir.filePath("none.K4T")} << 1
        << "none.K4T";
    QTest::newRow("delete a missing ticket")
        << copyOf("one-ticket.K4B") << QStringList{"delete", "300"} << 1 << "holds no ticket 300";
    QTest::newRow("key for a missing ticket")
        << copyOf("one-ticket.K4B") << QStringList{"key", "in", "300"} << 1 << "holds no ticket 300";
    QTest::newRow("unknown key") << copyOf("one-ticket.K4B") << QStringList{"key", "enter", "200"} << 2
                                 << "not a key";
}

void BlockVerbsTest::refusals()
{
    QFETCH(QString, block);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QByteArray before = FileBytes(block);
    // Index 1 is the place just behind the verb: put, 199, T becomes put, BLOCK, 199, T.
    args.insert(1, block);
    const Run run = cli(args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Comparing bytes also catches a change that list would not show.
    QCOMPARE(FileBytes(block), before);
}

void BlockVerbsTest::verify_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    const QByteArray good = FileBytes(fixture("one-ticket.K4B"));
    QTest::newRow("good") << good << 0 << "ok";
    // An image has 8007 characters and ends in its four-digit check word, which therefore begins
    // at offset 8003. The data is untouched and still gives C667, so the message has to name both
    // values.
    QTest::newRow("mismatch") << QByteArray(good).replace(8003, 4, "1234") << 1
                              << "check word mismatch: the file says 1234, the data gives C667";
    // One character is exchanged for another, so the length stays right and the complaint must be
    // about the beginning.
    QTest::newRow("not well-formed") << QByteArray(good).replace(0, 1, "#") << 1
                                     << "verify.K4B is not a ticket block file: it does not begin with \":\"";
    QTest::newRow("empty file") << QByteArray() << 1 << "is empty";
}

void BlockVerbsTest::verify()
{
    QFETCH(QByteArray, content);
    QFETCH(int, status);
    QFETCH(QString, output);
    const QString path = m_dir.filePath("verify.K4B");
    WriteFile(path, content);
    const Run run = cli({"verify", path});
    QCOMPARE(run.status, status);
    // The verdict ok goes to standard output and complaints go to standard error. Joining the two
    // lets one column serve both kinds of row.
    QVERIFY2((run.out + run.err).contains(output), qPrintable(run.out + run.err));
}

// The 9 characters are the four of P012 and the five of " BOLD": the first space after \cf3 only
// ends the control word, the second is text. The two letters of Hi, in the black of \cf1, are not
// counted. The warning does not stop the ticket from being stored.
void BlockVerbsTest::putWarnsOfAnotherPalette()
{
    const QString ticket = m_dir.filePath("palette.K4T");
    WriteFile(ticket,
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Liberation Mono;}}\n"
              "{\\colortbl;\\red0\\green0\\blue0;\\red42\\green96\\blue153;\\red0\\green169\\blue51;}\n"
              "\\pard\\plain \\f0\\fs20{\\cf1 Hi}\n\\par \\pard\\plain \\f0\\fs20{\\cf2 P012}{\\cf3  "
              "BOLD}\n\\par }\n");
    const QString block = copyOf("one-ticket.K4B");
    const Run run = cli({"put", block, "300", ticket});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QStringLiteral("Stored ticket 300.\n"));
    QVERIFY2(run.err.startsWith("quillet-cli: " + ticket + ": warning: 9 characters of this ticket"),
             qPrintable(run.err));
}

// The four numbers given to blockOf and the four key words expected afterwards stand in the order
// Print, Start, In, Out. The expected ones are hexadecimal: 200 is 00C8, 300 is 012C, and 0000 is
// a key without a ticket.
void BlockVerbsTest::verbsFollowTheImage_data()
{
    using namespace blocktest;
    QTest::addColumn<QString>("image");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("listed"); // quillet-cli list afterwards
    QTest::addColumn<QStringList>("keyWords");
    const QString t200 = ticketHex(200, "0041"), t300 = ticketHex(300), t1000 = ticketHex(1000);
    // Ticket 1000 is beyond the numbers put accepts, but one already in the block is kept. The
    // list is in text order, which places 1000 before 200, whatever the order in the image.
    QTest::newRow("put after 1000") << blockOf(t300 + t1000 + t200, {0, 200, 0, 0})
                                    << QStringList{"put", "200", fixture("letter-A.K4T")}
                                    << "Replaced ticket 200.\nTicket 200 is no longer on the Start key.\n"
                                    << "1000\n200\n300\n"
                                    << QStringList{"0000", "0000", "0000", "0000"};
    // Ticket 200 is a start word (0x0800 + 200 = 08C8) and one character, with no end before 300
    // begins. Deleting it must stop there: 300 survives and stays on the In key.
    QTest::newRow("delete an unended ticket")
        << blockOf(WordHex(0x0800 + 200) + "0041" + t300, {0, 0, 300, 0}) << QStringList{"delete", "200"}
        << "Deleted ticket 200.\n"
        << "300 I\n"
        << QStringList{"0000", "0000", "012C", "0000"};
    // Both words name 200, but list shows one key for a ticket, here Print. Clearing Start must
    // leave the Print word at 00C8.
    QTest::newRow("key hidden behind Print")
        << blockOf(t200, {200, 200, 0, 0}) << QStringList{"key", "start", "0"}
        << "Ticket 200 is no longer on the Start key.\n"
        << "200 P\n"
        << QStringList{"00C8", "0000", "0000", "0000"};
    // A key word can name a ticket the block lacks. Clearing it still works, and the message says
    // why the number is not in the list.
    QTest::newRow("key names a missing ticket")
        << blockOf(t200, {0, 0, 0, 555}) << QStringList{"key", "out", "0"}
        << "Ticket 555 is no longer on the Out key (the block holds no ticket 555).\n"
        << "200\n"
        << QStringList{"0000", "0000", "0000", "0000"};
    // Every key word a change clears is said, also a second key of a ticket, which the list
    // does not show: it used to go without a word.
    QTest::newRow("put replaces a ticket on two keys")
        << blockOf(t200 + t300, {200, 0, 200, 300}) << QStringList{"put", "200", fixture("letter-A.K4T")}
        << "Replaced ticket 200.\nTicket 200 is no longer on the Print and In keys.\n"
        << "200\n300 O\n"
        << QStringList{"0000", "0000", "0000", "012C"};
    QTest::newRow("delete a ticket on a key")
        << blockOf(t200 + t300, {0, 200, 0, 0}) << QStringList{"delete", "200"}
        << "Deleted ticket 200.\nTicket 200 is no longer on the Start key.\n"
        << "300\n"
        << QStringList{"0000", "0000", "0000", "0000"};
    // Start holds one number, so 012C overwrites 00C8. The second line of output tells of the
    // ticket that was pushed off.
    QTest::newRow("key takes another ticket's key")
        << blockOf(t200 + t300, {0, 200, 0, 0}) << QStringList{"key", "start", "300"}
        << "Ticket 300 is on the Start key.\nTicket 200 is no longer on the Start key.\n"
        << "200\n300 S\n"
        << QStringList{"0000", "012C", "0000", "0000"};
    // After the key verb a ticket is on one key: 300 leaves Print, In and Out as it goes to Start.
    QTest::newRow("key moves a ticket off its keys")
        << blockOf(t200 + t300, {300, 0, 300, 300}) << QStringList{"key", "start", "300"}
        << "Ticket 300 is on the Start key.\nTicket 300 is no longer on the Print, In and Out keys.\n"
        << "200\n300 S\n"
        << QStringList{"0000", "012C", "0000", "0000"};
    // The ticket is on Print already, yet the command still has work to do: Print keeps 00C8 and
    // the second word is cleared.
    QTest::newRow("key again drops the hidden second key")
        << blockOf(t200, {200, 200, 0, 0}) << QStringList{"key", "print", "200"}
        << "Ticket 200 is on the Print key.\nTicket 200 is no longer on the Start key.\n"
        << "200 P\n"
        << QStringList{"00C8", "0000", "0000", "0000"};
    QTest::newRow("nothing on the key")
        << blockOf(t200, {200, 0, 0, 0}) << QStringList{"key", "in", "0"} << "No ticket is on the In key.\n"
        << "200 P\n"
        << QStringList{"00C8", "0000", "0000", "0000"};
}

void BlockVerbsTest::verbsFollowTheImage()
{
    QFETCH(QString, image);
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(QString, listed);
    QFETCH(QStringList, keyWords);
    const QString path = m_dir.filePath("image.K4B");
    // The built image has no line end, so one is added for the file and trimmed off again below
    // before the saved image is taken apart.
    WriteFile(path, image.toLatin1() + "\r\n");
    args.insert(1, path);
    const Run run = cli(args);
    // Compared ahead of the status, so that a failing run shows its message and not just a number.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, output);
    QCOMPARE(cli({"list", path}).out, listed);
    const QString saved = QString::fromLatin1(FileBytes(path)).trimmed();
    QCOMPARE(blocktest::keyWordsOf(saved), keyWords);
    const QStringList numbers = ScanBlockImage(saved).numbers;
    QCOMPARE(numbers.count(), QSet<QString>(numbers.begin(), numbers.end()).size()); // no number twice
}

// A change seals the block afresh: done to a damaged block without a word, nothing showed
// afterwards that its data had been damaged. Each changing verb refuses it with the read verbs'
// warning unless --repair is given.
void BlockVerbsTest::damagedBlocksChangeOnlyWithRepair_data()
{
    using namespace blocktest;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("warning"); // after "quillet-cli: warning: BLOCK"
    // Two kinds of damage come from one sound block. The first keeps the 8007 characters but has
    // wrong digits in the check word; the second has a sound image and one character more, 8008.
    // The line end added later is not part of that count.
    const QByteArray sealed = blockOf(ticketHex(200, "0041"), {0, 200, 0, 0}).toLatin1();
    const QByteArray mismatch = QByteArray(sealed).replace(8003, 4, "1234");
    const QByteArray tooLong = sealed + "0";
    const QString mismatchWarning =
        ": check word mismatch: the file says 1234, the data gives C667; the block may be damaged";
    const QString tooLongWarning = " is damaged: the image has 8008 characters instead of 8007";
    // A new ticket, a replacement, a deletion, a key set and a key cleared: with two kinds of
    // damage, ten rows.
    const QList<QStringList> verbs{{"put", "300", fixture("letter-A.K4T")},
                                   {"put", "200", fixture("letter-A.K4T")},
                                   {"delete", "200"},
                                   {"key", "in", "200"},
                                   {"key", "start", "0"}};
    for (const QStringList& verb : verbs) {
        QTest::addRow("check word, %s", qPrintable(verb.join(' '))) << mismatch << verb << mismatchWarning;
        QTest::addRow("a character too long, %s", qPrintable(verb.join(' ')))
            << tooLong << verb << tooLongWarning;
    }
}

void BlockVerbsTest::damagedBlocksChangeOnlyWithRepair()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, args);
    QFETCH(QString, warning);
    const QString path = m_dir.filePath("damaged.K4B");
    WriteFile(path, file + "\r\n");
    const QString warned = "quillet-cli: warning: " + path + warning + "\n";

    QStringList refused = args;
    refused.insert(1, path);
    const Run run = cli(refused);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err,
             warned + "quillet-cli: " + path +
                 " is left as it is: a change would give the damaged block a new check word; --repair "
                 "changes it all the same\n");
    // The second run needs this too: it starts from the same damage and must give the same
    // warning.
    QCOMPARE(FileBytes(path), file + "\r\n");

    QStringList repaired = refused;
    // Inserting at index 1 again pushes the path back by one, which gives put --repair PATH 300 T.
    repaired.insert(1, "--repair");
    const Run again = cli(repaired);
    QCOMPARE(again.status, 0);
    QCOMPARE(again.err, warned);
    QVERIFY(!again.out.isEmpty());
    QCOMPARE(cli({"verify", path}).out, QStringLiteral("ok\n"));
}

// Standard output is a full device (a /dev/full of the test's own: character device 1, 7): the
// block was stored, yet put said so with exit status 1. The status is the change's; the lost
// summary is a warning.
void BlockVerbsTest::summaryThatCannotBeWrittenIsAWarning_data()
{
    using namespace blocktest;
    // Each row starts from ticket 200 on the Start key. With the summary lost, the list afterwards
    // is what proves the change: replacing 200, for instance, leaves 200 without its S.
    QTest::addColumn<QStringList>("args"); // after the block file
    QTest::addColumn<QString>("listed");   // quillet-cli list afterwards
    const QString letter = fixture("letter-A.K4T");
    QTest::newRow("put") << QStringList{"put", "300", letter} << "200 S\n300\n";
    QTest::newRow("put over a ticket on a key") << QStringList{"put", "200", letter} << "200\n";
    QTest::newRow("delete") << QStringList{"delete", "200"} << "";
    QTest::newRow("key") << QStringList{"key", "print", "200"} << "200 P\n";
    QTest::newRow("key 0") << QStringList{"key", "start", "0"} << "200\n";
}

void BlockVerbsTest::summaryThatCannotBeWrittenIsAWarning()
{
    QFETCH(QStringList, args);
    QFETCH(QString, listed);
    const QString full = m_dir.filePath("full");
    if (!faulty::MakeFullDevice(full))
        QSKIP("making a device node needs root");
    const QString block = copyOf("one-ticket.K4B");
    args.insert(1, block);
    // Only this run writes to the full device. The list and verify runs below are captured as
    // usual, so their output can be compared.
    const Run run = cli(args, full);
    QCOMPARE(run.err, "quillet-cli: warning: Cannot write standard output: No space left on device; " +
                          block + " is saved all the same\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(cli({"list", block}).out, listed);
    QCOMPARE(cli({"verify", block}).out, QStringLiteral("ok\n"));
}

// Runs without a display, on a QCoreApplication. The moc file has to follow because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BlockVerbsTest)
#include "tst_BlockVerbs.moc"

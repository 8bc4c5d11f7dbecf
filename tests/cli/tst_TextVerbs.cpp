/*
 * Drives the command-line program through cli() on a block file in a temporary folder, then
 * compares its exit status, its messages and the bytes left on disk with values set up here.
 * Expected blocks are built from the bottom up: words() turns text into hexadecimal code words,
 * ticket helpers frame them, blocktest::blockOf() makes the image and fileOf() the file. Data
 * functions supply the rows, and the functions of the same name run them. The tests share one
 * folder, so blockFile() has to set up the block before each run.
 */
#include "BlockTestSupport.h"
#include "ProgramRun.h"
#include "TestFiles.h"

#include "codec/Cp1252.h"

#include <QTemporaryDir>
#include <QtTest>

// replace and merge through the built quillet-cli, on block files written by the test and
// tables as spreadsheets save them; the saved block is compared byte for byte with the block
// built here from the code words the printed text must become.
class TextVerbsTest : public QObject {
    Q_OBJECT
private slots:
    void mergeTablesAsSpreadsheetsSaveThem_data();
    void mergeTablesAsSpreadsheetsSaveThem();
    void mergeReplacesTicketsAsPutDoes();
    void mergeRefusals_data();
    void mergeRefusals();
    void mergeWarnsOfAnUnusedColumnAndDryRunChangesNothing();
    void replace_data();
    void replace();

private:
    struct Run {
        // Stays -1 until cli() fills it, a value that no row expects.
        int status = -1;
        QString out;
        QString err;
    };
    Run cli(const QStringList& args);
    QString blockFile(const QString& name, const QString& image);
    // Shared by the tests and deleted with the test object, so files of earlier rows are still
    // there for later ones.
    QTemporaryDir m_dir;
};

namespace {
// TEXT_FIXTURES has to be a string literal set by the build, as it is joined with the slash at
// compile time.
QString fixture(const char* name)
{
    return QStringLiteral(TEXT_FIXTURES "/") + QLatin1String(name);
}

// The character words of printed text: a line end is CR LF.
QString words(const QString& text)
{
    // A character becomes four digits and a line end eight: "A¬" gives 0041000D000A. The text must
    // stay within Windows-1252, since the optional from fromUnicode() is read without a check.
    QString hex;
    for (const QChar c : text)
        hex += c == u'\n' ? QStringLiteral("000D000A") : WordHex(*Cp1252::fromUnicode(c));
    return hex;
}

// A ticket of the price template: "{site}¬", "{price} EUR", C007.
QString priceTicket(int number, const QString& site, const QString& price)
{
    // 2007 is the word of C007, appended as digits because words() handles printed text alone. For
    // site "A" and price "1" that makes A, CR LF, "1 EUR" and the code: 1 + 2 + 5 + 1 = 9 words,
    // or 36 digits, before ticketHex() adds its own.
    return blocktest::ticketHex(number, words(site + u'\n' + price + QStringLiteral(" EUR")) + "2007");
}

// The image is plain ASCII, so Latin-1 gives one byte a digit. The closing CR LF belongs to the
// file and not to the image.
QByteArray fileOf(const QString& image)
{
    return image.toLatin1() + "\r\n";
}

// Two tickets to replace in: 200 "Adult 5.50¬Car park" C007, 201 "Child 5.50" ESC "5.50".
QString priceBlock()
{
    // Ticket 201 comes first because a block holds its newest ticket first. The ESC word splits
    // its text in two, so a search has to find 5.50 on either side and must not join the two
    // prices.
    return blocktest::blockOf(blocktest::ticketHex(201, words("Child 5.50") + "001B" + words("5.50")) +
                                  blocktest::ticketHex(200, words("Adult 5.50\nCar park") + "2007"),
                              {200, 0, 0, 201});
}
} // namespace

TextVerbsTest::Run TextVerbsTest::cli(const QStringList& args)
{
    ProgramRunOptions options;
    // The code descriptions of the source tree: C007's comment is one replace must never touch.
    options.folder = m_dir.path();
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    return {ran.status, ran.outText(), ran.errText()};
}

// An empty image means that no block is to exist: a file left by an earlier row is removed and not
// written again. The path is returned all the same, which lets merge be given the name of a block
// it has to create.
QString TextVerbsTest::blockFile(const QString& name, const QString& image)
{
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    if (!image.isEmpty())
        WriteFile(path, fileOf(image));
    return path;
}

// The tables differ in separator, encoding, line ends and quoting, and each yields tickets 250 and
// 251. The template is the same for the three rows, so the differing keys have to come from the
// tables.
void TextVerbsTest::mergeTablesAsSpreadsheetsSaveThem_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("tickets"); // newest first, as the block holds them
    QTest::addColumn<QList<int>>("keys");
    QTest::newRow("Excel, ';', Windows-1252, CR LF")
        << fixture("excel-semicolon.csv")
        << priceTicket(251, "Gare Süd", "4,20") + priceTicket(250, "Café Nord", "5,50")
        << QList<int>{250, 0, 0, 0};
    QTest::newRow("Excel CSV UTF-8: byte-order mark, quoted commas, blank rows")
        << fixture("excel-utf8-bom.csv")
        << priceTicket(251, "Gare Süd", "4,20") + priceTicket(250, "Café Nord", "5,50")
        << QList<int>{0, 250, 0, 0};
    // The line end inside the quoted field becomes CR LF in the ticket although the file itself
    // uses LF. A zero in the key list means that no ticket is on that key.
    QTest::newRow("LibreOffice: LF, doubled quotes, a quoted line end")
        << fixture("libreoffice.csv")
        << priceTicket(251, "Two\nlines", "4.20") + priceTicket(250, "Car park, \"North\"", "5.50")
        << QList<int>{0, 0, 0, 0};
}

void TextVerbsTest::mergeTablesAsSpreadsheetsSaveThem()
{
    QFETCH(QString, table);
    QFETCH(QString, tickets);
    QFETCH(QList<int>, keys);
    // Without a block beforehand, merge has to create it, and both tickets count as stored, not
    // replaced.
    const QString block = blockFile("new.K4B", {});
    const Run run = cli({"merge", block, fixture("price-template.K4T"), table});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // An unused column would show here as a warning while the status stays 0, so the status alone
    // is not enough.
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY2(run.out.contains("Stored ticket 250") && run.out.contains("Put 2 tickets from"),
             qPrintable(run.out));
    // The entries are passed one by one because blockOf() takes the four key tickets as a braced
    // group and not as a QList.
    QCOMPARE(FileBytes(block), fileOf(blocktest::blockOf(tickets, {keys[0], keys[1], keys[2], keys[3]})));
}

void TextVerbsTest::mergeReplacesTicketsAsPutDoes()
{
    // 250 is replaced and leaves the Out key; 300 stays; the table's last row ends up first.
    const QString old250 = blocktest::ticketHex(250, words("old"));
    const QString t300 = blocktest::ticketHex(300, words("keep"));
    // The Out key is the fourth entry: 250 stands there before the run and 0 after it, while 300
    // keeps the first key.
    const QString block = blockFile("old.K4B", blocktest::blockOf(old250 + t300, {300, 0, 0, 250}));
    const Run run = cli({"merge", block, fixture("price-template.K4T"), fixture("libreoffice.csv")});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Old lines are marked - and new ones +. The first new line is enough here, since the byte
    // comparison below settles the rest.
    QVERIFY2(run.out.contains("Replaced ticket 250.\n  - old\n  + Car park, \"North\"\n"),
             qPrintable(run.out));
    QVERIFY2(run.out.contains("Ticket 250 is no longer on the Out key."), qPrintable(run.out));
    QCOMPARE(FileBytes(block),
             fileOf(blocktest::blockOf(priceTicket(251, "Two\nlines", "4.20") +
                                           priceTicket(250, "Car park, \"North\"", "5.50") + t300,
                                       {300, 0, 0, 0})));
}

void TextVerbsTest::mergeRefusals_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("block"); // the image before; empty for no file
    QTest::addColumn<QString>("message");
    // A small block with room to spare, so the rows that pass it as it stands are refused for
    // their table alone.
    const QString one = blocktest::blockOf(blocktest::ticketHex(300, words("keep")));
    QTest::newRow("a field the table lacks") << QByteArray("number,price\n250,1\n") << one
                                             << "the template's field {site} is no column of the table";
    QTest::newRow("no number column") << QByteArray("site,price\nA,1\n") << one << "no column \"number\"";
    QTest::newRow("number outside 200-999") << QByteArray("number,site,price\n250,A,1\n1000,B,2\n") << one
                                            << "line 3: \"1000\" is no ticket number from 200 to 999";
    QTest::newRow("number twice") << QByteArray("number,site,price\r\n250,A,1\r\n250,B,2\r\n") << one
                                  << "line 3: ticket 250 is on line 2 already";
    QTest::newRow("too many fields, after a quoted line end")
        << QByteArray("number,site,price\n250,\"A\nB\",1\n251,C,2,3\n") << one
        << "line 4: 4 fields, but the first row names 3 columns";
    QTest::newRow("too few fields") << QByteArray("number;site;price\n250;A\n") << one
                                    << "line 2: 2 fields, but the first row names 3 columns";
    QTest::newRow("a quote never closed")
        << QByteArray("number,site,price\n250,\"A,1\n") << one << "line 2: a quoted field is not closed";
    // CE A9 is Ω in UTF-8. The second escape ends there because m is no hexadecimal digit.
    QTest::newRow("a value the code page lacks")
        << QByteArray("number,site,price\n250,\xCE\xA9mega,1\n") << one
        << "line 2, column \"site\": the value holds 'Ω', which the printer's code page cannot carry";
    QTest::newRow("an unknown key") << QByteArray("number,site,price,key\n250,A,1,enter\n") << one
                                    << "line 2: \"enter\" is no key";
    // The keys are written "in" and "IN", so the clash shows only if case is ignored.
    QTest::newRow("two rows on one key") << QByteArray("number,site,price,key\n250,A,1,in\n251,B,2,IN\n")
                                         << one << "line 3: the In key has the ticket of line 2 already";
    // A ticket of 7900 digits leaves 80. The first row needs 13 + 2 + 5 + 1 = 21 words for
    // "Somewhere far", the line end, "1 EUR" and the code, the second 22. With two more words for
    // each ticket that is 47 words, or 188 digits, and 188 - 80 = 108.
    const QString full = blocktest::blockOf(blocktest::ticketOfLength(300, 7900));
    QTest::newRow("no room for every row")
        << QByteArray("number,site,price\n250,Somewhere far,1\n251,Somewhere else,2\n") << full
        << "the block lacks room for the table: its 2 tickets need 188 digits, the block has 80 for them; "
           "108 "
           "digits are missing";
    // One digit is swapped for another valid one, so the image keeps its length and form but no
    // longer fits its check word. The CR LF is chopped off because blockFile() adds its own.
    QByteArray damaged = fileOf(one);
    damaged[8003] = damaged[8003] == '0' ? '1' : '0';
    QTest::newRow("a damaged block") << QByteArray("number,site,price\n250,A,1\n")
                                     << QString::fromLatin1(damaged.chopped(2))
                                     << "a change would give the damaged block a new check word";
}

void TextVerbsTest::mergeRefusals()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, block);
    QFETCH(QString, message);
    const QString path = blockFile("refused.K4B", block);
    const QString tablePath = m_dir.filePath("table.csv");
    WriteFile(tablePath, table);
    const QByteArray before = FileBytes(path);
    const Run run = cli({"merge", path, fixture("price-template.K4T"), tablePath});
    // A refused merge ends with 1, whether the table, the template's fields or the block is the
    // cause.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(run.err.contains("is left as it is"), qPrintable(run.err));
    QCOMPARE(FileBytes(path), before);
}

void TextVerbsTest::mergeWarnsOfAnUnusedColumnAndDryRunChangesNothing()
{
    const QString tablePath = m_dir.filePath("notes.csv");
    WriteFile(tablePath, "number,site,price,note\n250,A,1,for the office\n");
    const QString block = blockFile("dry.K4B", blocktest::blockOf(blocktest::ticketHex(300, words("keep"))));
    const QByteArray before = FileBytes(block);
    // The dry run has to come first: after the real run ticket 250 would be in the block, and the
    // report would say replaced instead of stored.
    Run run = cli({"merge", "--dry-run", block, fixture("price-template.K4T"), tablePath});
    QCOMPARE(run.status, 0);
    // The unused column is reported but does not stop the merge, so the status stays 0.
    QVERIFY2(
        run.err.contains("warning: " + tablePath + ": the column \"note\" is used nowhere in the template"),
        qPrintable(run.err));
    QVERIFY2(run.out.contains("Stored ticket 250.\n  + A\n  + 1 EUR\n  + C007\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains("is left as it is (--dry-run)"), qPrintable(run.out));
    QCOMPARE(FileBytes(block), before);
    // The same command without the option does write, which shows that it was --dry-run, and not
    // the table, that kept the file unchanged.
    run = cli({"merge", block, fixture("price-template.K4T"), tablePath});
    QCOMPARE(run.status, 0);
    QCOMPARE(FileBytes(block), fileOf(blocktest::blockOf(priceTicket(250, "A", "1") +
                                                         blocktest::ticketHex(300, words("keep")))));
}

// Status 0 means that text was replaced or would be, 1 that nothing matched and 2 that the request
// was refused. With 1 and 2 the file must stay as it was, so those rows leave the last column
// empty, as the --dry-run row does.
void TextVerbsTest::replace_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QStringList>("args"); // after the block file
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // part of standard output, or of standard error with status 2
    QTest::addColumn<QString>("after");  // the block saved; empty when the file stays as it was

    const QString block = priceBlock();
    // Both tickets are on a key, so a replacement that lost or moved a key would change the saved
    // bytes.
    const KeyTicketArray keys{200, 0, 0, 201};
    const QString sixEuros =
        blocktest::blockOf(blocktest::ticketHex(201, words("Child 6.00") + "001B" + words("6.00")) +
                               blocktest::ticketHex(200, words("Adult 6.00\nCar park") + "2007"),
                           keys);
    // Ticket 201 counts twice, once on either side of its ESC, and 200 once, which makes 3 in 2
    // tickets. The report prints changed lines alone: "Car park" and C007 of ticket 200 do not
    // appear. The blank after A27 belongs to the token and is no text of the ticket.
    QTest::newRow("every ticket, every place, the keys kept")
        << block << QStringList{"5.50", "6.00"} << 0
        << "Ticket 201: replaced 2 times.\n  - Child 5.50A27 5.50\n  + Child 6.00A27 6.00\n"
           "Ticket 200: replaced once.\n  - Adult 5.50\n  + Adult 6.00\nReplaced 3 times in 2 tickets.\n"
        << sixEuros;
    QTest::newRow("only --ticket 200")
        << block << QStringList{"--ticket", "200", "5.50", "6.00"} << 0 << "Replaced once in 1 ticket."
        << blocktest::blockOf(blocktest::ticketHex(201, words("Child 5.50") + "001B" + words("5.50")) +
                                  blocktest::ticketHex(200, words("Adult 6.00\nCar park") + "2007"),
                              keys);
    const QString senior =
        blocktest::blockOf(blocktest::ticketHex(201, words("Child 5.50") + "001B" + words("5.50")) +
                               blocktest::ticketHex(200, words("Senior 5.50\nCar park") + "2007"),
                           keys);
    // The new text goes in as typed, whatever the case of the text it replaces.
    QTest::newRow("case ignored unless asked")
        << block << QStringList{"ADULT", "Senior"} << 0 << "" << senior;
    QTest::newRow("--match-case") << block << QStringList{"--match-case", "adult", "Senior"} << 1
                                  << "No ticket holds \"adult\"" << QString();
    // The ¬ has to match the two words CR LF. The replacement holds a typed blank and a ÷, and
    // both must become the same blank word.
    QTest::newRow("a line end as ¬, a blank as a blank")
        << block << QStringList{"5.50¬Car park", "5.50 at÷Car park"} << 0 << "Replaced once in 1 ticket."
        << blocktest::blockOf(blocktest::ticketHex(201, words("Child 5.50") + "001B" + words("5.50")) +
                                  blocktest::ticketHex(200, words("Adult 5.50 at Car park") + "2007"),
                              keys);
    // One typed character stands for two words in the block, and both must go; a CR or LF left
    // behind would show in the bytes.
    QTest::newRow("a line end as a line break, replaced by none")
        << block << QStringList{"\n", ""} << 0 << "Replaced once in 1 ticket."
        << blocktest::blockOf(blocktest::ticketHex(201, words("Child 5.50") + "001B" + words("5.50")) +
                                  blocktest::ticketHex(200, words("Adult 5.50Car park") + "2007"),
                              keys);
    QTest::newRow("a code token is never matched")
        << block << QStringList{"C007", "x"} << 1 << "No ticket holds" << QString();
    // The ESC word is displayed as A27 but is no text, so these characters match nothing.
    QTest::newRow("an ASCII token is never matched")
        << block << QStringList{"A27", "x"} << 1 << "" << QString();
    // Leaving out the token would join the prices of ticket 201 to 5.505.50; the search must not
    // bridge that gap.
    QTest::newRow("no match across a token") << block << QStringList{"5.505.50", "x"} << 1 << "" << QString();
    QTest::newRow("a code comment is never matched")
        << block << QStringList{"CUT", "x"} << 1 << "" << QString();
    // € is in Windows-1252 and ≈ is not, so the message has to name the second of the two.
    QTest::newRow("a replacement the code page lacks")
        << block << QStringList{"5.50", "5.50 €≈"} << 2
        << "the replacement holds '≈', which the printer's code "
           "page cannot carry"
        << QString();
    // Five characters give way to seven, so ticket 201 grows by two words and ticket 200 behind it
    // moves; the expected block checks that 200 arrives unchanged.
    QTest::newRow("a replacement in Windows-1252")
        << block << QStringList{"--ticket", "201", "Child", "Enfant€"} << 0 << ""
        << blocktest::blockOf(blocktest::ticketHex(201, words("Enfant€ 5.50") + "001B" + words("5.50")) +
                                  blocktest::ticketHex(200, words("Adult 5.50\nCar park") + "2007"),
                              keys);
    // The printer prints "é" as it prints "e", though the editor shows it as its code A233.
    QTest::newRow("Windows-1252 text is text, in either case")
        << blocktest::blockOf(blocktest::ticketHex(202, words("Café Nord 5.50") + "001B"))
        << QStringList{"CAFÉ NORD", "Gare"} << 0 << "Ticket 202: replaced once.\n  - CafA233  Nord 5.50A27 \n"
        << blocktest::blockOf(blocktest::ticketHex(202, words("Gare 5.50") + "001B"));
    QTest::newRow("a control character is never text")
        << block << QStringList{"5.50\t", "x"} << 2
        << "the text to find holds a tab (0x09), which a ticket never "
           "holds as text"
        << QString();
    QTest::newRow("--dry-run") << block << QStringList{"--dry-run", "5.50", "6.00"} << 0
                               << "Would replace 3 times in 2 tickets;" << QString();
    // A --ticket that is absent is a faulty request and gives 2, unlike a text that no ticket
    // holds, which gives 1.
    QTest::newRow("a ticket the block lacks")
        << block << QStringList{"--ticket", "300", "5.50", "6.00"} << 2 << "holds no ticket 300" << QString();
    QTest::newRow("an empty text to find")
        << block << QStringList{"", "x"} << 2 << "the text to find is empty" << QString();
    // 7960 digits are 1990 words. Less two that are not text, 1988 letters hold 497 matches of
    // four, each growing by one word: 497 x 4 = 1988 digits wanted, 20 free, 1968 missing.
    const QString full = blocktest::blockOf(blocktest::ticketOfLength(200, 7960));
    QTest::newRow("no room: nothing changes") << full << QStringList{"AAAA", "AAAAA"} << 2
                                              << "the block lacks room: ticket 200 would grow by 1988 digits "
                                                 "in all, and the block has 20 free; 1968 "
                                                 "digits are missing"
                                              << QString();
    // The altered digit lies outside the tickets and keys: the last row expects --repair to give
    // the same block as the undamaged one does.
    QString damaged = block;
    damaged[8006] = damaged[8006] == u'0' ? u'1' : u'0';
    QTest::newRow("a damaged block") << damaged << QStringList{"5.50", "6.00"} << 2
                                     << "a change would give the damaged block a new check word" << QString();
    QTest::newRow("a damaged block with --repair")
        << damaged << QStringList{"--repair", "5.50", "6.00"} << 0 << "Replaced 3 times" << sixEuros;
}

void TextVerbsTest::replace()
{
    QFETCH(QString, block);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, after);
    const QString path = blockFile("replace.K4B", block);
    const QByteArray before = FileBytes(path);
    // The options of a row follow the block's path, so the verb has to accept them after its first
    // argument.
    const Run run = cli(QStringList{"replace", path} + args);
    QCOMPARE(run.status, status);
    // A text that is not found is an ordinary result and is reported on standard output; a refusal
    // goes to standard error.
    const QString& shown = status == 2 ? run.err : run.out;
    QVERIFY2(shown.contains(output), qPrintable(run.out + run.err));
    QCOMPARE(FileBytes(path), after.isEmpty() ? before : fileOf(after));
}

// The tests need no window, so this main function makes a QCoreApplication and they run without a
// display.
QTEST_GUILESS_MAIN(TextVerbsTest)
#include "tst_TextVerbs.moc"

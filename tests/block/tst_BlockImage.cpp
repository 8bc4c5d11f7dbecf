/*
 * Checks the functions that read and edit a block held as text: a ':', 8000 hex digits of data,
 * '00' and a four-digit check word, 8007 characters in all. The data are words of four digits: the
 * tickets, an end marker, four key words naming the ticket on each key, then zeros. The tests
 * build an image from small pieces of hex, run one function on it and compare the result. Where
 * whole images are compared, a wrong check word fails the test too. A slot ending in _data
 * supplies the rows for the slot named before it.
 */
#include "BlockTestSupport.h"
#include "block/BlockImage.h"

#include <QtTest>
#include <memory>

using namespace blocktest;

class BlockImageTest : public QObject {
    Q_OBJECT
private slots:
    void emptyImage();
    void oneTicketExample();
    void findEndMarker_data();
    void findEndMarker();
    void scanStopsAtFirstEndMarker();
    void scanWithoutEndMarker();
    void rowsAgreeWithTheScans_data();
    void rowsAgreeWithTheScans();
    void removeTicket();
    void removeUnendedTicket_data();
    void removeUnendedTicket();
    void removeTicketLeavesImageAlone_data();
    void removeTicketLeavesImageAlone();
    void writeKeyWords();
    void sealKeepsOnlyTheDataArea();
    void imageProblem_data();
    void imageProblem();
};

namespace {
// The block of the worked example: ticket 200 holding "A", ticket 200 on the Start key.
QString exampleImage()
{
    // The words are 08C8 (0x0800 + 200, the start of ticket 200), 0041, 1000 (the ticket's end),
    // 8000 (the end marker) and the key words 0000 00C8 0000 0000. The colon and these 32 digits
    // make 33 characters, 7968 zeros bring that to 8001, and '00' with the check word C667 to
    // 8007.
    return QStringLiteral(":08C8004110008000000000C800000000") + QString(7968, u'0') +
           QStringLiteral("00C667");
}
} // namespace

void BlockImageTest::emptyImage()
{
    const QString image = EmptyBlockImage();
    QCOMPARE(image.size(), BlockWire::ImageLength);
    // The colon, the marker 8000 and four zero key words take 21 characters, the fill 7980 and the
    // tail 6, together 8007.
    QCOMPARE(image.left(21), QStringLiteral(":80000000000000000000"));
    QCOMPARE(image.mid(21, 7980), QString(7980, u'0'));
    QCOMPARE(image.right(6), QStringLiteral("00D492"));
    QVERIFY(CheckBlockImage(image).matches());
    QCOMPARE(BlockImageProblem(image), QString());
}

void BlockImageTest::oneTicketExample()
{
    // This ties blockOf and ticketHex to a literal, so the other tests can build their expected
    // images with them.
    QCOMPARE(blockOf(ticketHex(200, "0041"), {0, 200, 0, 0}), exampleImage());
    const TicketListing listing = ScanBlockImage(exampleImage());
    QCOMPARE(listing.numbers, QStringList{"200"});
    QVERIFY(listing.hasEndMarker);
    QCOMPARE(listing.keyTickets, (KeyTicketArray{0, 200, 0, 0}));
    const CheckWordReport report = CheckBlockImage(exampleImage());
    QCOMPARE(report.stored, QStringLiteral("C667"));
    QVERIFY(report.matches());
}

void BlockImageTest::findEndMarker_data()
{
    QTest::addColumn<QString>("image");
    // Positions count from 1 with the colon as character 1. The first word is therefore at 2, and
    // 0 is free to mean that there is no marker.
    QTest::addColumn<int>("position");
    QTest::newRow("empty text") << QString() << 0;
    QTest::newRow("first word") << ":8000" << 2;
    QTest::newRow("after a ticket") << ":08C810008000" << 10;
    // A leading 8 is enough, here in 8123; the word need not be 8000.
    QTest::newRow("any word of that kind") << ":08C810008123" << 10;
    QTest::newRow("lower case") << ":08c810008000" << 10;
    // The words are 0080 and 0000. The digits 8000 occur only across their border, so a plain text
    // search would find a marker that is not there.
    QTest::newRow("between word positions only") << ":00800000" << 0;
    QTest::newRow("first of two") << ":800008C88000" << 2;
}

void BlockImageTest::findEndMarker()
{
    QFETCH(QString, image);
    QFETCH(int, position);
    QCOMPARE(FindEndMarker(image), position);
}

void BlockImageTest::scanStopsAtFirstEndMarker()
{
    // A header among the key words or the fill is not a ticket.
    const QString image = SealBlockImage(ticketHex(300) + "8000" + "012C000000000000" + ticketHex(400));
    // 012C is 300, the first key word. Ticket 400 stands behind the key words and is not listed.
    const TicketListing listing = ScanBlockImage(image);
    QCOMPARE(listing.numbers, QStringList{"300"});
    QCOMPARE(listing.keyTickets, (KeyTicketArray{300, 0, 0, 0}));
}

void BlockImageTest::scanWithoutEndMarker()
{
    // The text stops right after the tickets. They are still listed, in image order, but the key
    // words are found by their place after the marker, so without one all four keys read 0.
    const TicketListing listing = ScanBlockImage(u':' + ticketHex(300) + ticketHex(201));
    QCOMPARE(listing.numbers, (QStringList{"300", "201"}));
    QVERIFY(!listing.hasEndMarker);
    QCOMPARE(listing.keyTickets, (KeyTicketArray{0, 0, 0, 0}));
}

void BlockImageTest::rowsAgreeWithTheScans_data()
{
    QTest::addColumn<QString>("image");
    // A start word and one more word, but no end word: 08FA 0041 for ticket 250.
    const QString unended = WordHex(0x0800 + 250) + "0041";
    QTest::newRow("example") << exampleImage();
    QTest::newRow("empty block") << EmptyBlockImage();
    QTest::newRow("three tickets") << blockOf(
        ticketHex(400) + ticketHex(200, "2007") + ticketHex(300, "0042"), {300, 200, 200, 400});
    QTest::newRow("same number twice") << blockOf(ticketHex(200, "0041") + ticketHex(200, "0042"));
    QTest::newRow("unended before a ticket") << blockOf(unended + ticketHex(300, "0042"));
    QTest::newRow("unended before the marker") << blockOf(ticketHex(300) + unended);
    QTest::newRow("stray end words") << blockOf("1000" + ticketHex(300) + "10001000");
    QTest::newRow("ticket after the marker")
        << SealBlockImage(ticketHex(300) + "8000" + "012C000000000000" + ticketHex(400));
    QTest::newRow("no end marker") << u':' + ticketHex(300, "0041") + ticketHex(201);
    QTest::newRow("lower case") << blockOf(ticketHex(0x7FF, "004a")).toLower();
    QTest::newRow("a character too many") << blockOf(ticketHex(300)) + u'0';
    // After the start word only half a word is left, so a reader has to check the length before it
    // takes four digits.
    QTest::newRow("cut short inside a ticket") << u':' + WordHex(0x0800 + 300) + "00";
    QTest::newRow("not hex") << QStringLiteral(":08C8zz4110008000");
}

// The rows of one reading say what the scans that look for one ticket at a time say.
void BlockImageTest::rowsAgreeWithTheScans()
{
    QFETCH(QString, image);
    const BlockRows rows = ReadBlockRows(image);
    const TicketListing listing = ScanBlockImage(image);
    QStringList numbers;
    for (const BlockRow& row : rows.tickets)
        numbers << QString::number(row.number);
    QCOMPARE(numbers, listing.numbers);
    QCOMPARE(rows.hasEndMarker(), listing.hasEndMarker);
    QCOMPARE(rows.keyTickets, listing.keyTickets);
    QCOMPARE(rows.marker, FindEndMarker(image));
    QCOMPARE(rows.ticketAreaDigitsInUse(), TicketAreaDigitsInUse(image));
    // 0x0800 + 2047 is 0x0FFF, the highest start word, while 0x0800 + 2048 would be 0x1000, the
    // end word. Numbers that an image does not hold check that both ways of reading agree on a
    // miss too.
    for (int number : {0, 200, 201, 250, 300, 400, 0x7FF, 2048, -1}) {
        const TicketSpan span = FindTicketSpan(image, number);
        const BlockRow* row = rows.first(number);
        // Being listed and having a span are compared separately, as a row can be there while its
        // found() is false.
        QCOMPARE(row != nullptr, listing.numbers.contains(QString::number(number)));
        QCOMPARE(row && row->found(), span.found());
        // A failed comparison leaves the test, so once the span is found here, row cannot be null.
        if (span.found()) {
            QCOMPARE(row->start, span.start);
            QCOMPARE(row->end, span.end);
        }
        QCOMPARE(rows.words(image, number).toString(), TicketWords(image, number));
    }
}

void BlockImageTest::removeTicket()
{
    const QString t300 = ticketHex(300, "00410042");
    const QString t200 = ticketHex(200, "2007");
    const QString t400 = ticketHex(400);
    const QString image = blockOf(t400 + t200 + t300, {300, 200, 200, 400});

    // Ticket 200 is on keys 1 and 2, and both words become 0 while 300 and 400 keep theirs. What
    // follows the cut moves up by 12 digits and zeros fill the end, so the length stays the same.
    const QString without200 = RemoveTicketFromBlock(image, 200);
    QCOMPARE(without200, blockOf(t400 + t300, {300, 0, 0, 400}));
    QCOMPARE(without200.size(), BlockWire::ImageLength);
    QCOMPARE(RemoveTicketFromBlock(without200, 400), blockOf(t300, {300, 0, 0, 0}));
}

void BlockImageTest::removeUnendedTicket_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    const QString unended200 = WordHex(0x0800 + 200) + "0041";
    // The cut used to run on to the next end word and took ticket 300 with it.
    QTest::newRow("next ticket follows") << blockOf(unended200 + ticketHex(300, "0042"), {0, 300, 0, 0})
                                         << 200 << blockOf(ticketHex(300, "0042"), {0, 300, 0, 0});
    // The unended 200 in front has to stay as it is; cutting 300 must not give it an end word.
    QTest::newRow("the ticket after an unended one")
        << blockOf(unended200 + ticketHex(300, "0042")) << 300 << blockOf(unended200);
    // No ticket follows, so the cut has to stop at the marker. Running past it would take the key
    // words along.
    QTest::newRow("end marker follows")
        << blockOf(ticketHex(400) + unended200, {200, 0, 0, 0}) << 200 << blockOf(ticketHex(400));
}

void BlockImageTest::removeUnendedTicket()
{
    QFETCH(QString, image);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(RemoveTicketFromBlock(image, number), expected);
}

void BlockImageTest::removeTicketLeavesImageAlone_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("number");
    QTest::newRow("no such ticket") << blockOf(ticketHex(300), {300, 0, 0, 0}) << 200;
    // Ticket 200 stands behind the marker and the four key words, where nothing counts as a
    // ticket.
    QTest::newRow("ticket only after the end marker")
        << SealBlockImage(ticketHex(300) + "8000" + "0000000000000000" + ticketHex(200)) << 200;
    QTest::newRow("no end marker") << u':' + ticketHex(200) + ticketHex(300) << 200;
    QTest::newRow("empty image") << QString() << 200;
}

void BlockImageTest::removeTicketLeavesImageAlone()
{
    QFETCH(QString, image);
    QFETCH(int, number);
    QCOMPARE(RemoveTicketFromBlock(image, number), image);
}

void BlockImageTest::writeKeyWords()
{
    const QString unassigned = blockOf(ticketHex(200, "0041"));
    // Equality to the last character shows that the check word is worked out anew along with the
    // key words.
    QCOMPARE(WriteKeyWords(unassigned, {0, 200, 0, 0}), exampleImage());
    // All four words are replaced, so the 200 on key 1 gives way to 0. Tickets 300 and 1000 are
    // not in the block; the words are written all the same.
    QCOMPARE(keyWordsOf(WriteKeyWords(exampleImage(), {200, 0, 300, 1000})),
             (QStringList{"00C8", "0000", "012C", "03E8"}));
    const QString noMarker = u':' + ticketHex(200);
    QCOMPARE(WriteKeyWords(noMarker, {200, 0, 0, 0}), noMarker);
}

void BlockImageTest::sealKeepsOnlyTheDataArea()
{
    // 8104 digits go in and the data area holds 8000, so the last 104 are dropped before the check
    // word is added.
    const QString image = SealBlockImage(QStringLiteral("8000") + QString(8100, u'1'));
    QCOMPARE(image.size(), BlockWire::ImageLength);
    QVERIFY(CheckBlockImage(image).matches());
}

void BlockImageTest::imageProblem_data()
{
    QTest::addColumn<QString>("image");
    // A part of the expected message; empty means that the image has no problem of form.
    QTest::addColumn<QString>("problem");
    const QString good = exampleImage();
    QTest::newRow("empty") << QString() << "empty";
    QTest::newRow("no colon") << QString(good).replace(0, 1, u';') << "does not begin with ':'";
    QTest::newRow("short") << good.left(8006) << "8006 characters instead of 8007";
    QTest::newRow("long") << good + u'0' << "8008 characters instead of 8007";
    // Index 40 counts from 0 and the message counts from 1, hence character 41.
    QTest::newRow("not hex") << QString(good).replace(40, 1, u'G') << "character 41 is 'G'";
    QTest::newRow("a carriage return")
        << QString(good).replace(40, 1, u'\r') << "character 41 is a carriage return (0x0D), not";
    QTest::newRow("a C1 control character")
        << QString(good).replace(40, 1, QChar(0x85)) << "character 41 is the control character 0x85, not";
    QTest::newRow("no 00 before the check word") << QString(good).replace(8001, 2, "01") << "not '00'";
    QTest::newRow("no end marker") << SealBlockImage(ticketHex(200)) << "no end marker";
    // 7984 digits and the marker's 4 leave 12 of the 8000, but the key words need 16. The last
    // place a marker fits is after 7980 digits.
    QTest::newRow("no room for key words") << SealBlockImage(QString(7984, u'0') + "8000") << "no room";
    // C667 becomes C668. Whether the check word is right is for CheckBlockImage to say, not for
    // this function.
    QTest::newRow("mismatching check word is not a form problem")
        << QString(good).replace(8006, 1, u'8') << QString();
}

void BlockImageTest::imageProblem()
{
    QFETCH(QString, image);
    QFETCH(QString, problem);
    // Any text contains the empty string, so rows that expect no problem need the exact comparison
    // below.
    const QString found = BlockImageProblem(image);
    if (problem.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
}

// The caller owns the returned object and sees it as a plain QObject. The class has Q_OBJECT in a
// source file, which is why the moc output is included at the end.
std::unique_ptr<QObject> makeBlockImageTests()
{
    return std::make_unique<BlockImageTest>();
}

#include "tst_BlockImage.moc"

/*
 * Drives a TicketBlock through its commands and checks that three views stay in step: the image
 * text, the list of entries and the tickets of the four keys. A test makes its own block, often
 * gives it an image through load(), runs a command and compares the views with an image built by
 * blockOf. A command that cannot be carried out has to leave the views as they were and must not
 * set changed(). Rows are places in the list, which is filled in text order, while the image holds
 * the newest ticket first, so a row says nothing about a ticket's place in the image.
 */
#include "BlockTestSupport.h"
#include "block/TicketBlock.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace blocktest;

// Lets the four key tickets travel as a test data column through addColumn and QFETCH. The macro
// has to stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(KeyTicketArray)

class TicketBlockTest : public QObject {
    Q_OBJECT
private slots:
    void fillTicketList_data();
    void fillTicketList();
    void fillWithoutEndMarkerShowsNoStaleKeys();
    void storeIntoNoBlock();
    void storeNewestFirst();
    void storeInsertsAtItsPlace();
    void storeReplaces();
    void storeTooBig_data();
    void storeTooBig();
    void replacedTicketFreesItsSpace_data();
    void replacedTicketFreesItsSpace();
    void checkBeforeStore_data();
    void checkBeforeStore();
    void malformedImageIsReplacedWithItsEntries();
    void noEndMarkerIsRefused();
    void deleteEntry();
    void assignKey_data();
    void assignKey();
    void commandsIgnoreBadRows();
    void changedSignal();
    void storeFindsTheEqualTicketAnywhere_data();
    void storeFindsTheEqualTicketAnywhere();
    void storeReplacesEveryTicketOfTheNumber();
    void deleteUnendedTicketKeepsTheNext();
    void hiddenAndClearedKeys();
};

namespace {
// A block with the tickets (in the order given, newest first) and keys, its list filled.
void load(TicketBlock& block, const QString& image)
{
    // The image has to be set first, since the list is filled from it. Loading does not count as a
    // change: tests rely on changed() still being false afterwards.
    block.setImage(image);
    block.FillTicketList();
}

// Gives each ticket one word made from its own number, so that a mix-up of tickets shows in the
// image. Ticket 300 becomes 092C 002C 1000, since 300 % 256 is 44. The remainder keeps the word
// below 0x0100, so it cannot be taken for a start word, an end word or an end marker. Each ticket
// takes 12 digits.
QString ticketsOf(std::initializer_list<int> numbers)
{
    QString hex;
    for (int n : numbers)
        hex += ticketHex(n, WordHex(n % 256));
    return hex;
}
} // namespace

void TicketBlockTest::fillTicketList_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<KeyTicketArray>("keys");
    QTest::newRow("one ticket on Start") << blockOf(ticketHex(200, "0041"), {0, 200, 0, 0})
                                         << QStringList{"200 S"} << KeyTicketArray{0, 200, 0, 0};
    // Ticket 200 is on keys 0 and 1, but its entry has room for one letter and takes that of the
    // lower index. keyTickets() still reports both.
    QTest::newRow("first key letter wins")
        << blockOf(ticketsOf({300, 200}), {200, 200, 0, 300}) << QStringList{"200 P", "300 O"}
        << KeyTicketArray{200, 200, 0, 300};
    // As text "1000" comes before "200" because '1' sorts before '2'; the order of the values
    // plays no part.
    QTest::newRow("sorted as text") << blockOf(ticketsOf({200, 1000, 999}), {0, 0, 1000, 0})
                                    << QStringList{"1000 I", "200", "999"} << KeyTicketArray{0, 0, 1000, 0};
    // Key 3 names ticket 555, which the block does not hold. No entry shows it, yet the key word
    // is kept and reported.
    QTest::newRow("key of a missing ticket")
        << blockOf(ticketsOf({200}), {0, 0, 0, 555}) << QStringList{"200"} << KeyTicketArray{0, 0, 0, 555};
    // A key word of 0 means that the key has no ticket, so ticket 0 must not be shown as being on
    // all four keys.
    QTest::newRow("ticket numbered 0 is on no key")
        << blockOf(ticketsOf({0})) << QStringList{"0"} << KeyTicketArray{0, 0, 0, 0};
    QTest::newRow("empty block") << EmptyBlockImage() << QStringList{} << KeyTicketArray{0, 0, 0, 0};
    // Every length of number a start word can hold, prefixes of one another among them, with a
    // number twice: the list's order is the text order of the entries, equal ones in image order.
    const QList<int> numbers{2047, 20, 1, 0,   999, 100,  2,   10, 1999, 200,
                             1000, 19, 9, 101, 11,  2000, 199, 99, 1001, 20};
    QString tickets;
    QStringList sorted;
    for (int n : numbers) {
        tickets += ticketHex(n);
        sorted << QString::number(n);
    }
    // The expected order is worked out here by a plain text sort: 1, 10, 100, 1000, 1001, 101, 11
    // and so on, a number coming before the longer ones that begin with it.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QTest::newRow("text order of every length") << blockOf(tickets) << sorted << KeyTicketArray{};
}

void TicketBlockTest::fillTicketList()
{
    QFETCH(QString, image);
    QFETCH(QStringList, entries);
    QFETCH(KeyTicketArray, keys);
    TicketBlock block;
    load(block, image);
    QCOMPARE(block.list()->entries(), entries);
    QCOMPARE(block.keyTickets(), keys);
    // Filling the list only reads; the image has to come through unchanged.
    QCOMPARE(block.image(), image);
}

void TicketBlockTest::fillWithoutEndMarkerShowsNoStaleKeys()
{
    TicketBlock block;
    load(block, blockOf(ticketsOf({200, 300}), {200, 300, 0, 0}));
    QCOMPARE(block.list()->entries(), (QStringList{"200 P", "300 S"}));
    // The same block is loaded again, now with a text that has no end marker and so no key words.
    // The keys of the first image must be cleared, or 200 and 300 would keep their letters.
    load(block, u':' + ticketsOf({300, 200}));
    QCOMPARE(block.list()->entries(), (QStringList{"200", "300"}));
    QCOMPARE(block.keyTickets(), (KeyTicketArray{0, 0, 0, 0}));
}

void TicketBlockTest::storeIntoNoBlock()
{
    TicketBlock block;
    // A block without any image is ready too: the store then starts from an empty block.
    QCOMPARE(block.checkBeforeStore(), TicketBlock::StoreCheck::Ready);
    // -1 is no valid row, so the check below fails if the store does not set it.
    int row = -1;
    QCOMPARE(block.StoreTicketInBlock(200, ticketHex(200, "0041"), &row), TicketBlock::StoreOutcome::Stored);
    QCOMPARE(block.image(), blockOf(ticketHex(200, "0041")));
    QCOMPARE(block.list()->entries(), QStringList{"200"});
    QCOMPARE(row, 0);
    QVERIFY(block.changed());
    // The ticket is 08C8 0041 1000, 12 digits. The ticket area has 7980, the 8000 data digits less
    // 4 for the marker and 16 for the key words, which leaves 7968.
    QCOMPARE(block.ticketAreaUsedDigits(), 12);
    QCOMPARE(block.ticketAreaFreeDigits(), 7968);
}

void TicketBlockTest::storeNewestFirst()
{
    TicketBlock block;
    block.StoreTicketInBlock(300, ticketHex(300, "0033"));
    block.StoreTicketInBlock(200, ticketHex(200, "0032"));
    // The ticket stored last stands first in the image, whatever its number; the list has its own
    // order.
    QCOMPARE(block.image(), blockOf(ticketHex(200, "0032") + ticketHex(300, "0033")));
    QCOMPARE(block.list()->entries(), (QStringList{"200", "300"}));
}

void TicketBlockTest::storeInsertsAtItsPlace()
{
    TicketBlock block;
    load(block, blockOf(ticketsOf({300, 200}), {0, 0, 300, 0}));
    int row = -1;
    // 250 goes between 200 and 300 in the list, but to the front of the image. Storing a new
    // number leaves the keys alone, so 300 stays on key 2.
    block.StoreTicketInBlock(250, ticketHex(250), &row);
    QCOMPARE(row, 1);
    QCOMPARE(block.list()->entries(), (QStringList{"200", "250", "300 I"}));
    QCOMPARE(block.image(), blockOf(ticketHex(250) + ticketsOf({300, 200}), {0, 0, 300, 0}));
}

void TicketBlockTest::storeReplaces()
{
    TicketBlock block;
    load(block, blockOf(ticketsOf({300}) + ticketHex(200, "0041") + ticketsOf({400}), {400, 200, 0, 0}));
    QCOMPARE(block.list()->entries(), (QStringList{"200 S", "300", "400 P"}));
    int row = -1;
    // The new ticket differs in content and length from the old one. It moves from the middle of
    // the image to the front, keeps its row in the list and loses its key, while 400 keeps its
    // own.
    const QString fresh = ticketHex(200, "00420043");
    QCOMPARE(block.StoreTicketInBlock(200, fresh, &row), TicketBlock::StoreOutcome::Stored);
    QCOMPARE(row, 0);
    QCOMPARE(block.list()->entries(), (QStringList{"200", "300", "400 P"}));
    QCOMPARE(block.image(), blockOf(fresh + ticketsOf({300, 400}), {400, 0, 0, 0}));
    QCOMPARE(block.keyTickets(), (KeyTicketArray{400, 0, 0, 0}));
}

void TicketBlockTest::storeTooBig_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("stored");
    // Ticket 300 of 12 characters is in the block, leaving 7968.
    QTest::newRow("exact fit") << 7968 << true;
    // Not a whole number of words, so this shows that the limit is kept to the digit.
    QTest::newRow("one character more") << 7969 << false;
    QTest::newRow("one word more") << 7972 << false;
}

void TicketBlockTest::storeTooBig()
{
    QFETCH(int, length);
    QFETCH(bool, stored);
    TicketBlock block;
    const QString before = blockOf(ticketsOf({300}), {300, 0, 0, 0});
    load(block, before);
    const TicketBlock::StoreOutcome outcome = block.StoreTicketInBlock(200, ticketOfLength(200, length));
    if (stored) {
        QCOMPARE(outcome, TicketBlock::StoreOutcome::Stored);
        QCOMPARE(block.image(), blockOf(ticketOfLength(200, length) + ticketsOf({300}), {300, 0, 0, 0}));
        QCOMPARE(block.ticketAreaFreeDigits(), 0);
    } else {
        // The size has to be judged before anything is cut or written, so that a refused ticket
        // leaves image, list and keys untouched.
        QCOMPARE(outcome, TicketBlock::StoreOutcome::TooBig);
        QCOMPARE(block.image(), before);
        QCOMPARE(block.list()->entries(), QStringList{"300 P"});
        QVERIFY(!block.changed());
    }
}

void TicketBlockTest::replacedTicketFreesItsSpace_data()
{
    QTest::addColumn<int>("oldLength"); // of the ticket 200 in the block
    QTest::addColumn<QString>("rest");  // the block's other tickets, after it
    QTest::addColumn<int>("length");    // of the new ticket 200
    QTest::addColumn<bool>("stored");
    // A full block used to refuse its own ticket back ("too big, 0 free").
    QTest::newRow("full, the same size again") << 7980 << QString() << 7980 << true;
    // 7984 is over the 7980 of the whole ticket area, so even removing the old ticket does not
    // make room.
    QTest::newRow("full, one word more") << 7980 << QString() << 7984 << false;
    // 7968 and the 12 digits of ticket 300 fill the area exactly.
    QTest::newRow("full beside 300, the same size") << 7968 << ticketsOf({300}) << 7968 << true;
    QTest::newRow("full beside 300, one word more") << 7968 << ticketsOf({300}) << 7972 << false;
    // With the old ticket in place only 7980 - 400 = 7580 digits are free. The 7600 fit only
    // because the old ticket's 400 are counted as free.
    QTest::newRow("small old ticket, much larger new") << 400 << QString() << 7600 << true;
}

void TicketBlockTest::replacedTicketFreesItsSpace()
{
    QFETCH(int, oldLength);
    QFETCH(QString, rest);
    QFETCH(int, length);
    QFETCH(bool, stored);
    TicketBlock block;
    const QString before = blockOf(ticketOfLength(200, oldLength) + rest, {200, 0, 0, 0});
    load(block, before);
    const TicketBlock::StoreOutcome outcome = block.StoreTicketInBlock(200, ticketOfLength(200, length));
    if (stored) {
        QCOMPARE(outcome, TicketBlock::StoreOutcome::Stored);
        // No keys are given here: the old ticket 200 was on key 0, and replacing it clears that
        // key.
        QCOMPARE(block.image(), blockOf(ticketOfLength(200, length) + rest));
        QCOMPARE(block.ticketAreaFreeDigits(), BlockWire::TicketAreaDigits - length - int(rest.size()));
    } else {
        QCOMPARE(outcome, TicketBlock::StoreOutcome::TooBig);
        QCOMPARE(block.image(), before);
        QCOMPARE(block.list()->entries().first(), QStringLiteral("200 P"));
        // The room for number 200 includes what its old ticket takes up. The refused cases are one
        // word, 4 digits, too long, so the room is 7984 - 4 = 7980 or 7972 - 4 = 7968. A new
        // refused case has to exceed its room by exactly one word as well.
        QCOMPARE(block.roomForDigits(200), length - 4);
    }
}

void TicketBlockTest::checkBeforeStore_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<TicketBlock::StoreCheck>("check");
    const QString good = blockOf(ticketsOf({200}));
    QTest::newRow("no block yet") << QString() << TicketBlock::StoreCheck::Ready;
    QTest::newRow("block") << good << TicketBlock::StoreCheck::Ready;
    // Characters after the 8007th do not matter here, whereas BlockImageProblem reports such an
    // image as too long.
    QTest::newRow("longer than a block") << good + "XYZ" << TicketBlock::StoreCheck::Ready;
    QTest::newRow("short") << good.left(8006) << TicketBlock::StoreCheck::NotWellFormed;
    QTest::newRow("no colon") << u'0' + good.mid(1) << TicketBlock::StoreCheck::NotWellFormed;
    // This image has the right length and form, so it gets an answer of its own: a store is
    // refused, where a malformed image is replaced.
    QTest::newRow("no end marker") << SealBlockImage(ticketsOf({200}))
                                   << TicketBlock::StoreCheck::NoEndMarker;
}

void TicketBlockTest::checkBeforeStore()
{
    QFETCH(QString, image);
    QFETCH(TicketBlock::StoreCheck, check);
    TicketBlock block;
    // The list is not filled, so the answer has to come from the image alone.
    block.setImage(image);
    QCOMPARE(block.checkBeforeStore(), check);
}

void TicketBlockTest::malformedImageIsReplacedWithItsEntries()
{
    // A file holding two tickets but cut short: its entries must not outlive it.
    TicketBlock block;
    // The two tickets, the marker and the key words all lie within the first 45 characters, so the
    // cut text can still be listed although it is too short to be a block.
    load(block, blockOf(ticketsOf({300, 400})).left(5000));
    QCOMPARE(block.list()->entries(), (QStringList{"300", "400"}));
    QCOMPARE(block.checkBeforeStore(), TicketBlock::StoreCheck::NotWellFormed);
    block.startEmptyBlock();
    QCOMPARE(block.image(), EmptyBlockImage());
    QCOMPARE(block.list()->count(), 0);

    // Loaded again because the step above emptied the block. This time the store itself has to
    // start the new block, so ticket 400 goes with the old image and 300 is the only entry.
    load(block, blockOf(ticketsOf({300, 400})).left(5000));
    QCOMPARE(block.StoreTicketInBlock(300, ticketHex(300)), TicketBlock::StoreOutcome::Stored);
    QCOMPARE(block.list()->entries(), QStringList{"300"});
    QCOMPARE(block.image(), blockOf(ticketHex(300)));
}

void TicketBlockTest::noEndMarkerIsRefused()
{
    TicketBlock block;
    const QString image = SealBlockImage(ticketsOf({300, 400}));
    load(block, image);
    // Refusing is what keeps tickets 300 and 400: starting an empty block here, as for a malformed
    // image, would lose them.
    QCOMPARE(block.StoreTicketInBlock(200, ticketHex(200)), TicketBlock::StoreOutcome::Refused);
    QCOMPARE(block.image(), image);
    QCOMPARE(block.list()->entries(), (QStringList{"300", "400"}));
    QVERIFY(!block.changed());
}

void TicketBlockTest::deleteEntry()
{
    TicketBlock block;
    load(block, blockOf(ticketsOf({300, 200}), {300, 200, 0, 0}));
    QCOMPARE(block.list()->entries(), (QStringList{"200 S", "300 P"}));
    // Row 0 is ticket 200, the second ticket in the image. Its key 1 is cleared with it.
    QVERIFY(block.DeleteEntry(0));
    QCOMPARE(block.list()->entries(), QStringList{"300 P"});
    QCOMPARE(block.image(), blockOf(ticketsOf({300}), {300, 0, 0, 0}));
    QCOMPARE(block.keyTickets(), (KeyTicketArray{300, 0, 0, 0}));
    QVERIFY(block.changed());
    // The rows have moved up, so row 0 is now ticket 300. Removing the last ticket has to give
    // exactly the empty block, with key words, fill and check word included.
    QVERIFY(block.DeleteEntry(0));
    QCOMPARE(block.image(), EmptyBlockImage());
    QCOMPARE(block.list()->count(), 0);
}

void TicketBlockTest::assignKey_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("row");
    // The index of the key, 0 to 3, in the order of the key words.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("keyWords");
    const QString tickets = ticketsOf({300, 200});
    // Row 0 is ticket 200. A ticket is on one key at most after this command, so key 0 is cleared
    // as key 1 is set. The entry written by AssignKey has two blanks before the letter, where
    // FillTicketList writes one.
    QTest::newRow("Print moves to Start")
        << blockOf(tickets, {200, 0, 0, 0}) << 0 << 1 << true << QStringList{"200  S", "300"}
        << QStringList{"0000", "00C8", "0000", "0000"};
    // A key has one ticket, so the entry of 200 loses its letter when 300 takes the key.
    QTest::newRow("300 takes Start from 200")
        << blockOf(tickets, {0, 200, 0, 0}) << 1 << 1 << true << QStringList{"200", "300  S"}
        << QStringList{"0000", "012C", "0000", "0000"};
    // Only the entry that was assigned is rewritten: "300 P" keeps the single blank from the
    // filling of the list.
    QTest::newRow("others keep their keys")
        << blockOf(tickets, {300, 200, 0, 0}) << 0 << 3 << true << QStringList{"200  O", "300 P"}
        << QStringList{"012C", "0000", "0000", "00C8"};
    QTest::newRow("unchecking removes the key")
        << blockOf(tickets, {0, 0, 200, 0}) << 0 << 2 << false << QStringList{"200", "300"}
        << QStringList{"0000", "0000", "0000", "0000"};
    // Ticket 300 is on key 3, but the call names key 0. With checked false the index does not
    // decide which key is cleared: the ticket leaves the key it is on.
    QTest::newRow("blank removes whatever key")
        << blockOf(tickets, {0, 0, 0, 300}) << 1 << 0 << false << QStringList{"200", "300"}
        << QStringList{"0000", "0000", "0000", "0000"};
    // 1000 is 03E8. Entries of other lengths check that the number is read from the whole entry
    // and not from a fixed three characters.
    QTest::newRow("four-digit numbers")
        << blockOf(ticketsOf({1000, 1500}), {1500, 0, 0, 0}) << 0 << 0 << true
        << QStringList{"1000  P", "1500"} << QStringList{"03E8", "0000", "0000", "0000"};
    QTest::newRow("two-digit numbers")
        << blockOf(ticketsOf({50, 60}), {0, 60, 0, 0}) << 0 << 1 << true << QStringList{"50  S", "60"}
        << QStringList{"0000", "0032", "0000", "0000"};
}

void TicketBlockTest::assignKey()
{
    QFETCH(QString, image);
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(bool, checked);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, keyWords);
    TicketBlock block;
    load(block, image);
    QVERIFY(block.AssignKey(row, key, checked));
    QCOMPARE(block.list()->entries(), entries);
    QCOMPARE(keyWordsOf(block.image()), keyWords);
    // The key words are covered by the check word, so it has to be renewed with them.
    QVERIFY(CheckBlockImage(block.image()).matches());
    QVERIFY(block.changed());

    // The list and the image agree: reading the image back shows the same keys.
    TicketBlock reread;
    // Only the keys are compared, as the entries can differ in their blanks: a fresh filling
    // writes "200 S" where AssignKey wrote "200  S".
    load(reread, block.image());
    QCOMPARE(reread.keyTickets(), block.keyTickets());
}

void TicketBlockTest::commandsIgnoreBadRows()
{
    TicketBlock block;
    const QString image = blockOf(ticketsOf({300, 200}), {0, 200, 0, 0});
    load(block, image);
    // The list has rows 0 and 1, so these are the nearest rows on either side of it.
    for (int row : {-1, 2}) {
        QVERIFY(!block.DeleteEntry(row));
        QVERIFY(!block.AssignKey(row, 0, true));
    }
    // The keys run from 0 to 3. The row is good here, so the key index alone has to be the reason
    // for the refusal.
    QVERIFY(!block.AssignKey(0, 4, true));
    QVERIFY(!block.AssignKey(0, -1, true));

    // Without an end marker neither the ticket nor the key words can be rewritten.
    const QString noMarker = u':' + ticketsOf({300, 200});
    TicketBlock broken;
    load(broken, noMarker);
    QVERIFY(!broken.DeleteEntry(0));
    QVERIFY(!broken.AssignKey(0, 0, true));
    QCOMPARE(broken.image(), noMarker);
    QCOMPARE(broken.list()->entries(), (QStringList{"200", "300"}));

    // Checked after all the refused calls, so a change made by any of them would show.
    QCOMPARE(block.image(), image);
    QCOMPARE(block.list()->entries(), (QStringList{"200 S", "300"}));
    QVERIFY(!block.changed());
    QVERIFY(!broken.changed());
}

void TicketBlockTest::changedSignal()
{
    TicketBlock block;
    QSignalSpy spy(&block, &TicketBlock::changedChanged);
    block.StoreTicketInBlock(200, ticketHex(200));
    block.StoreTicketInBlock(300, ticketHex(300));
    // The second store finds changed() already true, so it sends no second signal.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    block.setChanged(false);
    block.setChanged(false);
    // Only the first of the two calls changes the value, which brings the count from 1 to 2.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void TicketBlockTest::storeFindsTheEqualTicketAnywhere_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("row");
    // The list is in text order: "1000" before "200", "2000" between "200" and "201".
    QTest::newRow("after 1000") << blockOf(ticketsOf({300, 1000, 200}), {0, 200, 0, 0}) << 200
                                << QStringList{"1000", "200", "300"} << 1;
    QTest::newRow("after 2000") << blockOf(ticketsOf({201, 2000, 200})) << 201
                                << QStringList{"200", "2000", "201"} << 2;
    // 250 is not in the block, so it is inserted, here at row 0 in front of "1000". A full text
    // sort would put it between "200" and "300", so this row fixes the place a new number gets
    // without a new filling of the list.
    QTest::newRow("new number keeps today's place")
        << blockOf(ticketsOf({300, 1000, 200})) << 250 << QStringList{"250", "1000", "200", "300"} << 0;
}

void TicketBlockTest::storeFindsTheEqualTicketAnywhere()
{
    QFETCH(QString, image);
    QFETCH(int, number);
    QFETCH(QStringList, entries);
    QFETCH(int, row);
    TicketBlock block;
    load(block, image);
    int stored = -1;
    QCOMPARE(block.StoreTicketInBlock(number, ticketHex(number, "0077"), &stored),
             TicketBlock::StoreOutcome::Stored);
    QCOMPARE(block.list()->entries(), entries);
    QCOMPARE(stored, row);
    // Exactly one ticket of the number is left, so the old one was cut from the image and not only
    // dropped from the list.
    QCOMPARE(ScanBlockImage(block.image()).numbers.count(QString::number(number)), 1);
    QVERIFY(block.image().startsWith(u':' + ticketHex(number, "0077")));
}

void TicketBlockTest::storeReplacesEveryTicketOfTheNumber()
{
    // A file may hold one number twice; after Put the block holds it once.
    TicketBlock block;
    // Ticket 300 stands between the two, so cutting the first 200 is not enough; the search has to
    // go on behind it.
    load(block, blockOf(ticketsOf({200, 300, 200})));
    QCOMPARE(block.list()->entries(), (QStringList{"200", "200", "300"}));
    QCOMPARE(block.StoreTicketInBlock(200, ticketHex(200, "0077")), TicketBlock::StoreOutcome::Stored);
    QCOMPARE(block.list()->entries(), (QStringList{"200", "300"}));
    QCOMPARE(block.image(), blockOf(ticketHex(200, "0077") + ticketsOf({300})));
}

void TicketBlockTest::deleteUnendedTicketKeepsTheNext()
{
    TicketBlock block;
    // Ticket 200 has no end word but is listed all the same. Its cut has to stop at 092C, the
    // start word of ticket 300, which also keeps its key.
    load(block, blockOf(WordHex(0x0800 + 200) + "0041" + ticketHex(300, "0042"), {0, 300, 0, 0}));
    QCOMPARE(block.list()->entries(), (QStringList{"200", "300 S"}));
    QVERIFY(block.DeleteEntry(0));
    QCOMPARE(block.list()->entries(), QStringList{"300 S"});
    QCOMPARE(block.image(), blockOf(ticketHex(300, "0042"), {0, 300, 0, 0}));
}

void TicketBlockTest::hiddenAndClearedKeys()
{
    TicketBlock block;
    // 200 on Print and Start shows Print only; Out names a ticket the block does not hold.
    load(block, blockOf(ticketsOf({200}), {200, 200, 0, 555}));
    // Start and Out name tickets no row shows on them.
    QCOMPARE(block.list()->entries(), QStringList{"200 P"});
    QCOMPARE(block.keyTickets(), (KeyTicketArray{200, 200, 0, 555}));
    // Clearing by key reaches what no row shows: key 1 goes to 0, while 200 stays on key 0 and the
    // word of the absent ticket 555, 022B, is left alone.
    QVERIFY(block.ClearKey(1));
    QCOMPARE(block.keyTickets(), (KeyTicketArray{200, 0, 0, 555}));
    QCOMPARE(keyWordsOf(block.image()), (QStringList{"00C8", "0000", "0000", "022B"}));
    QVERIFY(block.changed());
    // Key 2 holds no ticket, so there is nothing to clear and the call answers false.
    QVERIFY(!block.ClearKey(2));
    QCOMPARE(block.list()->entries(), QStringList{"200 P"});
}

// Passes ownership of the test object to the caller.
std::unique_ptr<QObject> makeTicketBlockTests()
{
    return std::make_unique<TicketBlockTest>();
}

#include "tst_TicketBlock.moc"

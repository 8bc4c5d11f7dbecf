/*
 * Checks which tickets and keys CompareBlocks reports as different between two block images, and
 * whether it says that the images themselves differ. Each row of compare() gives two images and
 * the expected differences as plain strings, which summary() makes from the result, tickets before
 * keys. The last test uses marked() to look at the line differences inside one changed ticket.
 */
#include "BlockTestSupport.h"
#include "block/BlockComparison.h"

#include <QtTest>
#include <memory>

using namespace blocktest;

namespace {
// "Kind:number" for each ticket difference, "key:a>b" for each key difference.
QStringList summary(const BlockComparison& c)
{
    QStringList lines;
    // Indexed by the number of the difference's kind, so the order must follow the enumerators; a
    // new kind needs an entry here or the index runs past the array.
    const char* kinds[] = {"only in A", "only in B", "changed"};
    for (const TicketDifference& t : c.tickets)
        lines << QStringLiteral("%1 %2").arg(QLatin1String(kinds[int(t.kind)])).arg(t.number);
    for (const KeyDifference& k : c.keys)
        lines << QStringLiteral("key %1: %2>%3").arg(k.key).arg(k.inA).arg(k.inB);
    return lines;
}

QString marked(const QList<DiffLine>& lines)
{
    QString text;
    for (const DiffLine& line : lines)
        text += QLatin1String(line.change == DiffLine::Change::Same      ? " "
                              : line.change == DiffLine::Change::OnlyInA ? "-"
                                                                         : "+") +
                runsText(line.runs) + u'\n';
    return text;
}

// "Child", a blank and a line end, then "6.00": two lines.
QString ticket(int number, const QString& second)
{
    // Six words: C, h, i, a blank, CR and LF. Then one word follows for each character of the
    // second line, four for "6.00".
    QString words = QStringLiteral("0043006800690020000D000A");
    for (QChar c : second)
        words += WordHex(c.unicode());
    return ticketHex(number, words);
}
} // namespace

class BlockComparisonTest : public QObject {
    Q_OBJECT
private slots:
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QStringList>("differences");
        QTest::addColumn<bool>("imagesDiffer");
        const QString t200 = ticket(200, "6.00"), t300 = ticket(300, "7.00");
        const QString both = blockOf(t200 + t300, {0, 200, 0, 0});
        QTest::newRow("equal") << both << both << QStringList{} << false;
        QTest::newRow("other order") << both << blockOf(t300 + t200, {0, 200, 0, 0}) << QStringList{} << true;
        QTest::newRow("lower case") << both << both.toLower() << QStringList{} << false;
        QString fill = both;
        fill.replace(4000, 4, QStringLiteral("ABCD"));
        // The leading character is left out and the 8000 digits behind it are sealed again.
        // Tickets and keys stay as they were, so only imagesDiffer is expected to turn true.
        fill = SealBlockImage(fill.mid(1, 8000));
        QTest::newRow("free area") << both << fill << QStringList{} << true;
        QTest::newRow("added") << blockOf(t200, {0, 200, 0, 0}) << both << QStringList{"only in B 300"}
                               << false;
        QTest::newRow("removed") << both << blockOf(t300) << QStringList{"only in A 200", "key 1: 200>0"}
                                 << false;
        QTest::newRow("changed") << both << blockOf(ticket(200, "6.50") + t300, {0, 200, 0, 0})
                                 << QStringList{"changed 200"} << false;
        // Without an end marker no ticket has words of its own: what they render to decides.
        QTest::newRow("changed, no end markers")
            << u':' + t200 + t300 << u':' + ticket(200, "6.50") + t300 << QStringList{"changed 200"} << false;
        QTest::newRow("equal, no end markers") << u':' + t200 << u':' + t200 << QStringList{} << false;
        QTest::newRow("keys") << both << blockOf(t200 + t300, {300, 0, 0, 200})
                              << QStringList{"key 0: 0>300", "key 1: 200>0", "key 3: 0>200"} << false;
    }

    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QStringList, differences);
        QFETCH(bool, imagesDiffer);
        const BlockComparison c = CompareBlocks(a, b, CodeDescriptionFiles());
        QCOMPARE(summary(c), differences);
        // same() speaks of tickets and keys only: in the rows "other order" and "free area" it is
        // true although the images differ.
        QCOMPARE(c.same(), differences.isEmpty());
        QCOMPARE(c.imagesDiffer, imagesDiffer);
    }

    void changedLinesInTheNotation()
    {
        const BlockComparison c =
            CompareBlocks(blockOf(ticket(200, "6.00")), blockOf(ticket(200, "6.50")), CodeDescriptionFiles());
        QCOMPARE(c.tickets.size(), 1);
        // The blank shows as U+00F7 and the line end as U+00AC. The common first line comes once;
        // the changed one comes as a removal, then an addition.
        QCOMPARE(marked(c.tickets[0].lines), QStringLiteral(" Chi\u00F7\u00AC\n-6.00\n+6.50\n"));
    }
};

std::unique_ptr<QObject> makeBlockComparisonTests()
{
    return std::make_unique<BlockComparisonTest>();
}

#include "tst_BlockComparison.moc"

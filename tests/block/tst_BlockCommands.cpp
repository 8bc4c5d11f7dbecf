/*
 * Runs BlockCommands::Put against small block images and checks the outcome, the questions asked,
 * the tickets left and whether the block changed. Each row of put_data supplies one image, one Put
 * and one answer, and put() plays it with RecordingQuestions standing in for the user. Rows that
 * store nothing must also leave the image exactly as it was. A separate test covers the characters
 * that choose or clear keys.
 */
#include "BlockTestSupport.h"
#include "block/BlockCommands.h"

#include <QtTest>
#include <memory>

using namespace blocktest;

namespace {
// Records what the commands asked and answers from its fields.
struct RecordingQuestions : BlockQuestions {
    // In the order asked, so a comparison with the expected list also checks which question comes
    // first and that no extra one appears.
    QStringList asked;
    bool replaceAnswer = true;
    bool overwriteAnswer = true;

    void badTicketNumber(int lowest, int highest) override
    {
        asked << QStringLiteral("bad %1..%2").arg(lowest).arg(highest);
    }
    // The text passed in is not recorded, so the rows check only that the message was given.
    void cannotCompile(const QString&) override { asked << QStringLiteral("cannot compile"); }
    bool replaceMalformedBlock() override
    {
        asked << QStringLiteral("replace malformed");
        return replaceAnswer;
    }
    void noEndMarker() override { asked << QStringLiteral("no end marker"); }
    bool overwriteTicket(int number) override
    {
        asked << QStringLiteral("overwrite %1").arg(number);
        return overwriteAnswer;
    }
    void tooBig(int needed, int free) override
    {
        asked << QStringLiteral("too big %1/%2").arg(needed).arg(free);
    }
    bool damagedAnswer = true;
    bool changeDamagedBlock(const QString& damage) override
    {
        asked << QStringLiteral("damaged: ") + damage;
        return damagedAnswer;
    }
};

// One run with only its text set; everything else keeps the defaults of TextRun.
RunList plain(const QString& text)
{
    TextRun run;
    run.text = text;
    return RunList{run};
}
} // namespace

// Lets the outcome be carried as a column of the test table.
Q_DECLARE_METATYPE(BlockCommands::PutOutcome)

// The one Put sequence that the window and quillet-cli share.
class BlockCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void put_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("number");
        QTest::addColumn<RunList>("runs");
        QTest::addColumn<bool>("answer"); // to the question asked, if any
        QTest::addColumn<BlockCommands::PutOutcome>("outcome");
        QTest::addColumn<QStringList>("asked");
        // The block's list after Put: a ticket number, followed by its key letter if it has one.
        QTest::addColumn<QStringList>("entries");
        using O = BlockCommands::PutOutcome;
        // The second of the four key places holds 200, which the list shows as "200 S"; S is key 1
        // in typedCharacters, counted from 0.
        const QString one = blockOf(ticketHex(200, "0041"), {0, 200, 0, 0});
        QTest::newRow("new ticket") << one << "300" << plain("B") << true << O::Stored << QStringList{}
                                    << QStringList{"200 S", "300"};
        // Replacing a ticket also drops its key: "200 S" becomes "200".
        QTest::newRow("replace, yes") << one << "200" << plain("B") << true << O::Replaced
                                      << QStringList{"overwrite 200"} << QStringList{"200"};
        QTest::newRow("replace, no") << one << "200" << plain("B") << false << O::Declined
                                     << QStringList{"overwrite 200"} << QStringList{"200 S"};
        QTest::newRow("number too low") << one << "199" << plain("B") << true << O::BadNumber
                                        << QStringList{"bad 200..999"} << QStringList{"200 S"};
        // 999.5 becomes 1000, one above the highest number allowed.
        QTest::newRow("half rounds to even") << one << "999.5" << plain("B") << true << O::BadNumber
                                             << QStringList{"bad 200..999"} << QStringList{"200 S"};
        QTest::newRow("no word holds it")
            << one << "300" << plain(QStringLiteral("\u2192")) << true << O::NotCompiled
            << QStringList{"cannot compile"} << QStringList{"200 S"};
        QTest::newRow("malformed, declined") << ":08C81000"
                                             << "300" << plain("B") << false << O::Declined
                                             << QStringList{"replace malformed"} << QStringList{"200"};
        // Agreeing to replace a malformed block discards its contents, so 200 is gone and only the
        // new ticket is listed.
        QTest::newRow("malformed, replaced") << ":08C81000"
                                             << "300" << plain("B") << true << O::Stored
                                             << QStringList{"replace malformed"} << QStringList{"300"};
        // The answer is yes, yet the result is Refused: a missing end marker is reported, not
        // offered as a choice.
        QTest::newRow("no end marker") << SealBlockImage(ticketHex(200)) << "300" << plain("B") << true
                                       << O::Refused << QStringList{"no end marker"} << QStringList{"200"};
        // Overwrites the four digits of the check word in a copy, leaving the data as it was, so
        // the stored and calculated values disagree.
        const QString damaged = QString(one).replace(8003, 4, QStringLiteral("1234"));
        const QString damage = QStringLiteral(
            "damaged: its check word does not match its data (the block says 1234, its data gives C667)");
        QTest::newRow("damaged, declined") << damaged << "300" << plain("B") << false << O::Declined
                                           << QStringList{damage} << QStringList{"200 S"};
        // Two questions in a fixed order: the damage first, then the overwriting. Declining the
        // first, as in the row above, means the second is never asked.
        QTest::newRow("damaged, changed") << damaged << "200" << plain("B") << true << O::Replaced
                                          << QStringList{damage, "overwrite 200"} << QStringList{"200"};
        // Each B takes 4 and a ticket 8 more, so 1993 of them need 1993 * 4 + 8 = 7980, exactly
        // the room there is. The old ticket's space counts as free when it is replaced.
        const QString full = blockOf(ticketOfLength(200, 7980));
        QTest::newRow("full block, its own ticket back")
            << full << "200" << plain(QString(1993, u'B')) << true << O::Replaced
            << QStringList{"overwrite 200"} << QStringList{"200"};
        // One more B needs 7984. The size is checked after the overwrite question, and the old
        // ticket stays although the answer was yes.
        QTest::newRow("full block, its ticket one word longer")
            << full << "200" << plain(QString(1994, u'B')) << true << O::TooBig
            << QStringList{"overwrite 200", "too big 7984/7980"} << QStringList{"200"};
        // 40 * 4 + 8 = 168 are needed, while 7980 - 7900 = 80 are free.
        QTest::newRow("too big") << blockOf(ticketOfLength(200, 7900)) << "300" << plain(QString(40, u'B'))
                                 << true << O::TooBig << QStringList{"too big 168/80"} << QStringList{"200"};
    }

    void put()
    {
        QFETCH(QString, image);
        QFETCH(QString, number);
        QFETCH(RunList, runs);
        QFETCH(bool, answer);
        QFETCH(BlockCommands::PutOutcome, outcome);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, entries);
        TicketBlock block;
        block.setImage(image);
        RecordingQuestions questions;
        // One answer serves every question in a row, so a row cannot accept the first and decline
        // the second.
        questions.replaceAnswer = questions.overwriteAnswer = questions.damagedAnswer = answer;
        BlockCommands commands(block, questions);
        const bool storable =
            outcome == BlockCommands::PutOutcome::Stored || outcome == BlockCommands::PutOutcome::Replaced;
        // Taken after setImage, so the last check compares with the block as Put found it.
        const QString before = block.image();
        QCOMPARE(commands.Put(number, runs).outcome, outcome);
        QCOMPARE(questions.asked, asked);
        QCOMPARE(block.list()->entries(), entries);
        // Also shows that loading an image does not by itself count as a change, since the rows
        // that store nothing expect false.
        QCOMPARE(block.changed(), storable);
        if (!storable)
            QCOMPARE(block.image(), before);
    }

    void typedCharacters()
    {
        // Both letter cases are tried across the four keys. Comparing with an optional keeps key 0
        // distinct from no key at all.
        QCOMPARE(BlockCommands::keyOfTypedCharacter(u'p').key, std::optional<int>(0));
        QCOMPARE(BlockCommands::keyOfTypedCharacter(u'S').key, std::optional<int>(1));
        QCOMPARE(BlockCommands::keyOfTypedCharacter(u'i').key, std::optional<int>(2));
        QCOMPARE(BlockCommands::keyOfTypedCharacter(u'O').key, std::optional<int>(3));
        QVERIFY(!BlockCommands::keyOfTypedCharacter(u'p').clearsKeys);
        // A space clears the keys and names none, while a character with no meaning, such as x,
        // does neither.
        QVERIFY(BlockCommands::keyOfTypedCharacter(u' ').clearsKeys);
        QCOMPARE(BlockCommands::keyOfTypedCharacter(u' ').key, std::nullopt);
        QVERIFY(!BlockCommands::keyOfTypedCharacter(u'x').doesSomething());
    }
};

// The class is local to this source file, so the test program's main creates it through this
// function, which it declares under the same name.
std::unique_ptr<QObject> makeBlockCommandsTests()
{
    return std::make_unique<BlockCommandsTest>();
}

#include "tst_BlockCommands.moc"

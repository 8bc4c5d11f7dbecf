/*
 * Renders tickets from hexadecimal images and compares the resulting runs, written out as
 * "kind:text" and joined by bars, with expected strings. An image is read as words of four hex
 * digits: a start word selects the ticket, 1000 ends it, and the words between become text,
 * tokens, separators and line breaks. Most tests go through RenderTicketRuns; those that look at
 * state left behind after a rendering pass a sink of their own to RenderTicket.
 */
#include "CodecTestSupport.h"
#include "codec/Render.h"

#include <QTest>

using codectest::blockImage;
using codectest::describe;
using codectest::fixture;

namespace {
// The control codes come from the first file, the print codes from the second; the comments
// expected in the rows below are taken from these fixtures.
CodeDescriptionFiles testCodes()
{
    return {fixture("codes-crlf.txt"), fixture("print-codes.txt")};
}

// Remembers the last typing colour, which the next typed character takes.
class TypingColourSink : public RunBuilder {
public:
    // Notes the colour and then passes the call on, so the runs are built just as without this
    // class.
    void SetTypingFormat(Rgb colour, const QString& styleLetters) override
    {
        lastColour = colour;
        RunBuilder::SetTypingFormat(colour, styleLetters);
    }
    Rgb lastColour = 0x123456;
};
} // namespace

// The tables hold the word-by-word rules; the last three tests cover what one rendering must not
// leave behind and what happens without description files.
class TestRender : public QObject {
    Q_OBJECT
private slots:
    void ticketContent_data();
    void ticketContent();
    void findsTheWantedTicket_data();
    void findsTheWantedTicket();
    void separatorLeavesTypingPlain();
    void noCarriageReturnCarriedOver();
    void missingDescriptionFiles();
};

void TestRender::ticketContent_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("rendered");

    // The literals join before they are split into words: 0048 0069 0020 000D 000A 2007 400C. The
    // blank shows as ÷, CR LF as ¬ with a line break, and 12 has no print comment, so no separator
    // follows P012.
    QTest::newRow("worked example") << "0048006900200"
                                       "00D000A2007400C"
                                    << "plain:Hi÷¬\\r\\n|control:C007|separator: CUT THE PAPER|plain:\\r\\n"
                                       "|print:P012|plain:\\r\\n";
    // A CR is held until the next word is known: before LF it becomes part of a line break,
    // otherwise it comes out as A13.
    QTest::newRow("CR then a letter") << "000D0041"
                                      << "ascii:A13|plain:A";
    // The first CR is not followed by LF and becomes A13, while the second pairs up with the LF.
    QTest::newRow("CR CR LF") << "000D000D000A"
                              << "ascii:A13|plain:¬\\r\\n";
    QTest::newRow("CR as the last word") << "0041000D"
                                         << "plain:A|ascii:A13";
    QTest::newRow("lone LF") << "000A"
                             << "ascii:A10";
    QTest::newRow("LF then CR LF") << "000A000D000A"
                                   << "ascii:A10|plain:¬\\r\\n";
    // Other ASCII tokens are followed by a one-blank separator; A13 and A10 above are not.
    QTest::newRow("escape gets a separator") << "001B0041"
                                             << "ascii:A27|separator: |plain:A";
    QTest::newRow("characters above 126") << "007F00E90100"
                                          << "ascii:A127|separator: |ascii:A233|separator: "
                                             "|ascii:A256|separator: ";
    QTest::newRow("ASCII token 999") << "03E7"
                                     << "ascii:A999|separator: ";
    // A control token stands on a line of its own. The break before it is left out when nothing
    // precedes it or a line break was just written, as the next row shows.
    QTest::newRow("control first: no break before") << "2007"
                                                    << "control:C007|separator: CUT THE PAPER|plain:\\r\\n";
    QTest::newRow("control after line-break mark") << "000D000A2063"
                                                   << "plain:¬\\r\\n|control:C099|plain:\\r\\n";
    QTest::newRow("control after plain text") << "00412063"
                                              << "plain:A\\r\\n|control:C099|plain:\\r\\n";
    QTest::newRow("control after ASCII token")
        << "001B2063"
        << "ascii:A27|separator: |plain:\\r\\n|control:C099|plain:\\r\\n";
    QTest::newRow("two controls on two lines")
        << "20072007"
        << "control:C007|separator: CUT THE PAPER|plain:\\r\\n|control:C007|separator: CUT THE "
           "PAPER|plain:\\r\\n";
    QTest::newRow("empty comment and tab comment")
        << "200C200D"
        << "control:C012|separator: |plain:\\r\\n|control:C013|separator:\tTAB INSTEAD OF A "
           "SPACE|plain:\\r\\n";
    QTest::newRow("code 0 finds its line") << "2000"
                                           << "control:C000|separator: ZERO CODE|plain:\\r\\n";
    QTest::newRow("print code with comment") << "400A"
                                             << "print:P010|separator: TICKET NUMBER|plain:\\r\\n";
    // The held CR comes out as A13 first, and that token then needs a break before the control
    // like any other text.
    QTest::newRow("CR before a control") << "000D2063"
                                         << "ascii:A13|plain:\\r\\n|control:C099|plain:\\r\\n";
    // Codes are padded to three digits but not cut: 23E8 is 2000 plus 3E8, giving C1000, and 47FF
    // is 4000 plus 7FF, giving P2047.
    QTest::newRow("values of 1000 and more keep every digit")
        << "23E847FF"
        << "control:C1000|plain:\\r\\n|print:P2047|plain:\\r\\n";
    QTest::newRow("other kinds show nothing") << "00411800F0000042"
                                              << "plain:AB";
    QTest::newRow("another ticket's start word is skipped") << "004108CA0042"
                                                            << "plain:AB";
    QTest::newRow("control between letters") << "006820630069"
                                             << "plain:h\\r\\n|control:C099|plain:\\r\\ni";
    QTest::newRow("empty ticket") << ""
                                  << "";
}

void TestRender::ticketContent()
{
    QFETCH(QString, words);
    QFETCH(QString, rendered);
    // 08C8 is the start word of ticket 200, since C8 is 200 in decimal, and 1000 ends the ticket.
    const QString image = blockImage(QLatin1String("08C8") + words + QLatin1String("1000"));
    QCOMPARE(describe(RenderTicketRuns(image, 200, testCodes())), rendered);
}

void TestRender::findsTheWantedTicket_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("rendered");

    // Joined, the words are 08CA 0042 1000 08C9 0041 1000: ticket 202 comes before ticket 201, so
    // the number and not the position must select.
    const QString twoTickets = blockImage(QStringLiteral("08CA004210000"
                                                         "8C900411000"));
    QTest::newRow("first ticket") << twoTickets << 202 << "plain:B";
    QTest::newRow("second ticket") << twoTickets << 201 << "plain:A";
    QTest::newRow("no such ticket") << twoTickets << 250 << "";
    QTest::newRow("empty image") << QString() << 201 << "";
    QTest::newRow("lower-case image") << QStringLiteral(":08c90068000d000a1000") << 201 << "plain:h¬\\r\\n";
    // Without an end word the rest of the image is rendered, fill included.
    QTest::newRow("no end word") << QStringLiteral(":08C900410000") << 201 << "plain:A|ascii:A0|separator: ";
    // The words here are 008C and 9004. The digits 08C9 occur only across their border, which must
    // not count as a start.
    QTest::newRow("ticket start is not at a word position") << QStringLiteral(":008C9004") << 201 << "";
}

void TestRender::findsTheWantedTicket()
{
    QFETCH(QString, image);
    QFETCH(int, number);
    QFETCH(QString, rendered);
    QCOMPARE(describe(RenderTicketRuns(image, number, testCodes())), rendered);
}

void TestRender::separatorLeavesTypingPlain()
{
    TypingColourSink sink;
    // The ticket ends on the separator after A27, so a colour left over from it would still be set
    // at the end.
    RenderTicket(blockImage(QStringLiteral("08C8001B1000")), 200, testCodes(), sink);
    QCOMPARE(describe(sink.runs()), QStringLiteral("ascii:A27|separator: "));
    // Whatever is typed after the ticket must take the plain colour, not that of the separator.
    QCOMPARE(sink.lastColour, PlainColour);
}

void TestRender::noCarriageReturnCarriedOver()
{
    // Ticket 202 runs to the end of the image on a CR; rendering it must not leave an "A13"
    // waiting for the next rendering.
    const QString image = QStringLiteral(":08C9004110000"
                                         "8CA0042000D");
    TypingColourSink sink;
    RenderTicket(image, 202, testCodes(), sink);
    QCOMPARE(describe(sink.runs()), QStringLiteral("plain:B|ascii:A13"));
    // Uses the same sink on purpose and expects only ticket 201, so neither the earlier runs nor a
    // held CR may remain.
    RenderTicket(image, 201, testCodes(), sink);
    QCOMPARE(describe(sink.runs()), QStringLiteral("plain:A"));
}

void TestRender::missingDescriptionFiles()
{
    // Without the files the tokens still appear, but no separator follows them. The break after
    // P007 and the ticket's own CR LF are both plain and so share one run.
    const CodeDescriptionFiles none = CodeDescriptionFiles::inFolder(QStringLiteral("/nonexistent-folder"));
    QCOMPARE(describe(RenderTicketRuns(blockImage(QStringLiteral("08C820074007000D000A1000")), 200, none)),
             QStringLiteral("control:C007|plain:\\r\\n|print:P007|plain:\\r\\n¬\\r\\n"));
}

QTEST_GUILESS_MAIN(TestRender)
#include "tst_Render.moc"

/*
 * Checks the way from coloured editor text to the hex words of a ticket, and back. CompileTicket
 * is tried on hand-made runs with known words and on text it must refuse. Tickets are also
 * rendered with RenderTicketRuns and compiled again, which must give the same words.
 * TicketCompiler is fed piece by piece as well, and FindForeignColours must report the text that
 * compiling would leave out because of its colour.
 */
#include "CodecTestSupport.h"
#include "codec/CodeWords.h"
#include "codec/Compile.h"
#include "codec/Render.h"

#include <QRandomGenerator>
#include <QTest>

using codectest::blockImage;
using codectest::describe;
using codectest::fixture;
using codectest::runs;

namespace {
// Colour decides how text is compiled: black gives characters, green gives nothing, and magenta,
// red and blue hold the A, C and P tokens.
constexpr Rgb Plain = PlainColour;
constexpr Rgb Green = SeparatorColour;
constexpr Rgb Magenta = AsciiTokenColour;
constexpr Rgb Red = ControlTokenColour;
constexpr Rgb Blue = PrintTokenColour;

// Both ends are included. The base sets the kind bits: 0 for characters, 8192 (2000 hex) for
// control codes and 16384 (4000 hex) for print codes.
QString wordRange(int from, int to, int kindBase)
{
    QString hex;
    for (int v = from; v <= to; ++v)
        hex += WordHex(kindBase + v);
    return hex;
}
} // namespace

class TestCompile : public QObject {
    Q_OBJECT
private slots:
    void words_data();
    void words();
    void refused_data();
    void refused();
    void roundTrip_data();
    void roundTrip();
    void randomTicketsRoundTrip();
    void piecesBeyondTheGivenLength();
    void foreignColours_data();
    void foreignColours();
};

// Each expected ticket starts with 08C9, which is 0800 plus 201, and ends with 1000. An empty text
// still gives these two words.
void TestCompile::words_data()
{
    QTest::addColumn<RunList>("text");
    QTest::addColumn<QString>("hex");

    QTest::newRow("empty editor") << RunList() << "08C91000";
    // The mark ÷ gives 0020 and ¬ gives 000D000A, while the real line breaks and the green comment
    // give nothing. C007 becomes 2007, and P012 becomes 400C because its digits are decimal.
    QTest::newRow("worked example") << runs({{Plain, "Hi÷¬\r\n"},
                                             {Red, "C007"},
                                             {Green, " CUT"},
                                             {Plain, "\r\n"},
                                             {Blue, "P012"},
                                             {Plain, "\r\n"}})
                                    << "08C9004800690020000D000A2007400C1000";
    // Four digits come from rendering a character word of 1000 to 2047.
    QTest::newRow("ASCII token takes four digits") << runs({{Magenta, "A1234"}}) << "08C904D21000";
    // Leading zeros do not use up the number: 1299 is 0513.
    QTest::newRow("ASCII token with leading zeros") << runs({{Magenta, "A0001299"}}) << "08C905131000";
    // 123 gives 007B, and the black 4 gives its own character word 0034. The colour change is all
    // that parts them.
    QTest::newRow("ASCII token's fourth digit in black is a character")
        << runs({{Magenta, "A123"}, {Plain, "4"}}) << "08C9007B00341000";
    // A token letter without digits counts as number 0.
    QTest::newRow("ASCII token without digits") << runs({{Plain, "x"}, {Magenta, "A"}})
                                                << "08C900780000"
                                                   "1000";
    // The next letter ends the number before it, so 13 and 10 stay apart within one run.
    QTest::newRow("ASCII tokens back to back") << runs({{Magenta, "A13A10"}}) << "08C9000D000A1000";
    QTest::newRow("digit in another colour ends the number")
        << runs({{Red, "C"}, {Plain, "5"}}) << "08C9200000351000";
    QTest::newRow("control and print numbers of any length")
        << runs({{Red, "C0000007"}, {Blue, "P2047"}, {Red, "C2047"}}) << "08C9200747FF27FF1000";
    QTest::newRow("marks only in black")
        << runs({{Plain, "¬÷"}, {Green, "¬÷"}, {Red, "¬÷"}, {Magenta, "¬÷"}}) << "08C9000D000A00201000";
    // Line breaks and tabs only lay out the text; a real line end has to be written as ¬.
    QTest::newRow("layout line breaks give nothing")
        << runs({{Plain, "a\r\nb\tc"}}) << "08C90061006200631000";
    // The arrow cannot be compiled in black, but in a comment it must not cause a refusal either.
    QTest::newRow("green gives nothing") << runs({{Green, "A13 C007 x → ¬"}}) << "08C91000";
    QTest::newRow("typed blank") << runs({{Plain, " "}}) << "08C900201000";
    // The words hold Windows-1252 codes, not Unicode: € is U+20AC but gives 0080.
    QTest::newRow("Windows-1252 characters") << runs({{Plain, "é€ÿŸ"}})
                                             << "08C900E90080"
                                                "00FF009F1000";
    // Red accepts only C, magenta only A and blue only P. Digits after a wrong letter are dropped
    // with it.
    QTest::newRow("letter in a wrong colour")
        << runs({{Red, "A12"}, {Magenta, "C7"}, {Blue, "C"}}) << "08C91000";
    // Colours must match exactly: FF0001 is one step away from red and is ignored without an
    // error.
    QTest::newRow("unknown colour") << runs({{0x123456, "X"}, {0xFF0001, "C7"}}) << "08C91000";
    // The 7 comes before any letter and is dropped. The x ends C1, so the 2 after it is dropped as
    // well.
    QTest::newRow("stray token digits") << runs({{Red, "7C1x2"}}) << "08C920011000";
    // A token's digits may lie in several runs when only a style differs.
    RunList split = runs({{Red, "C0"}, {Red, "07"}});
    // Bold makes the second run differ in style only, so 07 must still continue C0.
    split[1].bold = true;
    QTest::newRow("number across runs of one colour") << split << "08C920071000";
}

void TestCompile::words()
{
    QFETCH(RunList, text);
    QFETCH(QString, hex);
    const CompileResult result = CompileTicket(text, 201);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.hex, hex);
}

// A value has eleven bits, so 2047 is the largest; anything above would run into the kind bits.
// The messages quote the token as typed, so that the user can find it.
void TestCompile::refused_data()
{
    QTest::addColumn<RunList>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("error");

    QTest::newRow("control code 2048")
        << runs({{Plain, "ok"}, {Red, "C2048"}}) << 201
        << "The control code C2048 is too large: control and print codes go up to 2047.";
    // Twenty digits do not fit even a 64-bit integer, yet the code must be refused and quoted in
    // full.
    QTest::newRow("huge print code")
        << runs({{Blue, "P99999999999999999999"}}) << 201
        << "The print code P99999999999999999999 is too large: control and print "
           "codes go up to 2047.";
    // The low sixteen bits of 65536 are all zero, so a number cut to a word would pass as C0. No
    // text follows, so the check must also happen when the input ends.
    QTest::newRow("code at the very end") << runs({{Red, "C65536"}}) << 201
                                          << "The control code C65536 is too large: control and print codes "
                                             "go up to 2047.";
    QTest::newRow("ASCII code 2048") << runs({{Magenta, "A2048"}}) << 201
                                     << "The ASCII code A2048 is too large: character codes go up to 2047.";
    // A digit typed into a rendered four-digit token: no digit of the token may be dropped.
    QTest::newRow("ASCII token of five digits")
        << runs({{Plain, "x"}, {Magenta, "A12999"}, {Plain, "y"}}) << 201
        << "The ASCII code A12999 is too large: character codes go up to 2047.";
    QTest::newRow("ASCII token of five digits across runs")
        << runs({{Magenta, "A2047"}, {Magenta, "1"}}) << 201
        << "The ASCII code A20471 is too large: character codes go up to 2047.";
    QTest::newRow("arrow") << runs({{Plain, "a→b"}}) << 201
                           << "The character \"→\" (U+2192) cannot be sent to the printer.";
    // This character takes two UTF-16 units, but the message must show it whole with its full code
    // point.
    QTest::newRow("outside the basic plane")
        << runs({{Plain, "😀"}}) << 201 << "The character \"😀\" (U+1F600) cannot be sent to the printer.";
    // In Windows-1252 the code 80 is the euro sign, so passing U+0080 through would print a
    // different character.
    QTest::newRow("C1 control without a Windows-1252 code")
        << runs({{Plain, "\u0080"}}) << 201
        << "The character \"\u0080\" (U+0080) cannot be sent "
           "to the printer.";
    // Added to 0800, 2048 would give 1000, the word that ends a ticket.
    QTest::newRow("ticket number")
        << RunList() << 2048 << "The ticket number 2048 cannot be stored: ticket numbers go up to 2047.";
}

// On an error the hex must be empty, even where good text such as "ok" came before the bad token.
// A caller never gets half a ticket.
void TestCompile::refused()
{
    QFETCH(RunList, text);
    QFETCH(int, number);
    QFETCH(QString, error);
    const CompileResult result = CompileTicket(text, number);
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
    QVERIFY(result.hex.isEmpty());
}

// The rows hold only the words between ticket start and ticket end. Since ¬ compiles to the pair
// 000D000A, a CR or LF that is alone or in reverse order must be rendered in some other way to
// come back unchanged.
void TestCompile::roundTrip_data()
{
    QTest::addColumn<QString>("content");

    for (int c = 0; c < 256; ++c)
        QTest::addRow("character %d", c) << WordHex(c);
    QTest::newRow("every character in a row") << wordRange(0, 255, 0);
    // The ranges meet at 1000, where the token grows from three digits to four.
    QTest::newRow("ASCII tokens 256..999") << wordRange(256, 999, 0);
    QTest::newRow("ASCII tokens 1000..2047") << wordRange(1000, 2047, 0);
    QTest::newRow("CR LF") << "000D000A";
    QTest::newRow("LF CR") << "000A000D";
    QTest::newRow("CR CR LF") << "000D000D000A";
    QTest::newRow("CR LF CR LF") << "000D000A000D000A";
    QTest::newRow("LF LF") << "000A000A";
    QTest::newRow("CR CR") << "000D000D";
    QTest::newRow("CR before a control") << "000D2001";
    QTest::newRow("line end before a control") << "000D000A2001000D000A";
    QTest::newRow("CR before a print") << "0041000D4001";
    QTest::newRow("every control code") << wordRange(0, 2047, 8192);
    QTest::newRow("every print code") << wordRange(0, 2047, 16384);
    QTest::newRow("codes with comments between text") << "00482007000C0069200C0020400A200D0041000D";
    QTest::newRow("mixed line") << "005400690063006B0065007400200031000D000A4014000D000A2001";
}

// The start word 08C9 and the number passed to both calls must agree on 201. On a mismatch the
// rendered runs are printed, which shows whether text or colour went wrong.
void TestCompile::roundTrip()
{
    QFETCH(QString, content);
    const QString ticket = QLatin1String("08C9") + content + QLatin1String("1000");
    // Comments with token-like text and a tab must stay inert.
    const CodeDescriptionFiles codes{fixture("codes-crlf.txt"), fixture("codes-cr.txt")};
    const RunList rendered = RenderTicketRuns(blockImage(ticket), 201, codes);
    const CompileResult result = CompileTicket(rendered, 201);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QVERIFY2(result.hex == ticket, qPrintable(describe(rendered)));
}

// Tickets of random words of every kind over the whole value range, line ends and lone CRs and
// LFs among them: rendering and compiling gives back the ticket's own words.
void TestCompile::randomTicketsRoundTrip()
{
    const CodeDescriptionFiles codes{fixture("codes-crlf.txt"), fixture("codes-cr.txt")};
    // The fixed seed gives the same tickets on each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int ticket = 0; ticket < 300; ++ticket) {
        QString content;
        const int length = random.bounded(1, 60);
        for (int i = 0; i < length; ++i) {
            // Values 4 and 5 both reach the default branch, so plain text comes up twice as often
            // as each other kind.
            switch (random.bounded(6)) {
            case 0:
                content += WordHex(random.bounded(2048));
                break;
            case 1:
                content += WordHex(8192 + random.bounded(2048));
                break;
            case 2:
                content += WordHex(16384 + random.bounded(2048));
                break;
            case 3:
                // Half of these are whole line ends; the rest are split evenly between a lone CR
                // and a lone LF.
                content += QLatin1String(random.bounded(2)   ? "000D000A"
                                         : random.bounded(2) ? "000D"
                                                             : "000A");
                break;
            default: // text and digits, which sit next to tokens
                // Half of these are digits, since a digit right after a token must not be taken
                // into its number.
                content += WordHex(random.bounded(2) ? 0x30 + random.bounded(10) : random.bounded(32, 127));
            }
        }
        const QString words = QLatin1String("08C9") + content + QLatin1String("1000");
        const RunList rendered = RenderTicketRuns(blockImage(words), 201, codes);
        const CompileResult result = CompileTicket(rendered, 201);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QVERIFY2(result.hex == words,
                 qPrintable(words + QLatin1String(" rendered as ") + describe(rendered)));
    }
}

// A caller may give a length that is too short (or none): the words still all arrive, the
// token that goes on from one piece into the next included.
void TestCompile::piecesBeyondTheGivenLength()
{
    // Each ¬ grows from one character to eight hex digits, so the output far exceeds the given
    // length of 0. C0 and 07 arrive in separate calls and must still give 2007.
    const RunList text = runs({{Plain, QString(300, u'\u00AC')}, {Red, "C0"}, {Red, "07"}, {Magenta, "A13"}});
    QString expected = QStringLiteral("08C9");
    for (int i = 0; i < 300; ++i)
        expected += QLatin1String("000D000A");
    expected += QLatin1String("2007000D1000");
    TicketCompiler compiler(201, 0);
    for (const TextRun& run : text)
        compiler.feed(run.text, run.colour);
    // CompileTicket must agree with the compiler that was fed by hand.
    QCOMPARE(compiler.finish().hex, expected);
    QCOMPARE(CompileTicket(text, 201).hex, expected);
}

void TestCompile::foreignColours_data()
{
    QTest::addColumn<RunList>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("warning");

    QTest::newRow("the five colours")
        << runs({{Plain, "a"}, {Green, " x"}, {Magenta, "A1"}, {Red, "C7"}, {Blue, "P1"}}) << 0 << "";
    // The count covers both foreign runs, four characters of P012 and five of " BOLD" with its
    // blank. Only the first character is named in the warning.
    QTest::newRow("LibreOffice's blue and green")
        << runs({{Plain, "Hi¬\r\n"}, {0x2A6099, "P012"}, {Plain, "\r\n"}, {0x00A933, " BOLD"}}) << 9
        << "9 characters of this ticket have a colour that is none of the five ticket colours and will not "
           "be "
           "compiled, the first of them \"P\" on line 2, coloured #2A6099.";
    QTest::newRow("one character")
        << runs({{Plain, "ab\r\ncd\re"}, {0x0000FE, "P"}}) << 1
        << "1 character of this ticket has a colour that is none of the five ticket "
           "colours and will not be compiled: \"P\" on line 3, coloured #0000FE.";
    QTest::newRow("line breaks never count") << runs({{0x111111, "\r\n\r\n"}, {Plain, "x"}}) << 0 << "";
    // The count is of characters, not UTF-16 units, so the surrogate pair counts once.
    QTest::newRow("a character outside the basic plane stays whole")
        << runs({{0x010101, "😀"}}) << 1
        << "1 character of this ticket has a colour that is none of the five ticket colours and will not be "
           "compiled: \"😀\" on line 1, coloured #010101.";
}

void TestCompile::foreignColours()
{
    QFETCH(RunList, text);
    QFETCH(int, count);
    QFETCH(QString, warning);
    const ForeignColourReport report = FindForeignColours(text);
    QCOMPARE(report.count, count);
    QCOMPARE(report.warning, warning);
}

QTEST_GUILESS_MAIN(TestCompile)
#include "tst_Compile.moc"

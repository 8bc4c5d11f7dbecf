// The rich-text control: CR LF positions, selection colour and style, runs, files, clipboard.
#include "EditorTestSupport.h"
#include "codec/Compile.h"
#include "codec/Render.h"
#include "editor/RichTextBox.h"

#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

using namespace EditorTest;

// Drives a RichTextBox through its public calls and checks text, positions, colours and runs
// against literal values. Content goes in through SetText, SetRuns, typing, pasting, loading or
// rendering, and is read back through Text, Runs and the selection calls. Positions passed to the
// box count a line break as two characters, CR and LF, so the numbers in these tests depend on
// that. Coloured content is written in a short notation, a colour letter and then the text in
// braces, which parseNotation turns into runs and notation turns back. The slots build their own
// boxes and share no state, though two of them write to the application clipboard.
class TestRichTextBox : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: the table is filled first,
    // then the test runs once per row. Renaming one without the other breaks the pairing.
    void textReadsLineBreaksAsCrLf_data();
    void textReadsLineBreaksAsCrLf();
    void caretPositionsCountCrLfAsTwo();
    void selectionLengthAndTextSpanLineBreaks();
    void selColorIsTheCharacterBeforeTheCaret();
    void typingFormatHoldsUntilTheCaretMoves();
    void selectionColourAndStyles();
    void setRunsReplacesContentWithOneChange();
    void setTextEmptiesAndRaisesChange();
    void setRunsLeavesTheCaretAtTheEndInView_data();
    void setRunsLeavesTheCaretAtTheEndInView();
    void enterAlwaysGivesAParagraphBreak_data();
    void enterAlwaysGivesAParagraphBreak();
    void rightMarginInTwips();
    void editorFontIsFixedPitchCourier();
    void savedFileReadsBackWithTheSameColours();
    void failedLoadKeepsTheContent();
    void foreignPasteArrivesPlainInTheTypingFormat();
    void ownCopyKeepsColours();
    void renderingThroughTheInsertersMatchesTheRuns();
    void compileFollowsEveryRecolouring();
    void setRunsOfALongTicket();
};

void TestRichTextBox::textReadsLineBreaksAsCrLf_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("crlf") << "ab\r\ncd"
                          << "ab\r\ncd";
    QTest::newRow("trailing break") << "ab\r\n"
                                    << "ab\r\n";
    QTest::newRow("empty lines") << "\r\n\r\nx"
                                 << "\r\n\r\nx";
    // A lone CR and a lone LF each grow to two characters, so five characters go in and seven come
    // out.
    QTest::newRow("lone cr and lf become line breaks") << "a\rb\nc"
                                                       << "a\r\nb\r\nc";
    QTest::newRow("unicode separators") << QString("a\u2028b\u2029c") << "a\r\nb\r\nc";
    // QTextEdit::toPlainText turns U+00A0 into an ordinary space, so this row fails if the text is
    // read that way.
    QTest::newRow("no-break space kept") << QString("a\u00A0b") << QString("a\u00A0b");
}

void TestRichTextBox::textReadsLineBreaksAsCrLf()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    RichTextBox box;
    box.SetText(given);
    QCOMPARE(box.Text(), expected);
    QCOMPARE(box.TextLength(), expected.size());
    // CharAt uses the same zero-based positions as Text: in "ab\r\ncd" index 2 is the CR, 3 the LF
    // and 4 the "c".
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(box.CharAt(i), expected.at(i));
    QCOMPARE(box.TextEndsWithLineBreak(), expected.endsWith("\r\n"));
}

void TestRichTextBox::caretPositionsCountCrLfAsTwo()
{
    RichTextBox box;
    // The characters sit at a0 b1 CR2 LF3 c4 d5 CR6 LF7 CR8 LF9 x10, so the end is 11. Positions
    // 3, 7 and 9 fall inside a break and are left out of the loop.
    box.SetText("ab\r\ncd\r\n\r\nx");
    // Every position that is not between a CR and its LF reads back as set.
    for (int p : {0, 1, 2, 4, 5, 6, 8, 10, 11}) {
        box.SetSelStart(p);
        QCOMPARE(box.SelStart(), p);
        QCOMPARE(box.SelLength(), 0);
    }
    box.SetSelStart(3); // between CR and LF: before the line break
    QCOMPARE(box.SelStart(), 2);
    // Out-of-range positions are clamped: 99 to the end, 11, and -5 to 0.
    box.SetSelStart(99);
    QCOMPARE(box.SelStart(), 11);
    box.SetSelStart(-5);
    QCOMPARE(box.SelStart(), 0);
}

void TestRichTextBox::selectionLengthAndTextSpanLineBreaks()
{
    RichTextBox box;
    box.SetText("ab\r\ncd\r\nef");
    box.SetSelStart(1);
    // From position 1, four characters are b, CR, LF and c.
    box.SetSelLength(4);
    QCOMPARE(box.SelText(), QString("b\r\nc"));
    QCOMPARE(box.SelLength(), 4);
    box.SetSelText("XY\r\nZ");
    QCOMPARE(box.Text(), QString("aXY\r\nZd\r\nef"));
    // The caret ends behind the inserted text: start 1 plus the five characters of "XY\r\nZ" is 6.
    QCOMPARE(box.SelStart(), 6);
    QCOMPARE(box.SelLength(), 0);
    // The text now has its second CR at 7 and LF at 8, so position 8 lies inside the break and the
    // start moves back to 7. The length of 100 is cut at the end of the text.
    box.SetSelStart(8);
    box.SetSelLength(100);
    QCOMPARE(box.SelText(), QString("\r\nef"));
}

void TestRichTextBox::selColorIsTheCharacterBeforeTheCaret()
{
    RichTextBox box;
    // The letters are p for plain, c control token, a ASCII token, g separator and b print token.
    // The break occupies 10 and 11, so 12 is the start of the second line and 13 is just behind
    // its "P".
    box.SetRuns(parseNotation("p{ab}c{C007}g{ CUT}p{⏎}b{P012}"));
    const QList<QPair<int, Rgb>> expected = {
        {0, PlainColour},        {2, PlainColour},     {3, ControlTokenColour},
        {6, ControlTokenColour}, {8, SeparatorColour}, {12, PlainColour} /* after the line break */,
        {13, PrintTokenColour}};
    for (const auto& [pos, colour] : expected) {
        box.SetSelStart(pos);
        QCOMPARE(box.SelColor(), colour);
    }
    // A character inserted without any colour reads black.
    RichTextBox bare;
    // Writes through a cursor on the document, going around the box's own inserters, so that the
    // character carries no foreground colour.
    QTextCursor(bare.document()).insertText("x", QTextCharFormat());
    bare.SetSelStart(1);
    QCOMPARE(bare.SelColor(), PlainColour);
}

void TestRichTextBox::typingFormatHoldsUntilTheCaretMoves()
{
    RichTextBox box;
    box.SetRuns(parseNotation("p{⏎}c{C007}"));
    box.SetSelStart(2);
    // The typing format must be set after the caret is placed, because moving the caret drops it.
    // Here it overrides the plain line break before position 2.
    box.SetTypingFormat(AsciiTokenColour, QString());
    QCOMPARE(box.SelColor(), AsciiTokenColour);
    box.InsertText("A");
    QCOMPARE(notation(box.Runs()), QString("p{⏎}a{A}c{C007}"));
    // Position 1 is inside the CR LF, so the caret goes to 0, which still counts as a move away
    // from 3.
    box.SetSelStart(1);
    box.SetSelStart(2); // moved away and back: the character before counts again
    QCOMPARE(box.SelColor(), PlainColour);
    box.SetSelStart(3);
    QCOMPARE(box.SelColor(), AsciiTokenColour);
}

void TestRichTextBox::selectionColourAndStyles()
{
    RichTextBox box;
    box.SetText("abcdef");
    box.SetSelStart(1);
    box.SetSelLength(3);
    // The setters change the selected text and leave the selection in place, so the five calls in
    // a row all act on "bcd".
    box.SetSelColor(ControlTokenColour);
    box.SetSelBold(true);
    box.SetSelItalic(true);
    box.SetSelUnderline(true);
    box.SetSelStrikethru(true);
    const RunList runs = box.Runs();
    // The notation shows colour and text but no styles, hence the separate flag checks. QCOMPARE
    // leaves the test on a mismatch, so the indexes below are reached with three runs present.
    QCOMPARE(notation(runs), QString("p{a}c{bcd}p{ef}"));
    QVERIFY(runs[1].bold && runs[1].italic && runs[1].underline && runs[1].strikethrough);
    QVERIFY(!runs[0].bold && !runs[2].bold);
    // The inserters' format switches every style off again.
    box.SetSelStart(1);
    box.SetSelLength(3);
    // With a selection, SetTypingFormat reformats the selected text as well. An empty style string
    // clears the styles, while "BU" further down sets bold and underline.
    box.SetTypingFormat(PrintTokenColour, QString());
    const RunList plain = box.Runs();
    QCOMPARE(notation(plain), QString("p{a}b{bcd}p{ef}"));
    QVERIFY(!plain[1].bold && !plain[1].italic && !plain[1].underline && !plain[1].strikethrough);
    box.SetTypingFormat(PrintTokenColour, "BU");
    QVERIFY(box.Runs()[1].bold && box.Runs()[1].underline && !box.Runs()[1].italic);
}

void TestRichTextBox::setRunsReplacesContentWithOneChange()
{
    RichTextBox box;
    box.SetText("old");
    // Created after SetText so that the count covers SetRuns alone.
    QSignalSpy changes(&box, &RichTextBox::Change);
    RunList runs = parseNotation("p{Hi÷¬⏎}c{C007}g{ CUT}p{⏎}b{P012}p{⏎}");
    // A run with its own colour, style, family and size: the full comparison of runs below covers
    // these fields, which the notation would not show.
    TextRun styled;
    styled.text = "T";
    styled.colour = 0x123456;
    styled.bold = true;
    styled.fontFamily = "Serif";
    styled.pointSize = 14;
    runs.append(styled);
    box.SetRuns(runs);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(box.Runs(), runs);
    QCOMPARE(box.Text(), runsText(runs));
}

void TestRichTextBox::setTextEmptiesAndRaisesChange()
{
    RichTextBox box;
    QSignalSpy changes(&box, &RichTextBox::Change);
    box.SetText("");
    // Change is raised even though the box was already empty. The SetRuns and second SetText that
    // follow bring the count to three.
    QCOMPARE(changes.count(), 1);
    box.SetRuns(parseNotation("c{C007}"));
    box.SetText("");
    QCOMPARE(changes.count(), 3);
    QVERIFY(box.TextIsEmpty());
    box.InsertText("x"); // a fresh start is plain, not the colour of what was removed
    QCOMPARE(notation(box.Runs()), QString("p{x}"));
}

void TestRichTextBox::setRunsLeavesTheCaretAtTheEndInView_data()
{
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectTo");
    QTest::newRow("caret at the start") << 0 << 0;
    QTest::newRow("caret inside") << 7 << 7;
    // The first number becomes the anchor and the second the caret, so the last two rows cover the
    // same text with the caret at opposite ends.
    QTest::newRow("a selection") << 3 << 40;
    QTest::newRow("a selection made backwards") << 40 << 3;
}

void TestRichTextBox::setRunsLeavesTheCaretAtTheEndInView()
{
    QFETCH(int, selectFrom);
    QFETCH(int, selectTo);
    RichTextBox box;
    box.resize(300, 120);
    box.show();
    // Scroll range and cursor rectangle depend on the laid-out viewport, so the window has to be
    // on screen before they are measured.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    RunList runs;
    for (int i = 0; i < 60; ++i)
        runs += parseNotation("p{line÷¬⏎}c{C007}");
    box.SetRuns(runs);
    // Puts the caret away from the end and the view at the top, so that the checks cannot pass on
    // what the first SetRuns left behind. These are document positions, where a break counts as
    // one.
    QTextCursor c = box.textCursor();
    c.setPosition(selectFrom);
    c.setPosition(selectTo, QTextCursor::KeepAnchor);
    box.setTextCursor(c);
    box.verticalScrollBar()->setValue(0);

    box.SetRuns(runs + parseNotation("p{end}b{P012}"));
    const QTextCursor caret = box.textCursor();
    // What typing takes next is the format at the new caret, not that of the old content.
    QCOMPARE(box.currentCharFormat(), caret.charFormat());
    QVERIFY(!caret.hasSelection());
    // characterCount includes the closing paragraph separator, so the last caret position is one
    // less.
    QCOMPARE(caret.position(), box.document()->characterCount() - 1);
    // Scrolled down from the top far enough to show the caret.
    QVERIFY(box.verticalScrollBar()->value() > box.verticalScrollBar()->maximum() / 2);
    QVERIFY(box.viewport()->rect().contains(box.cursorRect()));
}

void TestRichTextBox::enterAlwaysGivesAParagraphBreak_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("enter") << int(Qt::NoModifier);
    QTest::newRow("shift+enter") << int(Qt::ShiftModifier);
    QTest::newRow("ctrl+enter") << int(Qt::ControlModifier);
}

void TestRichTextBox::enterAlwaysGivesAParagraphBreak()
{
    QFETCH(int, modifiers);
    RichTextBox box;
    box.SetText("ab");
    box.SetSelStart(1);
    // QTextEdit normally inserts a line separator, not a new paragraph, on Shift+Enter. The caret
    // moves from 1 to 3 because the break counts as two.
    QTest::keyClick(&box, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(box.Text(), QString("a\r\nb"));
    QCOMPARE(box.SelStart(), 3);
}

void TestRichTextBox::rightMarginInTwips()
{
    RichTextBox box;
    // 1500 twips giving 100 pixels is 15 twips to the pixel, the ratio at 96 dots per inch.
    box.SetRightMargin(1500);
    QCOMPARE(box.lineWrapMode(), QTextEdit::FixedPixelWidth);
    QCOMPARE(box.lineWrapColumnOrWidth(), 100);
}

void TestRichTextBox::editorFontIsFixedPitchCourier()
{
    RichTextBox box;
    // 9.75 points is 13 pixels at 96 dots per inch.
    QCOMPARE(box.document()->defaultFont().pointSizeF(), 9.75);
    QVERIFY(box.document()->defaultFont().fixedPitch());
    QCOMPARE(box.document()->defaultFont().styleHint(), QFont::TypeWriter);
}

void TestRichTextBox::savedFileReadsBackWithTheSameColours()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ticket.K4T");
    RichTextBox box;
    // The é, the braces and the backslash check that the file format carries such characters
    // through unchanged.
    box.SetRuns(parseNotation("p{Hi÷¬⏎}c{C007}g{ CUT THE PAPER}p{⏎}a{A27}g{ }p{é{}\\}⏎}b{P012}p{⏎}"));
    QString error;
    QVERIFY2(box.SaveFile(path, &error), qPrintable(error));
    // Loads into a second box, so nothing left in the first can make the comparison succeed.
    RichTextBox other;
    QVERIFY2(other.LoadFile(path, &error), qPrintable(error));
    QCOMPARE(notation(other.Runs()), notation(box.Runs()));
    QCOMPARE(other.Text(), box.Text());
}

void TestRichTextBox::failedLoadKeepsTheContent()
{
    QTemporaryDir dir;
    RichTextBox box;
    box.SetRuns(parseNotation("p{keep}c{C1}"));
    // The spy starts after the content is set, so the zero below means the failed load raised no
    // Change.
    QSignalSpy changes(&box, &RichTextBox::Change);
    QString error;
    QVERIFY(!box.LoadFile(dir.filePath("missing.K4T"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(notation(box.Runs()), QString("p{keep}c{C1}"));
    QCOMPARE(changes.count(), 0);
    // The parent folders do not exist, and saving is expected to fail rather than create them.
    QVERIFY(!box.SaveFile(dir.filePath("no/such/folder/t.K4T"), &error));
    QVERIFY(!error.isEmpty());
}

void TestRichTextBox::foreignPasteArrivesPlainInTheTypingFormat()
{
    RichTextBox box;
    box.SetText("ab");
    box.SetSelStart(1);
    auto mime = std::make_unique<QMimeData>();
    // The clipboard offers red HTML and plain text together. The expected run has the typing
    // format's colour, so the HTML colour must not get through.
    mime->setHtml("<span style='color:#ff0000'>C007</span><br>x");
    mime->setText("C007\nx");
    // The clipboard takes ownership of the data, hence release.
    QApplication::clipboard()->setMimeData(mime.release());
    box.SetTypingFormat(SeparatorColour, QString());
    box.paste();
    QCOMPARE(notation(box.Runs()), QString("p{a}g{C007⏎x}p{b}"));
}

void TestRichTextBox::ownCopyKeepsColours()
{
    RichTextBox box;
    box.SetRuns(parseNotation("p{ab}c{C007}g{ CUT}p{⏎}"));
    box.SetSelStart(2);
    // Ten characters are the four of "C007", the four of " CUT" and the two of the break. On the
    // clipboard that break is a single LF.
    box.SetSelLength(10);
    box.copy();
    QCOMPARE(QApplication::clipboard()->text(), QString("C007 CUT\n"));
    box.SetSelStart(0);
    box.paste();
    // The pasted break and the old "ab" are both plain, so they read back as one run.
    QCOMPARE(notation(box.Runs()), QString("c{C007}g{ CUT}p{⏎ab}c{C007}g{ CUT}p{⏎}"));
}

void TestRichTextBox::renderingThroughTheInsertersMatchesTheRuns()
{
    // H i blank CR LF, a lone CR before "A", C007, P012, ESC, two control codes in a row.
    const QString image = ":08C9004800690020000D000A000D0041200740"
                          "0C001B20142001"
                          "1000";
    const CodeDescriptionFiles files = CodeDescriptionFiles::inFolder(fixtures());
    RichTextBox box;
    box.SetText("old text");
    // Old text with the caret inside it shows that rendering replaces the content instead of
    // inserting at the caret.
    box.SetSelStart(3);
    RenderTicket(image, 201, files, box);
    // The same image rendered without a box gives the reference. The literal below it also pins
    // the result, in case both renderings change together.
    const RunList expected = RenderTicketRuns(image, 201, files);
    QCOMPARE(notation(box.Runs()), notation(expected));
    QCOMPARE(notation(box.Runs()),
             QString("p{Hi÷¬⏎}a{A13}p{A⏎}c{C007}g{ CUT THE PAPER}p{⏎}b{P012}g{ DOUBLE "
                     "WIDTH}p{⏎}a{A27}g{ }p{⏎}c{C020}g{ BOLD ON}p{⏎}c{C001}g{ LINE FEED}p{⏎}"));
    const CompileResult compiled = CompileTicket(box.Runs(), 201);
    // Compiling reverses the rendering: C007 gives 2007, P012 gives 400C and A27 gives 001B.
    // Descriptions and the breaks laid out around tokens add nothing to the hex. mid(1) drops the
    // leading colon.
    QCOMPARE(compiled.hex, image.mid(1));
}

// Put compiles straight from the document, which keeps the colours of its formats between
// compiles: each recolouring, to a colour new to the document or back to an old one, shows.
void TestRichTextBox::compileFollowsEveryRecolouring()
{
    RichTextBox box;
    box.SetText("C7\r\nA65");
    // All plain, so "C7" and "A65" compile letter by letter, and the line break adds no words.
    QCOMPARE(box.CompileTicket(201).hex, QString("08C900430037004100360035"
                                                 "1000"));
    // The steps build on one another. Control colour turns "C7" into 2007, ASCII colour turns
    // "A65" into 0041 since 65 is hex 41, and separator colour removes the text from the result.
    // The text itself stays the same throughout.
    const struct {
        int start, length;
        Rgb colour;
        const char* hex;
    } steps[] = {
        {0, 2, ControlTokenColour,
         "08C92007004100360035"
         "1000"},
        {4, 3, AsciiTokenColour, "08C9200700411000"},
        {0, 7, SeparatorColour, "08C91000"},
        {0, 7, PlainColour,
         "08C900430037004100360035"
         "1000"},
        {4, 3, AsciiTokenColour,
         "08C9004300370041"
         "1000"},
    };
    for (const auto& step : steps) {
        box.SetSelStart(step.start);
        box.SetSelLength(step.length);
        box.SetSelColor(step.colour);
        QCOMPARE(box.CompileTicket(201).hex, QString(step.hex));
        // The box's own compile has to agree with compiling a fresh list of its runs.
        QCOMPARE(box.CompileTicket(201).hex, CompileTicket(box.Runs(), 201).hex);
    }
}

void TestRichTextBox::setRunsOfALongTicket()
{
    // About 2000 words of tokens, marks and comments.
    RunList runs;
    const RunList line = parseNotation("p{Ab÷c¬⏎}c{C007}g{ CUT THE PAPER}p{⏎}a{A27}g{ }p{x}b{P012}p{⏎}");
    // The line begins and ends with plain text, so plain runs meet where copies join. appendRun
    // has to divide them as Runs does, or the final comparison fails.
    for (int i = 0; i < 250; ++i)
        for (const TextRun& run : line)
            appendRun(runs, run);
    RichTextBox box;
    // The body may run several times. SetRuns replaces the content, so the check afterwards does
    // not depend on how often.
    QBENCHMARK
    {
        box.SetRuns(runs);
    }
    QCOMPARE(box.Runs(), runs);
}

// Supplies main with the QApplication that widgets need. The moc include below is required because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestRichTextBox)
#include "tst_RichTextBox.moc"

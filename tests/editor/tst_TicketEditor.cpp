// The ticket editor's key and mouse rules and its code insertion commands.
#include "EditorTestSupport.h"
#include "KeyScript.h"
#include "ScriptedDialogs.h"
#include "codec/CodeWords.h"
#include "codec/Compile.h"
#include "codec/Cp1252.h"
#include "editor/AsciiCodesList.h"
#include "editor/TicketEditor.h"

#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace EditorTest;

namespace {
// Call it before the command that opens the picker: that command does not return until the dialog
// is closed, so a reply set up afterwards would come too late. The code goes in key by key, as a
// user types it, and Return accepts it.
void answerAscii(const QString& code)
{
    // The code is captured by value because the reply runs later, when the dialog shows. A
    // caller's temporary string, as in answerAscii("27"), is gone by then.
    whenModalShows([code](QDialog* dialog) {
        auto* codeBox = dialog->findChild<QLineEdit*>("CodeBox");
        QTest::keyClicks(codeBox, code);
        QTest::keyClick(codeBox, Qt::Key_Return);
    });
}

// The same for the control and print pickers, which take the code in a combo box. The keys have to
// go to the line edit inside it, so that child is looked up first. As with answerAscii, set the
// reply up before the command runs.
void answerCode(const QString& code)
{
    whenModalShows([code](QDialog* dialog) {
        auto* edit = dialog->findChild<QWidget*>("CodeComboBox")->findChild<QLineEdit*>();
        QTest::keyClicks(edit, code);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// Escape makes a QDialog reject itself, which is what the Cancel path of a picker goes through.
// One call answers one dialog, so a loop over several commands has to call it again for each of
// them.
void answerCancel()
{
    whenModalShows([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
}

// Text on the clipboard as another program puts it there: text/plain only.
void putForeignText(const QString& text)
{
    // The clipboard takes ownership of the mime object in setMimeData, so it must live on the heap
    // and must not be deleted here.
    auto* mime = new QMimeData;
    mime->setText(text);
    QApplication::clipboard()->setMimeData(mime);
}

// The content words of a compiled ticket (start and end word cut off).
QString contentWords(const RunList& runs)
{
    // The number given here comes back in the start word: 201 is 0xC9, and the expected words
    // begin with 08C9. The content words do not depend on it, so any test that compares only
    // content can use the same number.
    const CompileResult result = CompileTicket(runs, 201);
    // A compile error is returned as text, not swallowed: it can never equal a string of hex
    // words, so the comparison in the calling test fails and prints the reason.
    if (!result.ok())
        return QStringLiteral("error: ") + result.error;
    // A word is four hex digits, so four are cut at each end: 08C9001B006E1000 has 16 digits, and
    // mid(4, 8) leaves 001B006E.
    return result.hex.mid(4, result.hex.size() - 8);
}

// What a technician reads off the screen, word by word: black characters print as themselves,
// the black marks as a blank and a line end, a token as its code; green never prints, and a
// line break prints only behind its mark. Anything the eye cannot read safely is a problem: a
// mark without its line break, a black blank (it looks like a green one), an invisible
// character, a colour that is none of the five.
QString visibleWords(const RunList& runs, QString* problem)
{
    // The runs are flattened into one string with a parallel list holding the colour of each
    // character. A token or a mark with its line break is then read the same however it is split
    // over runs, and text and colours must keep the same length.
    QString text;
    QList<Rgb> colours;
    for (const TextRun& run : runs)
        for (QChar c : run.text) {
            text += c;
            colours.append(run.colour);
        }
    // The problem string is only written, never cleared, and a later problem overwrites an earlier
    // one; callers pass in an empty string and check it afterwards. Reading goes on after a
    // problem. Characters in a token colour that do not follow their letter add no word.
    QString words;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const Rgb colour = colours.at(i);
        if (colour == PlainColour) {
            if (c == u'\u00AC') {
                // The mark must be followed directly by CR and LF. The two words are added even
                // when they are missing, so the words stay comparable and the fault is reported
                // through the problem string alone.
                if (text.mid(i + 1, 2) != QLatin1String("\r\n"))
                    *problem = QStringLiteral("a line-break mark without its line break at %1").arg(i);
                // The line-end words come from the mark. The CR and LF behind it fall into the
                // empty branch below and add nothing, which is also why a bare line break, as
                // Ctrl+Enter makes it, prints nothing.
                words += QLatin1String("000D000A");
            } else if (c == u'\u00F7') {
                // A blank to be printed is shown as ÷ so that it can be told from the green blank
                // after a token. A real blank in black is therefore reported as a problem further
                // down.
                words += QLatin1String("0020");
            } else if (c == u'\r' || c == u'\n') {
            } else if (c == u' ') {
                *problem = QStringLiteral("a black blank at %1").arg(i);
            } else if (c.unicode() < 32) {
                *problem = QStringLiteral("an invisible character U+%1 at %2").arg(c.unicode(), 4, 16).arg(i);
            } else {
                // A character that Windows-1252 does not have becomes FFFF here, a word no
                // single-byte character gives, so it shows up as a difference from the compiled
                // words.
                words += WordHex(Cp1252::fromUnicode(c).value_or(0xFFFF));
            }
        } else if ((colour == AsciiTokenColour && c == u'A') || (colour == ControlTokenColour && c == u'C') ||
                   (colour == PrintTokenColour && c == u'P')) {
            // Digits belong to the token only while they keep its colour. An A token takes at most
            // four of them here, while C and P tokens take as many as follow. In A123 followed by
            // a plain 4, the colour ends the token and the 4 is read as a character.
            QString digits;
            while (i + 1 < text.size() && text.at(i + 1).isDigit() && colours.at(i + 1) == colour &&
                   !(c == u'A' && digits.size() == 4))
                digits += text.at(++i);
            // Each kind of token has its own base to which the number is added: C007 gives 8192 +
            // 7 = 0x2007, P0125 gives 16384 + 125 = 0x407D, and A27 gives just 0x001B. A letter
            // without digits counts as number 0.
            const int base = c == u'A' ? 0 : c == u'C' ? 8192 : 16384;
            words += WordHex(base + digits.toInt());
        } else if (colour != SeparatorColour && colour != AsciiTokenColour && colour != ControlTokenColour &&
                   colour != PrintTokenColour) {
            *problem = QStringLiteral("a foreign colour at %1").arg(i);
        }
    }
    return words;
}
} // namespace

// Qt Test runs the private slots one after another. A slot ending in _data fills the table for the
// slot of the same name, which then runs once per row, and init and cleanup run around every row.
// A new test needs only a new slot; a renamed one must keep its _data partner in step.
class TestTicketEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keySequences_data();
    void keySequences();
    void clickAtTheEndOfAMarkedLineLeavesTheCaretBeforeTheMark();
    void otherAltKeysTurnTypingPlainAndKeepTheSelection();
    void nonTypingKeysNeverCostTheSelection();
    void changeReportsWhetherThereIsText();
    void doubleClickPutsOnlyWithText();
    void focusIsReported();
    void altShortcutRunsOnceBesideTheMenuBar();
    void pasteArrivesPlainOrAsComment();
    void insertAsciiCode_data();
    void insertAsciiCode();
    void insertControlAndPrintCode_data();
    void insertControlAndPrintCode();
    void cancelledPickerLeavesTheSelection();
    void pickersAreKeptUntilClosed();
    void pickerFindsTheUsersNewList();
    void aTicketTypedByHandCompiles();
    void whatIsTypedIsWhatPrints_data();
    void whatIsTypedIsWhatPrints();
    void letterOverThePickedSeparatorIsStored();
    void undoAfterReplacingASelectionGoesToTheRestoredText_data();
    void undoAfterReplacingASelectionGoesToTheRestoredText();
    void aSelectionThatStartsAfterAMark_data();
    void aSelectionThatStartsAfterAMark();
    void aDropJustAfterAMarkIsRefused();
    void tabMovesTheFocus();
    void pasteFromAnotherProgram_data();
    void pasteFromAnotherProgram();
    void pasteOfACharacterThePrinterLacksIsRefused();
    void pasteOfRichTextOnly_data();
    void pasteOfRichTextOnly();
    void copyAndPasteInsideKeepsColours();
    void undoAndRedoTakeWholeSteps_data();
    void undoAndRedoTakeWholeSteps();
    void typingAfterUndoAndRedoGoesOnWhereTheChangeWas_data();
    void typingAfterUndoAndRedoGoesOnWhereTheChangeWas();
    void anInsertionCommandIsOneUndoStep();
    void loadingStartsAFreshHistory_data();
    void loadingStartsAFreshHistory();
    void darkThemeKeepsThePageLight_data();
    void darkThemeKeepsThePageLight();
    void randomTypingPastingAndUndoPrintWhatIsShown();

private:
    // Created by init and deleted by cleanup, so it is valid inside a test only. Tests that need a
    // main window, a parent form or other surroundings build an editor of their own beside it.
    TicketEditor* m_editor = nullptr;
};

// Every test and every data row starts with a fresh, empty editor, so no text, undo history or
// kept picker carries over from the row before.
void TestTicketEditor::init()
{
    m_editor = new TicketEditor;
    m_editor->setObjectName("RichText");
    // The pickers read their descriptions from the fixture folder, not from what is installed on
    // the machine. The comments expected in the tests, such as CUT THE PAPER for control code 007,
    // depend on those files.
    m_editor->setCodeFiles(CodeDescriptionFiles::inFolder(fixtures()));
    m_editor->resize(500, 300);
    m_editor->show();
    // The window has to be on screen before the tests send mouse clicks and read cursor
    // rectangles, as positions depend on a finished layout.
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    m_editor->setFocus();
}

void TestTicketEditor::cleanup()
{
    // A test may leave a reply unused, for example when a refused command never opens its picker.
    // Dropping it here keeps it from answering the first dialog of the next row.
    forgetAnswers();
    delete m_editor;
    // Cleared so that a stale pointer is not left behind should init fail to get as far as
    // creating the next editor.
    m_editor = nullptr;
}

void TestTicketEditor::keySequences_data()
{
    // In the notation a letter gives the colour of the text in braces: p plain, a ASCII token, c
    // control token, b print token, g green comment. The sign ⏎ stands for the two characters CR
    // and LF and counts as two in caret numbers, so in p{ab¬⏎cd} the c stands at 5.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret"); // -1: at the end
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    QTest::newRow("enter in an empty editor") << "" << -1 << "<Enter>"
                                              << "p{¬⏎}";
    QTest::newRow("letters and a space mark") << "" << -1 << "Hi there"
                                              << "p{Hi÷there}";
    QTest::newRow("shift+enter is enter too") << "p{a}" << -1 << "<S-Enter>"
                                              << "p{a¬⏎}";
    // Plain Enter writes the mark and the line break and so prints a line end; with Ctrl there is
    // no mark, and the break only divides the line on screen.
    QTest::newRow("ctrl+enter is a bare line break") << "p{ab}" << 1 << "<C-Enter>"
                                                     << "p{a⏎b}";
    // Ctrl+Space writes a green blank first, and what is typed next takes over its colour. The
    // expected comment therefore begins with a blank.
    QTest::newRow("ctrl+space starts green text") << "p{ab}" << -1 << "<C-Space>c"
                                                  << "p{ab}g{ c}";
    QTest::newRow("space inside a comment stays green") << "g{ COMMENT}" << 3 << " "
                                                        << "g{ CO MMENT}";
    QTest::newRow("letters inside a comment stay green") << "g{ COMMENT}" << 3 << "xy"
                                                         << "g{ COxyMMENT}";
    QTest::newRow("a letter after a token is plain") << "c{C007}" << -1 << "a"
                                                     << "c{C007}p{a}";
    // Right moves past the bare A, then 1, 2 and 3 take the token's colour. The 4 finds three
    // digits already there and is typed plain, so it prints as a character of its own.
    QTest::newRow("three digits join a token, the fourth is plain") << "p{x}a{A}p{y}" << 1 << "<Right>1234"
                                                                    << "p{x}a{A123}p{4y}";
    // After 12 the caret goes back between 1 and 2. The 3 and 4 typed there still join the token,
    // which gives 1342: what counts is where the caret stands, not an unbroken run of keys.
    QTest::newRow("an arrow key restarts the digit run") << "c{C}" << -1 << "12<Left>34"
                                                         << "c{C1342}";
    QTest::newRow("keypad digits are digits") << "c{C}" << -1 << "<KP1><KP2>"
                                              << "c{C12}";
    QTest::newRow("shift+digit goes through untouched") << "c{C}" << -1 << "<S-1>"
                                                        << "c{C1}";
    // The caret at 2 stands between the line break and the C. A digit placed in front of a token
    // must take the plain side, or it would be coloured as part of a token that it does not belong
    // to.
    QTest::newRow("digits at a line start follow the line break, not the token after it")
        << "p{⏎}c{C007}" << 2 << "5"
        << "p{⏎5}c{C007}";
    // Mark, CR and LF go together, three characters for one key. If only the mark went, a line
    // break that prints nothing would remain.
    QTest::newRow("delete before a mark takes its line break") << "p{ab¬⏎cd}" << 2 << "<Del>"
                                                               << "p{abcd}";
    // The caret at 5 is at the start of the second line. Backspace has to remove the line break
    // and the mark before it, otherwise the mark would be left without its line break.
    QTest::newRow("backspace after a marked line takes the mark") << "p{ab¬⏎cd}" << 5 << "<BS>"
                                                                  << "p{abcd}";
    // Here c follows the mark directly. The key must check that a line break is really there, as
    // removing three characters blindly would also take cd.
    QTest::newRow("delete before a mark with no line break takes only the mark") << "p{ab¬cd}" << 2 << "<Del>"
                                                                                 << "p{abcd}";
    // The mark is three characters back, just where it would be if a line break stood between. The
    // characters in between are a and b, so this is an ordinary Backspace.
    QTest::newRow("backspace three after a mark takes one character") << "p{¬ab}" << 3 << "<BS>"
                                                                      << "p{¬a}";
    // The caret at 3 is between the mark and its line break. A letter there would part the two, so
    // the key is dropped and the text stays as it was.
    QTest::newRow("after a mark a letter is cancelled") << "p{ab¬⏎}" << 3 << "x"
                                                        << "p{ab¬⏎}";
    // Removing the mark itself from this place is allowed: it leaves a bare line break, which is a
    // valid state, unlike a mark on its own.
    QTest::newRow("after a mark backspace goes through") << "p{ab¬⏎}" << 3 << "<BS>"
                                                         << "p{ab⏎}";
    QTest::newRow("enter before a mark splits the line") << "p{ab¬⏎}" << 1 << "<Enter>"
                                                         << "p{a¬⏎b¬⏎}";
}

void TestTicketEditor::keySequences()
{
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    m_editor->SetRuns(parseNotation(initial));
    // The caret is set by number, which can also put it between a mark and its line break; the
    // rows that start there depend on that.
    m_editor->SetSelStart(caret < 0 ? m_editor->TextLength() : caret);
    KeyScript::type(m_editor, keys);
    QCOMPARE(notation(m_editor->Runs()), expected);
    // The caret never rests just after a line-break mark once the keys are up.
    QVERIFY(m_editor->CharAt(m_editor->SelStart() - 1) != u'\u00AC');
}

// A click to the right of a line would normally put the caret at the very end of it, which on a
// marked line is behind the mark. The editor has to move it back by one, and typing must then go
// in front of the mark.
void TestTicketEditor::clickAtTheEndOfAMarkedLineLeavesTheCaretBeforeTheMark()
{
    m_editor->SetRuns(parseNotation("p{ab¬⏎cd}"));
    QTextCursor c(m_editor->document());
    // Document positions count a line break as one and the mark as an ordinary character, so 3 is
    // the end of the first line, just behind ¬.
    c.setPosition(3);
    const QRect lineEnd = m_editor->cursorRect(c);
    // The click lands 60 pixels to the right of the line end, clear of the mark, so that the hit
    // is on the empty part of the line and not on a character.
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, {}, lineEnd.center() + QPoint(60, 0));
    QCOMPARE(m_editor->SelStart(), 2);
    QTest::keyClick(m_editor, 'x');
    QCOMPARE(m_editor->Text(), QString("abx¬\r\ncd"));
}

void TestTicketEditor::otherAltKeysTurnTypingPlainAndKeepTheSelection()
{
    m_editor->SetRuns(parseNotation("c{C007}"));
    m_editor->SetSelStart(4);
    // Press and release are sent apart so that the colour can be read while the key is still down.
    // The caret stands behind a token, so without the Alt rule the colour there would be the
    // token's.
    QTest::keyPress(m_editor, Qt::Key_X, Qt::AltModifier);
    QCOMPARE(m_editor->SelColor(), PlainColour);
    QTest::keyRelease(m_editor, Qt::Key_X, Qt::AltModifier);
    QCOMPARE(m_editor->Text(), QString("C007")); // Alt+X types nothing

    // With a selection, setting the typing colour would recolour the selected characters. The two
    // zeros must stay both selected and in the token's colour.
    m_editor->SetSelStart(1);
    m_editor->SetSelLength(2);
    KeyScript::type(m_editor, "<A-x>");
    QCOMPARE(m_editor->SelText(), QString("00"));
    QCOMPARE(notation(m_editor->Runs()), QString("c{C007}"));
}

void TestTicketEditor::nonTypingKeysNeverCostTheSelection()
{
    // The selection covers the four characters of C007. Shift alone and Ctrl+C are keys that type
    // nothing, so neither may prepare the typing colour by touching or dropping the selection.
    m_editor->SetRuns(parseNotation("p{ab}c{C007}"));
    m_editor->SetSelStart(2);
    m_editor->SetSelLength(4);
    QTest::keyClick(m_editor, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(m_editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(notation(m_editor->Runs()), QString("p{ab}c{C007}"));
    QCOMPARE(QApplication::clipboard()->text(), QString("C007"));
    // A typed letter replaces the selection as usual, in plain.
    QTest::keyClick(m_editor, 'z');
    QCOMPARE(notation(m_editor->Runs()), QString("p{abz}"));
}

void TestTicketEditor::changeReportsWhetherThereIsText()
{
    // The signal carries whether any text is left, not whether the text differs from before. The
    // last signal is read each time because one action may send several.
    QSignalSpy changed(m_editor, &TicketEditor::ticketTextChanged);
    QTest::keyClick(m_editor, 'a');
    QCOMPARE(changed.last().at(0).toBool(), true);
    QTest::keyClick(m_editor, Qt::Key_Backspace);
    QCOMPARE(changed.last().at(0).toBool(), false);
    // Loading by code has to report as well, not only typing: filling the editor gives true and
    // emptying it gives false.
    m_editor->SetRuns(parseNotation("c{C1}"));
    QCOMPARE(changed.last().at(0).toBool(), true);
    m_editor->SetText("");
    QCOMPARE(changed.last().at(0).toBool(), false);
}

void TestTicketEditor::doubleClickPutsOnlyWithText()
{
    QSignalSpy put(m_editor, &TicketEditor::putRequested);
    // The first double click falls on an empty editor and must be silent. The same place is used
    // again once there is text, so the text is the only thing that differs.
    QTest::mouseDClick(m_editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(put.count(), 0);
    m_editor->SetText("ab");
    QTest::mouseDClick(m_editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(put.count(), 1);
}

void TestTicketEditor::focusIsReported()
{
    // A second window takes the focus first, since setting the focus on a widget that already has
    // it changes nothing and would send no event.
    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    QSignalSpy focus(m_editor, &TicketEditor::focusReceived);
    m_editor->activateWindow();
    m_editor->setFocus();
    // Activating a window goes through the window system and may take effect later, so the count
    // is polled and not read at once.
    QTRY_COMPARE(focus.count(), 1);
}

// Alt+A, Alt+C and Alt+P are keys of the editor and also the mnemonics of the menu items. One key
// press must open one picker: the counts of pickers shown and of menu commands run are compared to
// tell the two ways apart.
void TestTicketEditor::altShortcutRunsOnceBesideTheMenuBar()
{
    QMainWindow window;
    auto* editor = new TicketEditor;
    editor->setCodeFiles(CodeDescriptionFiles::inFolder(fixtures()));
    window.setCentralWidget(editor);
    int menuRuns = 0;
    QAction* ascii = window.menuBar()->addAction("&ASCII Codes");
    QAction* control = window.menuBar()->addAction("&Control Codes");
    QAction* print = window.menuBar()->addAction("&Print Codes");
    connect(ascii, &QAction::triggered, editor, [&] { ++menuRuns, editor->InsertAsciiCode(); });
    connect(control, &QAction::triggered, editor, [&] { ++menuRuns, editor->InsertControlCode(); });
    connect(print, &QAction::triggered, editor, [&] { ++menuRuns, editor->InsertPrintCode(); });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    editor->setFocus();

    // Counts every picker that is shown, however it was opened.
    struct ShowCounter : QObject {
        int shown = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched))
                ++shown;
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    // A reference to the counter, so setting it to 0 before each step restarts the count itself.
    int& opened = counter.shown;
    auto answerOnce = [](const QString& code, bool asciiPicker) {
        if (asciiPicker)
            answerAscii(code);
        else
            answerCode(code);
    };
    // Each step sets up exactly one reply. The short wait after the key gives a second picker,
    // opened late by the menu, the time to show up and be counted.
    answerOnce("007", false);
    QTest::keyClick(editor, Qt::Key_C, Qt::AltModifier);
    QTest::qWait(50);
    QCOMPARE(opened, 1);
    // No menu command ran although the key is the menu's mnemonic too, so the picker was opened by
    // the editor.
    QCOMPARE(menuRuns, 0);
    QCOMPARE(editor->Text(), QString("C007 CUT THE PAPER\r\n"));

    opened = 0;
    answerOnce("65", true);
    QTest::keyClick(editor, Qt::Key_A, Qt::AltModifier);
    QTest::qWait(50);
    QCOMPARE(opened, 1);
    // The control code left the caret at the start of a new line, and 65 is a printable character,
    // so a plain A is added there and not a token.
    QCOMPARE(editor->Text(), QString("C007 CUT THE PAPER\r\nA"));

    // The menu item still runs its command when the editor does not hold the key.
    opened = 0;
    answerOnce("012", false);
    // Triggered directly, without a key. This time the menu command has to run, and the code goes
    // onto a line of its own behind the A.
    print->trigger();
    QTest::qWait(50);
    QCOMPARE(opened, 1);
    QCOMPARE(menuRuns, 1);
    QVERIFY(editor->Text().endsWith("P012 DOUBLE WIDTH\r\n"));
}

void TestTicketEditor::pasteArrivesPlainOrAsComment()
{
    auto mime = std::make_unique<QMimeData>();
    // The two formats differ on purpose: the HTML has a coloured A13 and nothing more, the plain
    // text also has a second line. The result shows that the plain text was used and that A13 did
    // not become a token.
    mime->setHtml("<span style='color:#ff00ff'>A13</span>");
    mime->setText("A13\r\nx");
    QApplication::clipboard()->setMimeData(mime.release());
    m_editor->SetRuns(parseNotation("c{C007}g{ CUT}"));
    // Position 4 is the seam between the token and its comment. A paste there belongs to neither
    // and arrives plain, with a mark at its line break.
    m_editor->SetSelStart(4);
    m_editor->paste();
    QCOMPARE(notation(m_editor->Runs()), QString("c{C007}p{A13¬⏎x}g{ CUT}"));
    m_editor->SetSelStart(m_editor->TextLength());
    // At the end of the comment the same text arrives green. Its line break gets no mark, because
    // a mark stands for words to be printed and a comment prints nothing.
    m_editor->paste();
    QCOMPARE(notation(m_editor->Runs()), QString("c{C007}p{A13¬⏎x}g{ CUTA13⏎x}"));
}

void TestTicketEditor::insertAsciiCode_data()
{
    // The caret may be -1 for the end of the text; the selection is a length counted from the
    // caret, 0 for none.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // A printable character is inserted as itself. The rows below show the other path: a token in
    // the ASCII colour and a green blank that separates it from what follows.
    QTest::newRow("65 is a plain A") << "p{xy}" << 1 << 0 << "65"
                                     << "p{xAy}";
    QTest::newRow("32 is the space mark") << "" << 0 << 0 << "32"
                                          << "p{÷}";
    QTest::newRow("27 is a token and a green blank") << "p{xy}" << 1 << 0 << "27"
                                                     << "p{x}a{A27}g{ }p{y}";
    QTest::newRow("0 is a token") << "" << 0 << 0 << "0"
                                  << "a{A0}g{ }";
    // The digits are kept as they were entered and not rewritten as a number, so the token reads
    // A007 and not A7.
    QTest::newRow("leading zeros are kept") << "" << 0 << 0 << "007"
                                            << "a{A007}g{ }";
    QTest::newRow("13 is a token, not a line break") << "p{ab}" << -1 << 0 << "13"
                                                     << "p{ab}a{A13}g{ }";
    // The selection bc goes first, then the token takes its place between a and d.
    QTest::newRow("a selection is replaced") << "p{abcd}" << 1 << 2 << "9"
                                             << "p{a}a{A9}g{ }p{d}";
}

void TestTicketEditor::insertAsciiCode()
{
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(int, selection);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    m_editor->SetRuns(parseNotation(initial));
    m_editor->SetSelStart(caret < 0 ? m_editor->TextLength() : caret);
    m_editor->SetSelLength(selection);
    answerAscii(code);
    m_editor->InsertAsciiCode();
    QCOMPARE(notation(m_editor->Runs()), expected);
    // After a token the character before the caret is the green blank, so without this rule the
    // next letter would become part of a comment.
    QCOMPARE(m_editor->SelColor(), PlainColour); // typing goes on plain
}

void TestTicketEditor::insertControlAndPrintCode_data()
{
    // The caret is passed on as it is in this table; -1 has no special meaning here.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selection");
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // A control or print code takes a whole line: the token, a green blank with the description,
    // and a bare line break. The caret is left on the next line.
    QTest::newRow("empty editor") << "" << 0 << 0 << false << "007"
                                  << "c{C007}g{ CUT THE PAPER}p{⏎}";
    // Text before the caret makes a line break necessary in front of the token too, so that ab,
    // the code and cd each stand on a line of their own. Both breaks are without a mark, so they
    // do not print.
    QTest::newRow("mid-line splits the line") << "p{abcd}" << 2 << 0 << false << "007"
                                              << "p{ab⏎}c{C007}g{ CUT THE PAPER}p{⏎cd}";
    QTest::newRow("after the first character") << "p{a}" << 1 << 0 << true << "012"
                                               << "p{a⏎}b{P012}g{ DOUBLE WIDTH}p{⏎}";
    // Position 4 is the start of the second line, since the mark and the line break take 1 to 3.
    // No further break is put in front, or an empty line would appear.
    QTest::newRow("at a line start") << "p{a¬⏎}" << 4 << 0 << true << "003"
                                     << "p{a¬⏎}b{P003}g{ NORMAL WIDTH}p{⏎}";
    QTest::newRow("empty comment") << "" << 0 << 0 << false << "012"
                                   << "c{C012}g{ }p{⏎}";
    QTest::newRow("a selection is replaced") << "p{abXYcd}" << 2 << 2 << false << "020"
                                             << "p{ab⏎}c{C020}g{ BOLD ON}p{⏎cd}";
}

void TestTicketEditor::insertControlAndPrintCode()
{
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(int, selection);
    QFETCH(bool, print);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    m_editor->SetRuns(parseNotation(initial));
    m_editor->SetSelStart(caret);
    m_editor->SetSelLength(selection);
    answerCode(code);
    if (print)
        m_editor->InsertPrintCode();
    else
        m_editor->InsertControlCode();
    QCOMPARE(notation(m_editor->Runs()), expected);
}

void TestTicketEditor::cancelledPickerLeavesTheSelection()
{
    m_editor->SetRuns(parseNotation("p{abcd}"));
    m_editor->SetSelStart(1);
    m_editor->SetSelLength(2);
    // Each command opens a picker and gets its own Escape. The selection has to survive all three,
    // so the selected text may only be removed once a code has really been chosen.
    for (auto command :
         {&TicketEditor::InsertAsciiCode, &TicketEditor::InsertControlCode, &TicketEditor::InsertPrintCode}) {
        answerCancel();
        (m_editor->*command)();
        QCOMPARE(m_editor->Text(), QString("abcd"));
        QCOMPARE(m_editor->SelText(), QString("bc"));
    }
}

void TestTicketEditor::pickerFindsTheUsersNewList()
{
    // The printer's own list put in the user's folder while the program runs is the one listed
    // the next time the picker opens.
    QTemporaryDir home;
    // XDG_DATA_HOME is where the user's data folder is looked up. It is pointed at an empty
    // temporary folder before the editor is made, so that no list from the real user's folder can
    // take part.
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    TicketEditor editor;
    // The first opening happens before the list exists and is cancelled, which leaves a picker
    // with the old list. The second opening must not simply show that one again.
    answerCancel();
    editor.InsertControlCode();
    QVERIFY(QDir().mkpath(home.filePath("quillet")));
    QFile own(home.filePath("quillet/K4750 Control Codes.txt"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("The printer's own control codes\r\n\r\n042 cut from the user's list\r\n");
    own.close();
    answerCode("042");
    editor.InsertControlCode();
    // Put back before the comparison, because QCOMPARE returns from the function when it fails,
    // and later tests would otherwise run with the temporary folder.
    qputenv("XDG_DATA_HOME", before);
    // The description is lower case in the file and upper case in the ticket: the editor changes
    // it when it inserts the comment.
    QCOMPARE(editor.Text(), QString("C042 CUT FROM THE USER'S LIST\r\n"));
}

void TestTicketEditor::pickersAreKeptUntilClosed()
{
    // The fixtures are copied because the test appends a line to the list later on, which must not
    // touch the files the other tests read.
    QTemporaryDir dir;
    const QString file = dir.filePath("K4750 Control Codes.txt");
    QFile::copy(fixtures() + "/K4750 Control Codes.txt", file);
    QFile::copy(fixtures() + "/K4750 Print Codes.txt", dir.filePath("K4750 Print Codes.txt"));
    m_editor->setCodeFiles(CodeDescriptionFiles::inFolder(dir.path()));

    // QPointer becomes null when the dialog is destroyed, which lets the test tell a hidden picker
    // from a deleted one.
    QPointer<QDialog> first;
    whenModalShows([&first](QDialog* d) {
        first = d;
        // reject is what Cancel does: the dialog is hidden and kept, so the next opening has to
        // come up with the same object.
        d->reject();
    });
    m_editor->InsertControlCode();
    QVERIFY(first);
    QPointer<QDialog> second;
    whenModalShows([&second](QDialog* d) {
        second = d;
        d->reject();
    });
    m_editor->InsertControlCode();
    QCOMPARE(second.data(), first.data()); // Cancel only hid it

    // The close control discards it; the next opening reads the file again.
    whenModalShows([](QDialog* d) { d->close(); });
    m_editor->InsertControlCode();
    QCOMPARE(m_editor->Text(), QString());
    QFile f(file);
    QVERIFY(f.open(QIODevice::Append));
    f.write("042 new line\r\n");
    f.close();
    answerCode("042");
    m_editor->InsertControlCode();
    QCOMPARE(m_editor->Text(), QString("C042 NEW LINE\r\n"));
    // The deletion may wait for the event loop, so it is polled here and not expected as soon as
    // the command returns.
    QTRY_VERIFY(!first);
}

void TestTicketEditor::aTicketTypedByHandCompiles()
{
    KeyScript::type(m_editor, "Hi there<Enter>");
    // Each reply is set up before the keys, because the picker opens and is answered while
    // KeyScript is still typing.
    answerCode("007");
    KeyScript::type(m_editor, "<A-c>");
    KeyScript::type(m_editor, "ok");
    answerCode("012");
    KeyScript::type(m_editor, "<A-p>");
    // Back onto the print token: digits typed right after it become its number.
    KeyScript::type(m_editor, "<Up><Right><Right><Right><Right>5<End>");
    answerAscii("27");
    KeyScript::type(m_editor, "<Down><A-a>");
    QCOMPARE(notation(m_editor->Runs()),
             QString("p{Hi÷there¬⏎}c{C007}g{ CUT THE PAPER}p{⏎ok⏎}b{P0125}g{ DOUBLE WIDTH}p{⏎}a{A27}g{ }"));
    const CompileResult result = CompileTicket(m_editor->Runs(), 201);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // Read in words: the greeting with 0020 for its blank and 000D 000A for the marked line end,
    // 2007 for C007, the letters of ok, 407D for P0125 and 001B for A27. The bare line breaks and
    // the green comments leave no trace.
    QCOMPARE(result.hex, QString("08C9"
                                 "0048006900200074006800650072006500"
                                 "0D000A"
                                 "2007"
                                 "006F006B"
                                 "407D"
                                 "001B"
                                 "1000"));
}

void TestTicketEditor::whatIsTypedIsWhatPrints_data()
{
    // Each row states the result twice: as the coloured text in the editor and as the words that
    // text must compile to, without the start and end word.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret"); // -1: at the end
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("words");

    // In front of the first token there is no character to take a colour from. The digit has to be
    // plain, or it would be a token-coloured character that belongs to no token.
    QTest::newRow("a digit at the very start, before a token, is plain")
        << "c{C007}g{ CUT THE PAPER}p{⏎}" << -1 << "<C-Home>5x"
        << "p{5x}c{C007}g{ CUT THE PAPER}p{⏎}"
        << "003500782007";
    // Backspace takes the green separator, so the caret stands right behind the token. The line
    // break must be plain, and it also cuts the digits off from A13: 1 and 2 print as 0031 and
    // 0032.
    QTest::newRow("ctrl+enter after a token is a plain line break")
        << "a{A13}g{ }" << -1 << "<BS><C-Enter>12ab"
        << "a{A13}p{⏎12ab}"
        << "000D0031003200610062";
    QTest::newRow("after a comment, ctrl+enter starts the next line plain")
        << "" << -1 << "a<Space><C-Space>b<C-Enter>c"
        << "p{a÷}g{ b}p{⏎c}"
        << "006100200063";
    QTest::newRow("green text on the same line stays a comment") << "" << -1 << "a<C-Space>bc"
                                                                 << "p{a}g{ bc}"
                                                                 << "0061";
    // The 3 completes A123. Moving away and back must not make the editor forget that the token is
    // full, so the 4 is plain: 007B for 123, then 0034.
    QTest::newRow("a fourth digit typed into an ASCII token is plain, wherever the caret came from")
        << "a{A12}g{ }" << 3 << "3<Left><Right>4"
        << "a{A123}p{4}g{ }"
        << "007B0034";
    QTest::newRow("ctrl+shift+enter is a plain line break too") << "a{A13}" << -1 << "<CS-Enter>x"
                                                                << "a{A13}p{⏎x}"
                                                                << "000D0078";
    // Typed over a selection, a key takes the colour its rules chose, never the colour of the
    // character before the selection.
    QTest::newRow("a letter over an ASCII token's separator is plain") << "a{A27}g{ }" << -1 << "<S-Left>n"
                                                                       << "a{A27}p{n}"
                                                                       << "001B006E";
    QTest::newRow("a space over an ASCII token's separator is the space mark")
        << "a{A27}g{ }p{x}" << 4 << "<S-Left><Space>"
        << "a{A27}p{÷x}"
        << "001B00200078";
    QTest::newRow("a digit over an ASCII token's separator is plain") << "a{A27}g{ }" << -1 << "<S-Left>5"
                                                                      << "a{A27}p{5}"
                                                                      << "001B0035";
    // Position 5 is behind the blank that opens the comment. The rest of the comment still
    // follows, so the letter stays green and no word is added.
    QTest::newRow("a letter over a comment's first blank stays comment")
        << "c{C007}g{ CUT}p{⏎}" << 5 << "<S-Left>x"
        << "c{C007}g{xCUT}p{⏎}"
        << "2007";
    // Shift+End selects up to the line end and leaves the line break alone. Although the whole
    // comment is replaced, the new letter is green, as it stands in the comment's place.
    QTest::newRow("a letter over a whole comment stays comment") << "c{C007}g{ CUT}p{⏎}" << 4 << "<S-End>x"
                                                                 << "c{C007}g{x}p{⏎}"
                                                                 << "2007";
    // Green text never prints, however many digits are typed into it.
    QTest::newRow("five digits in a comment stay comment") << "c{C007}g{ COMMENT}p{⏎}" << 7 << "12345"
                                                           << "c{C007}g{ CO12345MMENT}p{⏎}"
                                                           << "2007";
    QTest::newRow("five digits after ctrl+space stay comment") << "p{a}" << -1 << "<C-Space>12345"
                                                               << "p{a}g{ 12345}"
                                                               << "0061";
    QTest::newRow("keypad digits in a comment stay comment") << "g{ X}" << -1 << "<KP1><KP2><KP3><KP4>"
                                                             << "g{ X1234}"
                                                             << "";
}

void TestTicketEditor::whatIsTypedIsWhatPrints()
{
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(QString, words);
    m_editor->SetRuns(parseNotation(initial));
    m_editor->SetSelStart(caret < 0 ? m_editor->TextLength() : caret);
    KeyScript::type(m_editor, keys);
    QCOMPARE(notation(m_editor->Runs()), expected);
    QCOMPARE(contentWords(m_editor->Runs()), words);
    // Put compiles straight from the document: it stores the same words.
    QCOMPARE(m_editor->CompileTicket(201).hex, "08C9" + words + "1000");
}

// The same replacement as in the table above, but with the token put in by the picker. The command
// leaves its own typing colour behind, and that must not get in the way of the key rules either.
void TestTicketEditor::letterOverThePickedSeparatorIsStored()
{
    // Alt+A, 27, Return, Shift+Left, n: what is shown is what Put stores.
    answerAscii("27");
    KeyScript::type(m_editor, "<A-a><S-Left>n");
    QCOMPARE(notation(m_editor->Runs()), QString("a{A27}p{n}"));
    QCOMPARE(m_editor->CompileTicket(201).hex, QString("08C9001B006E1000"));
}

void TestTicketEditor::undoAfterReplacingASelectionGoesToTheRestoredText_data()
{
    QTest::addColumn<QString>("keys");   // what replaces the selection
    // The first letter of the answer chooses which kind of picker gets the reply, and the rest is
    // the code: a27 sends 27 to the ASCII picker.
    QTest::addColumn<QString>("answer"); // for a picker: "a" ASCII, "c" control or print, and the code

    QTest::newRow("a letter") << "x"
                              << "";
    QTest::newRow("enter") << "<Enter>"
                           << "";
    QTest::newRow("space") << "<Space>"
                           << "";
    QTest::newRow("an ASCII code") << "<A-a>"
                                   << "a27";
    QTest::newRow("a control code") << "<A-c>"
                                    << "c007";
    QTest::newRow("a print code") << "<A-p>"
                                  << "c012";
    QTest::newRow("a paste") << "<C-v>"
                             << "";
    QTest::newRow("delete") << "<Del>"
                            << "";
    QTest::newRow("backspace") << "<BS>"
                               << "";
    QTest::newRow("a digit") << "5"
                             << "";
    QTest::newRow("ctrl+x") << "<C-x>"
                            << "";
}

void TestTicketEditor::undoAfterReplacingASelectionGoesToTheRestoredText()
{
    QFETCH(QString, keys);
    QFETCH(QString, answer);
    // Selected from either end, "ef" comes back with the caret after it, where typing goes on.
    for (const char* select : {"<S-Left><S-Left>", "<Left><Left><S-Right><S-Right>"}) {
        m_editor->SetRuns({});
        KeyScript::type(m_editor, "abcdefgh<Left><Left>");
        KeyScript::type(m_editor, select);
        QCOMPARE(m_editor->SelText(), QString("ef"));
        // Set again on each pass, because the Ctrl+X row puts the selected text on the clipboard.
        putForeignText("z z");
        if (answer.startsWith(u'a'))
            answerAscii(answer.mid(1));
        else if (answer.startsWith(u'c'))
            answerCode(answer.mid(1));
        KeyScript::type(m_editor, keys);
        // Makes sure that the keys changed something; otherwise the undo below would take back the
        // last letter typed and not the replacement.
        QVERIFY2(m_editor->Text() != "abcdefgh", select);
        KeyScript::type(m_editor, "<C-z>");
        QCOMPARE(m_editor->Text(), QString("abcdefgh"));
        QVERIFY2(m_editor->SelStart() == 6,
                 qPrintable(QString("%1: the caret is at %2").arg(select).arg(m_editor->SelStart())));
        // The X has to come between f and g, so 0058 stands after 0066 in the compiled words.
        KeyScript::type(m_editor, "X");
        QCOMPARE(m_editor->CompileTicket(201).hex, QString("08C9"
                                                           "006100620063006400650066"
                                                           "0058"
                                                           "00670068"
                                                           "1000"));
        // Drops a reply that was not used, so that it cannot answer a dialog in the second pass.
        forgetAnswers();
    }
}

void TestTicketEditor::aSelectionThatStartsAfterAMark_data()
{
    // The rows start from the selection of CR, LF and c, which leaves the mark outside. Replacing
    // it would separate the mark from its line break, so changes are refused with a notice, while
    // copying and selecting stay possible.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("selected"); // afterwards
    QTest::addColumn<QString>("said");     // the start of the notice, or nothing

    QTest::newRow("ctrl+a selects all") << "<C-a>"
                                        << "ab¬\r\ncd"
                                        << "";
    QTest::newRow("ctrl+c copies") << "<C-c>"
                                   << "\r\nc"
                                   << "";
    QTest::newRow("ctrl+v is refused, saying why")
        << "<C-v>"
        << "\r\nc"
        << "Nothing was pasted: the selection starts between ¬ and its line break";
    QTest::newRow("alt+a is refused, saying why") << "<A-a>"
                                                  << "\r\nc"
                                                  << "Nothing was inserted: the selection starts between";
    QTest::newRow("a letter is refused, saying why") << "x"
                                                     << "\r\nc"
                                                     << "Nothing was typed: the selection starts between";
    QTest::newRow("ctrl+x is refused, saying why") << "<C-x>"
                                                   << "⏎c"
                                                   << "Nothing was deleted: the selection starts between";
}

void TestTicketEditor::aSelectionThatStartsAfterAMark()
{
    QFETCH(QString, keys);
    QFETCH(QString, selected);
    QFETCH(QString, said);
    // The table may spell a line break either way; the sign is turned into CR and LF, as SelText
    // returns them.
    selected.replace("⏎", "\r\n");
    m_editor->SetRuns(parseNotation("p{ab¬⏎cd}"));
    m_editor->SetSelStart(3);
    m_editor->SetSelLength(3);
    putForeignText("zz");
    // Set up for the Alt+A row only. There the command is refused before a picker opens, and
    // cleanup drops the reply.
    answerAscii("27");
    QSignalSpy notices(m_editor, &TicketEditor::notice);
    KeyScript::type(m_editor, keys);
    // The text is the same in every row, and a refused change has to leave the selection as it was
    // too, so the user can correct it.
    QCOMPARE(m_editor->Text(), QString("ab¬\r\ncd"));
    QCOMPARE(m_editor->SelText(), selected);
    if (keys == "<C-c>")
        QCOMPARE(QApplication::clipboard()->text(), QString("\nc"));
    if (said.isEmpty()) {
        QCOMPARE(notices.count(), 0);
    } else {
        // Exactly one notice per refused key, and none for an allowed one, so a key that is
        // handled in two places would be found out.
        QCOMPARE(notices.count(), 1);
        const QString text = notices.first().first().toString();
        QVERIFY2(text.startsWith(said), qPrintable(text));
    }
}

void TestTicketEditor::aDropJustAfterAMarkIsRefused()
{
    m_editor->SetRuns(parseNotation("p{ab¬⏎cd}"));
    QSignalSpy notices(m_editor, &TicketEditor::notice);
    // Plays a drop without a real drag: the enter event comes first, as a widget has to accept the
    // drag before it is given a drop. Both events are handled before sendEvent returns, so the
    // mime data can live on the stack.
    const auto dropAt = [this](int documentPosition) {
        QTextCursor at(m_editor->document());
        at.setPosition(documentPosition);
        QMimeData mime;
        mime.setText("zz");
        const QPoint point = m_editor->cursorRect(at).center();
        QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_editor->viewport(), &enter);
        QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_editor->viewport(), &drop);
    };
    // A document position again: 3 is the end of the first line, behind the mark and before its
    // line break.
    dropAt(3); // just after the mark
    QCOMPARE(m_editor->Text(), QString("ab¬\r\ncd"));
    QCOMPARE(notices.count(), 1);
    QVERIFY(notices.first().first().toString().startsWith("Nothing was dropped: the place is between"));
    // The same drop one character into the text goes through, which shows that the refusal depends
    // on the place and not on dropping as such.
    dropAt(1);
    QCOMPARE(m_editor->Text(), QString("azzb¬\r\ncd"));
}

void TestTicketEditor::tabMovesTheFocus()
{
    QWidget form;
    auto* editor = new TicketEditor(&form);
    auto* next = new QLineEdit(&form);
    // Moved below the editor so that the two do not overlap. It gives Tab another widget to go to.
    next->move(0, 320);
    form.show();
    form.activateWindow();
    // hasFocus is true only in the active window, so the test waits for the activation.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    editor->SetRuns(parseNotation("p{ab}"));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    QCOMPARE(editor->Text(), QString("ab"));
    // Shift+Tab arrives as Key_Backtab. It must lead back into the editor, and the text must have
    // gained no tab character.
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(editor->hasFocus());
}

void TestTicketEditor::pasteFromAnotherProgram_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");

    // Outside a comment each blank becomes ÷ and the line end a mark with its break. The tab has
    // the code 9 and no visible shape, so it becomes the token A9 with its green separator.
    QTest::newRow("blanks, a line end and a tab") << "" << 0 << 0 << "Hello World\r\nline 2\tend"
                                                  << "p{Hello÷World¬⏎line÷2}a{A9}g{ }p{end}";
    // CR, LF, the line separator U+2028 and the pair CR LF each give one marked line break. The
    // pair must not be counted as two.
    QTest::newRow("every kind of line end") << "" << 0 << 0 << "a\rb\nc\u2028d\r\n"
                                            << "p{a¬⏎b¬⏎c¬⏎d¬⏎}";
    // Each invisible character becomes a token with its number: 0x1B is 27, 0x7F is 127 and 0xA0,
    // the no-break space, is 160.
    QTest::newRow("other control characters and invisible ones become tokens")
        << "p{xy}" << 1 << 0 << "\x1b\x7f\u00a0"
        << "p{x}a{A27}g{ }a{A127}g{ }a{A160}g{ }p{y}";
    QTest::newRow("Windows-1252 characters stay characters") << "" << 0 << 0 << "é€"
                                                             << "p{é€}";
    // Typed digits would join the token here; pasted ones must not, or a paste could change a code
    // that is already in the ticket.
    QTest::newRow("after a token the paste is plain") << "c{C007}" << -1 << 0 << "12"
                                                      << "c{C007}p{12}";
    QTest::newRow("a selection is replaced") << "p{abcd}" << 1 << 2 << "x y"
                                             << "p{ax÷yd}";
    // Position 6 is behind the C of the comment. Everything stays green: the tab becomes an
    // ordinary blank, and the line break has no mark.
    QTest::newRow("inside a comment it stays comment") << "c{C007}g{ CUT}" << 6 << 0 << "a b\tc\r\nd"
                                                       << "c{C007}g{ Ca b c⏎dUT}";
}

void TestTicketEditor::pasteFromAnotherProgram()
{
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(int, selection);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    m_editor->SetRuns(parseNotation(initial));
    m_editor->SetSelStart(caret < 0 ? m_editor->TextLength() : caret);
    m_editor->SetSelLength(selection);
    putForeignText(pasted);
    QTest::keyClick(m_editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(notation(m_editor->Runs()), expected);
    QString problem;
    // Beyond the expected text, the compiled words have to match what the shown characters say,
    // and no character may be one that cannot be told by eye.
    QCOMPARE(contentWords(m_editor->Runs()), visibleWords(m_editor->Runs(), &problem));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Typing goes on as the place says: plain, or comment inside a comment.
    QTest::keyClick(m_editor, 'z');
    QVERIFY(visibleWords(m_editor->Runs(), &problem) == contentWords(m_editor->Runs()));
    // One paste is one undo step.
    QTest::keyClick(m_editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(notation(m_editor->Runs()), initial.isEmpty() ? QString() : initial);
}

void TestTicketEditor::pasteOfACharacterThePrinterLacksIsRefused()
{
    // Stands in for the message boxes and records them, so the test can read title and text and is
    // not held up by a dialog.
    ScriptedDialogs dialogs;
    m_editor->SetRuns(parseNotation("p{ab}"));
    m_editor->SetSelStart(1);
    putForeignText("x→y");
    QTest::keyClick(m_editor, Qt::Key_V, Qt::ControlModifier);
    // One character that cannot be printed refuses the whole paste. The x and y around it are not
    // inserted, as a text with a gap could pass unnoticed.
    QCOMPARE(notation(m_editor->Runs()), QString("p{ab}"));
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked.first().title, QString("Error"));
    QCOMPARE(dialogs.asked.first().text,
             QString("The character \"→\" (U+2192) cannot be sent to the printer. Nothing was pasted."));
}

void TestTicketEditor::pasteOfRichTextOnly_data()
{
    // What a program offers under each type, as its bytes; what the editor then holds, or the
    // start of what it says.
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QList<QByteArray>>("data");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("said");

    // The HTML has bold text, a colour and the name of a token. None of this may survive: C007
    // arrives as four plain characters and is not a control code.
    const QByteArray browserHtml = "<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
                                   "charset=utf-8\"></head><body><!--StartFragment--><b>Hello</b> World<br>"
                                   "caf\xc3\xa9 <span style=\"color:red\">C007</span><!--EndFragment-->"
                                   "</body></html>";
    const QByteArray wordpadRtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 "
        "Courier New;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\pard\\f0\\fs20 "
        "Hello World\\par\r\ncaf\\'e9 \\cf1 C007\\cf0\\par\r\n}\r\n";
    QTest::newRow("HTML only, as a browser copies")
        << QStringList{"text/html"} << QList<QByteArray>{browserHtml} << "p{Hello÷World¬⏎café÷C007}"
        << "";
    QTest::newRow("Rich Text Format only, as WordPad copies")
        << QStringList{"text/rtf"} << QList<QByteArray>{wordpadRtf} << "p{Hello÷World¬⏎café÷C007}"
        << "";
    // Both formats are offered with different texts, so the result tells which was read: RTF goes
    // before HTML.
    QTest::newRow("application/rtf and HTML: the RTF")
        << QStringList{"application/rtf", "text/html"} << QList<QByteArray>{wordpadRtf, "<p>other</p>"}
        << "p{Hello÷World¬⏎café÷C007}"
        << "";
    // White space after the last block shows nothing: it is no text.
    QTest::newRow("HTML ending in a line break")
        << QStringList{"text/html"} << QList<QByteArray>{"<p>A</p>\n"} << "p{A}"
        << "";
    // The line breaks between the tags are no text, so the heading, the paragraph and the list
    // item are divided by one marked line break each, and none follows the last.
    QTest::newRow("HTML as pandoc writes it")
        << QStringList{"text/html"}
        << QList<QByteArray>{"<h1 id=\"title\">Title</h1>\n<p>Hello "
                             "<em>world</em></p>\n<ul>\n<li>x</li>\n</ul>\n"}
        << "p{Title¬⏎Hello÷world¬⏎x}"
        << "";
    // Inside pre blanks count, so both are kept as ÷÷. The line break at the end is still dropped.
    QTest::newRow("HTML ending in a line break inside pre")
        << QStringList{"text/html"} << QList<QByteArray>{"<pre><code>a  b\n</code></pre>\n"} << "p{a÷÷b}"
        << "";
    QTest::newRow("HTML of a character the printer lacks")
        << QStringList{"text/html"} << QList<QByteArray>{"<meta charset=\"utf-8\">x \xe2\x86\x92 y"} << ""
        << "The character \"→\"";
    // HTML without any characters is refused with a message, as a paste that silently does nothing
    // would look like a failure.
    QTest::newRow("HTML of an image alone")
        << QStringList{"text/html"} << QList<QByteArray>{"<img src=\"file:///nowhere.png\">"} << ""
        << "Nothing was pasted: what was copied holds no text.";
    QTest::newRow("an image") << QStringList{"image/png"}
                              << QList<QByteArray>{QByteArray("\x89PNG\r\n\x1a\n", 8)} << ""
                              << "Nothing was pasted: what was copied is not text (it is image/png).";
}

void TestTicketEditor::pasteOfRichTextOnly()
{
    QFETCH(QStringList, types);
    QFETCH(QList<QByteArray>, data);
    QFETCH(QString, expected);
    QFETCH(QString, said);
    ScriptedDialogs dialogs;
    auto* mime = new QMimeData;
    // The two lists belong together by index: each type is offered with the bytes at the same
    // place.
    for (qsizetype i = 0; i < types.size(); ++i)
        mime->setData(types.at(i), data.at(i));
    QApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(m_editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(notation(m_editor->Runs()), expected);
    if (said.isEmpty()) {
        QVERIFY(dialogs.asked.isEmpty());
        // Typing goes on plain behind it.
        QTest::keyClick(m_editor, 'z');
        // The closing brace is cut off and put back behind the z. This works because each row that
        // is accepted ends in a plain run; a row ending in a token would need another check.
        QCOMPARE(notation(m_editor->Runs()), expected.left(expected.size() - 1) + "z}");
    } else {
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY2(dialogs.asked.first().text.startsWith(said), qPrintable(dialogs.asked.first().text));
    }
}

void TestTicketEditor::copyAndPasteInsideKeepsColours()
{
    m_editor->SetRuns(parseNotation("c{C007}g{ CUT}p{⏎x}"));
    m_editor->SetSelStart(0);
    // The eight characters are C007 and the green comment with its blank. Copied inside the editor
    // they keep their colours, unlike text from another program.
    m_editor->SetSelLength(8);
    QTest::keyClick(m_editor, Qt::Key_C, Qt::ControlModifier);
    m_editor->SetSelStart(m_editor->TextLength());
    QTest::keyClick(m_editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(notation(m_editor->Runs()), QString("c{C007}g{ CUT}p{⏎x}c{C007}g{ CUT}"));
}

void TestTicketEditor::undoAndRedoTakeWholeSteps_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    // Delete removes three characters here, and one undo has to bring back all three. If they were
    // separate steps, the first undo would show half a line end.
    QTest::newRow("delete of a mark comes back whole") << "p{ab¬⏎cd}" << 2 << "<Del><C-z>"
                                                       << "p{ab¬⏎cd}";
    QTest::newRow("backspace of a marked line comes back whole") << "p{ab¬⏎cd}" << 5 << "<BS><C-z>"
                                                                 << "p{ab¬⏎cd}";
    QTest::newRow("ctrl+y redoes the whole step") << "p{ab¬⏎cd}" << 2 << "<Del><C-z><C-y>"
                                                  << "p{abcd}";
    QTest::newRow("ctrl+shift+z redoes the whole step") << "p{ab¬⏎cd}" << 5 << "<BS><C-z><CS-z>"
                                                        << "p{abcd}";
    QTest::newRow("each key is a step") << "" << 0 << "ab<C-z>"
                                        << "p{a}";
    QTest::newRow("enter is one step") << "p{ab}" << 1 << "<Enter><C-z>"
                                       << "p{ab}";
    // Replacing takes a removal, an insertion and a colour, but the user pressed one key, so a
    // single undo restores the token with its colour.
    QTest::newRow("a typed letter replacing a token is one step") << "c{C007}" << 0 << "<S-End>x<C-z>"
                                                                  << "c{C007}";
    // Three keys were typed and five undos follow. The two left over find nothing to take back and
    // must leave the loaded text alone.
    QTest::newRow("undo back to the start of the history") << "p{x}" << -1 << "a b<C-z><C-z><C-z><C-z><C-z>"
                                                           << "p{x}";
}

void TestTicketEditor::undoAndRedoTakeWholeSteps()
{
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    m_editor->SetRuns(parseNotation(initial));
    m_editor->SetSelStart(caret < 0 ? m_editor->TextLength() : caret);
    KeyScript::type(m_editor, keys);
    QCOMPARE(notation(m_editor->Runs()), expected);
    QString problem;
    // The words are not needed here; the call is made for the problem string, which would tell of
    // a mark parted from its line break by an undo.
    visibleWords(m_editor->Runs(), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(m_editor->CharAt(m_editor->SelStart() - 1) != u'\u00AC');
}

void TestTicketEditor::typingAfterUndoAndRedoGoesOnWhereTheChangeWas_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret");
    // An empty entry leaves the clipboard as it is; only the rows that paste need one.
    QTest::addColumn<QString>("clipboard"); // what another program copied, for <C-v>
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    QTest::newRow("an undone letter") << "" << 0 << ""
                                      << "HELLO WORLD<C-z>X"
                                      << "p{HELLO÷WORLX}";
    // Two undos empty the text and the redo brings back the a. The caret has to be behind it, so
    // that X gives aX.
    QTest::newRow("a redone letter") << "" << 0 << ""
                                     << "ab<C-z><C-z><C-y>X"
                                     << "p{aX}";
    // The caret was at 1 when Delete took the b. After the undo it stands behind the restored b,
    // not where it was before the key, so the X comes between b and c.
    QTest::newRow("an undone delete in the middle") << "p{abcd}" << 1 << ""
                                                    << "<Del><C-z>X"
                                                    << "p{abXcd}";
    QTest::newRow("an undone backspace of a marked line") << "p{ab¬⏎cd}" << 5 << ""
                                                          << "<BS><C-z>X"
                                                          << "p{ab¬⏎Xcd}";
    QTest::newRow("an undone enter") << "p{ab}" << 1 << ""
                                     << "<Enter><C-z>X"
                                     << "p{aXb}";
    QTest::newRow("a redone enter") << "p{ab}" << 1 << ""
                                    << "<Enter><C-z><CS-z>X"
                                    << "p{a¬⏎Xb}";
    QTest::newRow("an undone paste") << "p{ab}" << 1 << "x y"
                                     << "<C-v><C-z>X"
                                     << "p{aXb}";
    QTest::newRow("a redone paste") << "p{ab}" << 1 << "x y"
                                    << "<C-v><C-z><C-y>X"
                                    << "p{ax÷yXb}";
}

void TestTicketEditor::typingAfterUndoAndRedoGoesOnWhereTheChangeWas()
{
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(QString, clipboard);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    m_editor->SetRuns(parseNotation(initial));
    m_editor->SetSelStart(caret);
    if (!clipboard.isEmpty())
        putForeignText(clipboard);
    KeyScript::type(m_editor, keys);
    QCOMPARE(notation(m_editor->Runs()), expected);
}

void TestTicketEditor::anInsertionCommandIsOneUndoStep()
{
    // The command puts in a line break, the token, the comment and another line break. They have
    // to be undone and redone as one step, with all their colours.
    m_editor->SetRuns(parseNotation("p{abcd}"));
    m_editor->SetSelStart(2);
    answerCode("007");
    QTest::keyClick(m_editor, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(notation(m_editor->Runs()), QString("p{ab⏎}c{C007}g{ CUT THE PAPER}p{⏎cd}"));
    KeyScript::type(m_editor, "<C-z>");
    QCOMPARE(notation(m_editor->Runs()), QString("p{abcd}"));
    KeyScript::type(m_editor, "<C-y>");
    QCOMPARE(notation(m_editor->Runs()), QString("p{ab⏎}c{C007}g{ CUT THE PAPER}p{⏎cd}"));
    // Typing goes on where the code was.
    KeyScript::type(m_editor, "<C-z>X");
    QCOMPARE(notation(m_editor->Runs()), QString("p{abXcd}"));

    m_editor->SetRuns(parseNotation("p{ab}"));
    // No caret is set here: the expected text depends on SetRuns leaving it at the end.
    answerAscii("27");
    QTest::keyClick(m_editor, Qt::Key_A, Qt::AltModifier);
    QCOMPARE(notation(m_editor->Runs()), QString("p{ab}a{A27}g{ }"));
    KeyScript::type(m_editor, "<C-z>");
    QCOMPARE(notation(m_editor->Runs()), QString("p{ab}"));
}

void TestTicketEditor::loadingStartsAFreshHistory_data()
{
    // Names the way the new ticket gets into the editor. All three have to drop the history, or an
    // undo would bring back parts of the ticket before.
    QTest::addColumn<QString>("how");
    QTest::newRow("runs (Edit, an upload)") << "runs";
    QTest::newRow("text (start-up, emptying)") << "text";
    QTest::newRow("ticket file (Open Ticket)") << "file";
}

void TestTicketEditor::loadingStartsAFreshHistory()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString file = dir.filePath("300.K4T");
    {
        // The file is written by a plain RichTextBox, so the editor under test has no part in
        // making it. The block ends its life before the loading starts.
        RichTextBox writer;
        writer.SetRuns(parseNotation("p{300}"));
        QString error;
        QVERIFY2(writer.SaveFile(file, &error), qPrintable(error));
    }
    m_editor->SetRuns(parseNotation("p{200}"));
    // Typing gives the first ticket a history; without it the test would pass even if loading kept
    // the old steps.
    KeyScript::type(m_editor, "x");
    if (how == "runs") {
        m_editor->SetRuns(parseNotation("p{300}"));
    } else if (how == "text") {
        m_editor->SetText("300");
    } else {
        QString error;
        QVERIFY2(m_editor->LoadFile(file, &error), qPrintable(error));
    }
    // Connected after the loading, whose own signals are rightly sent and must not be counted.
    QSignalSpy changed(m_editor, &TicketEditor::ticketTextChanged);
    KeyScript::type(m_editor, "<C-z>");
    QCOMPARE(m_editor->Text(), QString("300"));
    QVERIFY(!m_editor->document()->isUndoAvailable());
    // Nothing to undo is no change: the ticket does not become "changed".
    KeyScript::type(m_editor, "<C-z><Left><Right><End>");
    QCOMPARE(changed.count(), 0);
}

void TestTicketEditor::darkThemeKeepsThePageLight_data()
{
    // The third sheet names the editor by class and by the object name RichText, which is stronger
    // than a general QWidget rule; the page has to stay light even then.
    QTest::addColumn<QString>("styleSheet"); // empty: a dark palette
    QTest::newRow("dark palette") << "";
    QTest::newRow("dark application style sheet") << "QWidget { background-color: #202020; color: #f0f0f0; }";
    QTest::newRow("style sheet naming the editor")
        << "QWidget { background: #202020; color: white; } QTextEdit, #RichText, QListWidget, QLineEdit "
           "{ background: black; color: #e0e0e0; }";
}

void TestTicketEditor::darkThemeKeepsThePageLight()
{
    QFETCH(QString, styleSheet);
    QStyle* oldStyle = QApplication::style()->name() == "fusion" ? nullptr : QApplication::style();
    const QPalette oldPalette = QApplication::palette();
    if (styleSheet.isEmpty()) {
        // Fusion takes its colours from the palette, which other styles need not do, so the dark
        // palette is sure to have an effect.
        QApplication::setStyle("Fusion");
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 45));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(45, 45, 45));
        dark.setColor(QPalette::ButtonText, Qt::white);
        QApplication::setPalette(dark);
    } else {
        qApp->setStyleSheet(styleSheet);
    }
    // Palette and style sheet belong to the whole application. The guard restores them on each way
    // out, also when a failed check returns early.
    const auto restore = qScopeGuard([&] {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(oldPalette);
        if (oldStyle)
            QApplication::setStyle(QStyleFactory::create(oldStyle->name()));
    });

    // Lightness runs from 0 for black to 255 for white. The limits used below leave room for
    // smoothed text edges.
    auto lightness = [](QRgb pixel) { return QColor(pixel).lightness(); };
    // Made after the theme is set, so it starts under it as it would in a program run with a dark
    // theme.
    TicketEditor editor;
    editor.setObjectName("RichText");
    editor.resize(400, 200);
    editor.SetRuns(parseNotation("p{H÷¬⏎}b{P012}g{ DOUBLE WIDTH}p{⏎}"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QImage shot = editor.viewport()->grab().toImage();
    // The page far from any text.
    QVERIFY2(lightness(shot.pixel(shot.width() - 10, shot.height() - 10)) > 200, "the page went dark");
    // The first line holds black text and marks: its darkest pixels are dark. Text typed at the
    // end is dark too.
    KeyScript::type(&editor, "<C-End>W");
    const QImage typed = editor.viewport()->grab().toImage();
    // The first strip begins at the start of the text and reaches 60 pixels to the right; the
    // second reaches 20 pixels to the left of the caret, over the W just typed. The darkest pixel
    // is taken because edges and gaps are lighter.
    for (const QRect line : {editor.cursorRect(QTextCursor(editor.document())).adjusted(0, 0, 60, 0),
                             editor.cursorRect().adjusted(-20, 0, 0, 0)}) {
        int darkest = 255;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = qMax(0, line.left()); x <= line.right() && x < typed.width(); ++x)
                darkest = qMin(darkest, lightness(typed.pixel(x, y)));
        QVERIFY2(darkest < 80, qPrintable(QString("darkest text pixel %1").arg(darkest)));
    }
    // The blue print code on the second line stays blue on white.
    QTextCursor second(editor.document()->findBlockByNumber(1));
    const QRect code = editor.cursorRect(second).adjusted(0, 0, 30, 0);
    bool blue = false;
    for (int y = code.top(); y <= code.bottom(); ++y)
        for (int x = qMax(0, code.left()); x <= code.right() && x < typed.width(); ++x) {
            const QColor c(typed.pixel(x, y));
            // One clearly blue pixel is enough. The low limits for red and green rule out the
            // white page, which has a high blue part too.
            blue = blue || (c.blue() > 150 && c.red() < 100 && c.green() < 100);
        }
    QVERIFY2(blue, "the print code is not blue");

    // The pickers' lists keep the page too; the rest of the window follows the theme.
    AsciiCodesList ascii;
    ascii.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ascii));
    auto* list = ascii.findChild<QListWidget*>("CodeList");
    const QImage listShot = list->viewport()->grab().toImage();
    QVERIFY(lightness(listShot.pixel(listShot.width() - 5, listShot.height() - 5)) > 200);
    // A pixel at the window's corner, outside the list, must be dark. This keeps the light page
    // from being forced on the whole dialog.
    QVERIFY(lightness(ascii.grab().toImage().pixel(2, 2)) < 100);
}

// Random keys, pastes from another program, undos and redos: after every action the words the
// ticket compiles to are the words its visible marks say, nothing the eye cannot read is there,
// and undo and redo go back and forth through exactly the states the user saw, one action a step.
void TestTicketEditor::randomTypingPastingAndUndoPrintWhatIsShown()
{
    const QStringList keys = {"a",       "b",         "x",        "1",         "2",    "3",
                              "<Space>", "<C-Space>", "<Enter>",  "<C-Enter>", "<BS>", "<Del>",
                              "<Left>",  "<Right>",   "<Home>",   "<End>",     "<Up>", "<Down>",
                              "<Tab>",   "<S-1>",     "<S-Left>", "<S-Right>", "<C-a>"};
    const QStringList pastes = {"Hi there", "a\tb", "1 2\r\n3", "x\ry\nz", "\u2028", "\x1b",
                                "é",        "\r\n", "A13",      "  ",      "7\u00a0"};
    // A fixed seed gives the same actions on each run, so a failure can be repeated.
    QRandomGenerator random(4750);
    // The test keeps its own model of the history: the notation before each change, and on undo or
    // redo the present state moves to the other list. The editor has to agree with it at each
    // step.
    QList<QString> undo; // states before each step, newest last
    QList<QString> redo;
    for (int action = 0; action < 600; ++action) {
        // Tab is among the keys and may have moved the focus away.
        m_editor->setFocus();
        const QString before = notation(m_editor->Runs());
        const int choice = random.bounded(10);
        QString what;
        // Undo and redo are tried only when the model has a step for them; otherwise the choice
        // falls through to an ordinary key.
        if (choice == 0 && !undo.isEmpty()) {
            what = "undo";
            KeyScript::type(m_editor, "<C-z>");
            QCOMPARE(notation(m_editor->Runs()), undo.last());
            redo.append(before);
            undo.removeLast();
        } else if (choice == 1 && !redo.isEmpty()) {
            what = "redo";
            KeyScript::type(m_editor, random.bounded(2) ? "<C-y>" : "<CS-z>");
            QCOMPARE(notation(m_editor->Runs()), redo.last());
            undo.append(before);
            redo.removeLast();
        } else {
            if (choice == 2) {
                what = "paste " + pastes.at(random.bounded(pastes.size()));
                // Cuts off the six characters of "paste " and leaves the text for the clipboard,
                // so the failure message and the paste use the same string.
                putForeignText(what.mid(6));
                KeyScript::type(m_editor, "<C-v>");
            } else {
                what = keys.at(random.bounded(keys.size()));
                KeyScript::type(m_editor, what);
            }
            // A change is one step: the next undo must bring back exactly this state.
            if (notation(m_editor->Runs()) != before) {
                undo.append(before);
                redo.clear();
            }
        }
        QString problem;
        const QString seen = visibleWords(m_editor->Runs(), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(what + ": " + problem + " in " + notation(m_editor->Runs())));
        // A ticket that does not compile fails here as well, since contentWords then returns the
        // error text.
        QVERIFY2(contentWords(m_editor->Runs()) == seen,
                 qPrintable(what + ": compiles otherwise than it shows: " + notation(m_editor->Runs())));
        // Put compiles straight from the document; it must agree with the runs.
        const CompileResult direct = m_editor->CompileTicket(201),
                            byRuns = CompileTicket(m_editor->Runs(), 201);
        QVERIFY2(direct.hex == byRuns.hex && direct.error == byRuns.error,
                 qPrintable(what + ": the document compiles otherwise than its runs"));
        // Only a selection may start just after a mark; the caret alone never rests there.
        QVERIFY(m_editor->SelLength() > 0 || m_editor->CharAt(m_editor->SelStart() - 1) != u'\u00AC');
    }
}

// Provides main with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestTicketEditor)
#include "tst_TicketEditor.moc"

// The ticket editor's key and mouse rules and its code insertion commands.
#include "Compile.h"
#include "EditorTestSupport.h"
#include "KeyScript.h"
#include "ScriptedDialogs.h"
#include "TicketEditor.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace EditorTest;

namespace {
// Arms the answer and returns at once, so call it before the command that opens the picker: the
// command does not return until its dialog has closed. The code is captured by value because the
// lambda runs after this function has returned.
void answerAscii(const QString& code)
{
    whenModalShows([code](QDialog* dialog) {
        auto* text1 = dialog->findChild<QLineEdit*>("Text1");
        QTest::keyClicks(text1, code);
        QTest::keyClick(text1, Qt::Key_Return);
    });
}

// Types into the line edit inside the combo box instead of choosing a list entry, so Return
// confirms the code exactly as typed.
void answerCode(const QString& code)
{
    whenModalShows([code](QDialog* dialog) {
        auto* edit = dialog->findChild<QWidget*>("CodeComboBox")->findChild<QLineEdit*>();
        QTest::keyClicks(edit, code);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// Sends Escape to the dialog itself, so the picker ends without a code being given.
void answerCancel()
{
    whenModalShows([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
}
} // namespace

// QtTest runs the private slots as tests, feeds a slot from the one with the same name plus _data,
// and calls init and cleanup around every data row, so no text, selection or colour carries over
// between rows.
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
    void aTicketTypedByHandCompiles();

private:
    TicketEditor* m_editor = nullptr;
};

// The editor has to be on screen and focused before a test starts, since the tests send real key
// and mouse events and ask for cursor rectangles. If the window is never exposed, QVERIFY returns
// early and the test function does not run.
void TestTicketEditor::init()
{
    m_editor = new TicketEditor;
    m_editor->setObjectName("RichText");
    m_editor->setCodeFiles(CodeDescriptionFiles::inFolder(fixtures()));
    m_editor->resize(500, 300);
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    m_editor->setFocus();
}

// Also runs after a failed check, which returns early from the test, so the editor is freed here
// and not at the end of each test.
void TestTicketEditor::cleanup()
{
    forgetAnswers();
    delete m_editor;
    m_editor = nullptr;
}

// In the notation each letter before a brace gives the colour of a run: p is plain, g is green
// comment text, and a, c and b are tokens. For caret positions ¬ counts as one character and ⏎ as
// two, so in p{ab¬⏎cd} the mark is at 2 and c is at 5.
void TestTicketEditor::keySequences_data()
{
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
    // Unlike Enter, this leaves no mark before the break: a caret at 1 in ab gives a⏎b, not a¬⏎b.
    QTest::newRow("ctrl+enter is a bare line break") << "p{ab}" << 1 << "<C-Enter>"
                                                     << "p{a⏎b}";
    // The blank is a real green space rather than the ÷ that a plain space turns into, and the c
    // typed next stays green with it.
    QTest::newRow("ctrl+space starts green text") << "p{ab}" << -1 << "<C-Space>c"
                                                  << "p{ab}g{ c}";
    QTest::newRow("space inside a comment stays green") << "g{ COMMENT}" << 3 << " "
                                                        << "g{ CO MMENT}";
    QTest::newRow("letters inside a comment stay green") << "g{ COMMENT}" << 3 << "xy"
                                                         << "g{ COxyMMENT}";
    QTest::newRow("a letter after a token is plain") << "c{C007}" << -1 << "a"
                                                     << "c{C007}p{a}";
    // Right moves the caret from 1 to 2, just behind the A. The digits 1, 2 and 3 take the token's
    // colour and give A123; the 4 exceeds the run of three and lands in the plain text before y.
    QTest::newRow("three digits join a token, the fourth is plain") << "p{x}a{A}p{y}" << 1 << "<Right>1234"
                                                                    << "p{x}a{A123}p{4y}";
    // The limit counts digits typed in a row, not digits in the token. After 12 and Left the caret
    // stands between 1 and 2, and 34 goes in there with a fresh count, so the token ends up with
    // four digits.
    QTest::newRow("an arrow key restarts the digit run") << "c{C}" << -1 << "12<Left>34"
                                                         << "c{C1342}";
    QTest::newRow("keypad digits are digits") << "c{C}" << -1 << "<KP1><KP2>"
                                              << "c{C12}";
    QTest::newRow("shift+digit goes through untouched") << "c{C}" << -1 << "<S-1>"
                                                        << "c{C1}";
    // The caret at 2 touches both the break and the token. The character before it decides, so the
    // 5 is plain and C007 keeps its number.
    QTest::newRow("digits at a line start follow the line break, not the token after it")
        << "p{⏎}c{C007}" << 2 << "5"
        << "p{⏎5}c{C007}";
    // Mark and break go as one unit: Delete at 2 removes the three characters at 2, 3 and 4, which
    // joins ab and cd.
    QTest::newRow("delete before a mark takes its line break") << "p{ab¬⏎cd}" << 2 << "<Del>"
                                                               << "p{abcd}";
    // The mirror case: from 5, Backspace removes the two characters of the break and also the mark
    // three places back at 2.
    QTest::newRow("backspace after a marked line takes the mark") << "p{ab¬⏎cd}" << 5 << "<BS>"
                                                                  << "p{abcd}";
    QTest::newRow("delete before a mark with no line break takes only the mark") << "p{ab¬cd}" << 2 << "<Del>"
                                                                                 << "p{abcd}";
    // Guards the previous Backspace rule against firing too widely. There is a mark three places
    // back here as well, but a and b stand between it and the caret instead of a line break, so
    // only b goes.
    QTest::newRow("backspace three after a mark takes one character") << "p{¬ab}" << 3 << "<BS>"
                                                                      << "p{¬a}";
    // Position 3 lies between the mark and its break. A letter accepted there would separate the
    // two, so the text must stay as it was.
    QTest::newRow("after a mark a letter is cancelled") << "p{ab¬⏎}" << 3 << "x"
                                                        << "p{ab¬⏎}";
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
    m_editor->SetSelStart(caret < 0 ? m_editor->TextLength() : caret);
    KeyScript::type(m_editor, keys);
    QCOMPARE(notation(m_editor->Runs()), expected);
    // The caret never rests just after a line-break mark once the keys are up.
    QVERIFY(m_editor->CharAt(m_editor->SelStart() - 1) != u'\u00AC');
}

// Document position 3 is just behind a, b and the mark, and the click lands 60 pixels further
// right, in the blank part of the line. The caret must be moved back to 2, so that the x goes in
// before the mark and the mark stays next to its break.
void TestTicketEditor::clickAtTheEndOfAMarkedLineLeavesTheCaretBeforeTheMark()
{
    m_editor->SetRuns(parseNotation("p{ab¬⏎cd}"));
    QTextCursor c(m_editor->document());
    c.setPosition(3);
    const QRect lineEnd = m_editor->cursorRect(c);
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, {}, lineEnd.center() + QPoint(60, 0));
    QCOMPARE(m_editor->SelStart(), 2);
    QTest::keyClick(m_editor, 'x');
    QCOMPARE(m_editor->Text(), QString("abx¬\r\ncd"));
}

void TestTicketEditor::otherAltKeysTurnTypingPlainAndKeepTheSelection()
{
    m_editor->SetRuns(parseNotation("c{C007}"));
    m_editor->SetSelStart(4);
    // Press and release are sent separately so that the colour can be read while the key is still
    // down.
    QTest::keyPress(m_editor, Qt::Key_X, Qt::AltModifier);
    QCOMPARE(m_editor->SelColor(), PlainColour);
    QTest::keyRelease(m_editor, Qt::Key_X, Qt::AltModifier);
    QCOMPARE(m_editor->Text(), QString("C007")); // Alt+X types nothing

    // Selects the two zeros of C007. Turning typing plain must not recolour selected text, so the
    // token has to remain a single c run.
    m_editor->SetSelStart(1);
    m_editor->SetSelLength(2);
    KeyScript::type(m_editor, "<A-x>");
    QCOMPARE(m_editor->SelText(), QString("00"));
    QCOMPARE(notation(m_editor->Runs()), QString("c{C007}"));
}

// The selection covers exactly C007, from 2 for four characters. Shift alone and Ctrl+C must
// neither delete nor recolour it, and the clipboard shows that the copy still took place.
void TestTicketEditor::nonTypingKeysNeverCostTheSelection()
{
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

// Looks only at the latest signal after each step, so an edit may report more than once as long as
// its last report is right. Both typing and the setters SetRuns and SetText have to report.
void TestTicketEditor::changeReportsWhetherThereIsText()
{
    QSignalSpy changed(m_editor, &TicketEditor::ticketTextChanged);
    QTest::keyClick(m_editor, 'a');
    QCOMPARE(changed.last().at(0).toBool(), true);
    QTest::keyClick(m_editor, Qt::Key_Backspace);
    QCOMPARE(changed.last().at(0).toBool(), false);
    m_editor->SetRuns(parseNotation("c{C1}"));
    QCOMPARE(changed.last().at(0).toBool(), true);
    m_editor->SetText("");
    QCOMPARE(changed.last().at(0).toBool(), false);
}

void TestTicketEditor::doubleClickPutsOnlyWithText()
{
    QSignalSpy put(m_editor, &TicketEditor::putRequested);
    QTest::mouseDClick(m_editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(put.count(), 0);
    m_editor->SetText("ab");
    QTest::mouseDClick(m_editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(put.count(), 1);
}

// Focus goes to another window before the spy is created, so only the return to the editor is
// counted. Window activation can arrive late, which is why the count is polled.
void TestTicketEditor::focusIsReported()
{
    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    QSignalSpy focus(m_editor, &TicketEditor::focusReceived);
    m_editor->activateWindow();
    m_editor->setFocus();
    QTRY_COMPARE(focus.count(), 1);
}

// The menu titles claim Alt+A, Alt+C and Alt+P as mnemonics, the same keys the editor handles
// itself. Two counters tell the routes apart: opened counts dialogs shown, menuRuns counts
// triggered actions. One dialog with menuRuns still at 0 means that the editor took the key and
// the menu did not act as well.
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
        // Installed on the application, the filter sees events for all objects in this thread, so
        // a picker counts whoever its parent is. Returning false lets the event continue to its
        // receiver; true would swallow it.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched))
                ++shown;
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    // A reference to the counter's field, so setting opened to 0 below restarts the count itself.
    int& opened = counter.shown;
    auto answerOnce = [](const QString& code, bool asciiPicker) {
        if (asciiPicker)
            answerAscii(code);
        else
            answerCode(code);
    };
    answerOnce("007", false);
    QTest::keyClick(editor, Qt::Key_C, Qt::AltModifier);
    // Gives a queued second opening time to appear before the counts are checked.
    QTest::qWait(50);
    QCOMPARE(opened, 1);
    QCOMPARE(menuRuns, 0);
    QCOMPARE(editor->Text(), QString("C007 CUT THE PAPER\r\n"));

    opened = 0;
    answerOnce("65", true);
    QTest::keyClick(editor, Qt::Key_A, Qt::AltModifier);
    QTest::qWait(50);
    QCOMPARE(opened, 1);
    QCOMPARE(editor->Text(), QString("C007 CUT THE PAPER\r\nA"));

    // The menu item still runs its command when the editor does not hold the key.
    opened = 0;
    answerOnce("012", false);
    print->trigger();
    QTest::qWait(50);
    QCOMPARE(opened, 1);
    QCOMPARE(menuRuns, 1);
    QVERIFY(editor->Text().endsWith("P012 DOUBLE WIDTH\r\n"));
}

// The clipboard offers coloured HTML and plain text together. The text is used and its colour
// dropped, so A13 does not become a token. After a token it arrives plain and its line break gains
// a mark; inside a comment it turns green and the break stays bare.
void TestTicketEditor::pasteArrivesPlainOrAsComment()
{
    auto mime = std::make_unique<QMimeData>();
    mime->setHtml("<span style='color:#ff00ff'>A13</span>");
    mime->setText("A13\r\nx");
    // The clipboard takes ownership of the mime data, hence release().
    QApplication::clipboard()->setMimeData(mime.release());
    m_editor->SetRuns(parseNotation("c{C007}g{ CUT}"));
    m_editor->SetSelStart(4);
    m_editor->paste();
    QCOMPARE(notation(m_editor->Runs()), QString("c{C007}p{A13¬⏎x}g{ CUT}"));
    m_editor->SetSelStart(m_editor->TextLength());
    m_editor->paste();
    QCOMPARE(notation(m_editor->Runs()), QString("c{C007}p{A13¬⏎x}g{ CUTA13⏎x}"));
}

// Codes take three forms: 65 gives the character itself, 32 gives the mark ÷, and codes such as 0,
// 9, 13 and 27 give a token followed by a green blank. That blank separates the token from
// whatever is typed next.
void TestTicketEditor::insertAsciiCode_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("65 is a plain A") << "p{xy}" << 1 << 0 << "65"
                                     << "p{xAy}";
    QTest::newRow("32 is the space mark") << "" << 0 << 0 << "32"
                                          << "p{÷}";
    QTest::newRow("27 is a token and a green blank") << "p{xy}" << 1 << 0 << "27"
                                                     << "p{x}a{A27}g{ }p{y}";
    QTest::newRow("0 is a token") << "" << 0 << 0 << "0"
                                  << "a{A0}g{ }";
    QTest::newRow("leading zeros are kept") << "" << 0 << 0 << "007"
                                            << "a{A007}g{ }";
    QTest::newRow("13 is a token, not a line break") << "p{ab}" << -1 << 0 << "13"
                                                     << "p{ab}a{A13}g{ }";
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
    // Matters most after a token, where the character before the caret is the green blank and
    // typing would otherwise continue as a comment.
    QCOMPARE(m_editor->SelColor(), PlainColour); // typing goes on plain
}

// The insertion takes a line of its own: a break goes in front unless the caret is already at a
// line start, and one always follows. Code 012 appears in both lists with different descriptions,
// DOUBLE WIDTH for print and none for control, so a mix-up of the two lists shows. With no
// description, the green blank still follows the token.
void TestTicketEditor::insertControlAndPrintCode_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selection");
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty editor") << "" << 0 << 0 << false << "007"
                                  << "c{C007}g{ CUT THE PAPER}p{⏎}";
    QTest::newRow("mid-line splits the line") << "p{abcd}" << 2 << 0 << false << "007"
                                              << "p{ab⏎}c{C007}g{ CUT THE PAPER}p{⏎cd}";
    QTest::newRow("after the first character") << "p{a}" << 1 << 0 << true << "012"
                                               << "p{a⏎}b{P012}g{ DOUBLE WIDTH}p{⏎}";
    QTest::newRow("at a line start") << "p{a¬⏎}" << 4 << 0 << true << "003"
                                     << "p{a¬⏎}b{P003}g{ NORMAL WIDTH}p{⏎}";
    QTest::newRow("empty comment") << "" << 0 << 0 << false << "012"
                                   << "c{C012}g{ }p{⏎}";
    // XY is removed first and the caret at 2 is then mid-line, so the result is split just as in
    // the mid-line row.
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

// Text and selection are set once, before the loop, so each command starts from what the cancelled
// one before it left behind.
void TestTicketEditor::cancelledPickerLeavesTheSelection()
{
    m_editor->SetRuns(parseNotation("p{abcd}"));
    m_editor->SetSelStart(1);
    m_editor->SetSelLength(2);
    for (auto command :
         {&TicketEditor::InsertAsciiCode, &TicketEditor::InsertControlCode, &TicketEditor::InsertPrintCode}) {
        answerCancel();
        (m_editor->*command)();
        QCOMPARE(m_editor->Text(), QString("abcd"));
        QCOMPARE(m_editor->SelText(), QString("bc"));
    }
}

// Works on copies in a temporary folder because the test appends to the control code file, and the
// shared fixtures must not change.
void TestTicketEditor::pickersAreKeptUntilClosed()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("K4750 Control Codes.txt");
    QFile::copy(fixtures() + "/K4750 Control Codes.txt", file);
    QFile::copy(fixtures() + "/K4750 Print Codes.txt", dir.filePath("K4750 Print Codes.txt"));
    m_editor->setCodeFiles(CodeDescriptionFiles::inFolder(dir.path()));

    // QPointer turns null when the dialog is deleted, which lets the test tell a hidden picker
    // from a discarded one.
    QPointer<QDialog> first;
    whenModalShows([&first](QDialog* d) {
        first = d;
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
    // 042 was appended only after the first picker had been filled, so finding its description
    // shows that a new picker read the file. The description is inserted in capitals.
    answerCode("042");
    m_editor->InsertControlCode();
    QCOMPARE(m_editor->Text(), QString("C042 NEW LINE\r\n"));
    // Polled because the discarded dialog may be deleted only once the event loop runs again.
    QTRY_VERIFY(!first);
}

// Runs typing, pickers and compiler in one pass. Each answer is armed before the Alt key that
// opens its picker, because that key press blocks until the dialog is closed.
void TestTicketEditor::aTicketTypedByHandCompiles()
{
    KeyScript::type(m_editor, "Hi there<Enter>");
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
    // Plain characters become four hex digits each, so H is 0048, and ÷ comes out as an ordinary
    // space, 0020. The marked break gives 000D000A, while bare breaks and green text add nothing.
    // The tokens carry their numbers in hex: C007 ends in 07, P0125 in 7D and A27 in 1B. The 201
    // passed in shows up as C9 in the first group.
    QCOMPARE(result.hex, QString("08C9"
                                 "0048006900200074006800650072006500"
                                 "0D000A"
                                 "2007"
                                 "006F006B"
                                 "407D"
                                 "001B"
                                 "1000"));
}

QTEST_MAIN(TestTicketEditor)
#include "tst_ticketeditor.moc"

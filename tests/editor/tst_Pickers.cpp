// The control-code, print-code and ASCII code pickers, driven directly from the keyboard and mouse.
#include "Accessibility.h"
#include "EditorTestSupport.h"
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "editor/AsciiCodesList.h"
#include "editor/CodesList.h"
#include "editor/SimpleComboBox.h"

#include <QCheckBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <memory>

using namespace EditorTest;

namespace {
// Path of the control-code list that the tests share. Their expected entries are read off this
// file's lines, so a change to the file has to be carried into the tests too.
QString controlFile()
{
    return fixtures() + "/K4750 Control Codes.txt";
}
QString printFile()
{
    return fixtures() + "/K4750 Print Codes.txt";
}

// Shows a picker as its modal opening would: visible and active, so the focus lands.
void open(QDialog& dialog)
{
    // show() returns at once, where exec() would block, so the test itself can go on sending keys
    // and clicks to the open dialog.
    dialog.show();
    dialog.activateWindow();
    // By default a failing QVERIFY leaves just this helper: the test is marked as failed, but the
    // calling test function carries on after open().
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// The parts of a code picker, found by their names.
struct CodePicker {
    // The initialisers read the constructor's parameter, which hides the member of the same name.
    // findChild() gives null when no child has both that type and that object name, and nothing
    // here tests for it, so renaming a control in a picker shows up as a crash in these tests.
    explicit CodePicker(CodesList* dialog)
        : dialog(dialog), code(dialog->findChild<SimpleComboBox*>("CodeComboBox")),
          unsorted(dialog->findChild<SimpleComboBox*>("UnsortedCommentComboBox")),
          sorted(dialog->findChild<SimpleComboBox*>("SortedCommentComboBox")),
          sortCheck(dialog->findChild<QCheckBox*>("SortAlphabetically")),
          ok(dialog->findChild<QPushButton*>("OkButton")),
          cancel(dialog->findChild<QPushButton*>("CancelButton"))
    {
    }
    // Clears the box, then sends one key event per character, so the box's own input rules apply
    // as they would for a user: "0071" ends up as "007". Setting the text directly would not go
    // through key handling.
    void typeCode(const QString& text)
    {
        code->lineEdit()->clear();
        QTest::keyClicks(code->lineEdit(), text);
    }
    // Clicks the entry whose text is exactly the given one. With duplicates the first in the list
    // is taken, so "005" means the upper of the two. The list is not scrolled, so the entry has to
    // be in view, and callers set the sort check box beforehand so that the box they click is the
    // one showing.
    void clickEntry(SimpleComboBox* box, const QString& text, bool twice = false)
    {
        QListWidget* list = box->listWidget();
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(text));
        // visualItemRect() is in viewport coordinates, which is why the mouse events below go to
        // the viewport and not to the list widget.
        const QPoint at = list->visualItemRect(found.first()).center();
        // A real double click is a click, then the double-click event.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // All of these pointers are borrowed: the dialog must outlive the CodePicker, which deletes
    // nothing.
    CodesList* dialog;
    SimpleComboBox* code;
    SimpleComboBox* unsorted;
    SimpleComboBox* sorted;
    QCheckBox* sortCheck;
    QPushButton* ok;
    QPushButton* cancel;
};
} // namespace

// Drives the three pickers through real key and mouse events and checks what they leave in Choice,
// which controls are enabled and where the focus goes. Qt Test runs the private slots in order of
// declaration; a slot ending in _data fills a table, and the test of the same name then runs once
// per row. Every test builds its own dialogs, so no state passes from one to the next, while
// several tests reopen one dialog on purpose to see what it keeps. Tests that expect a message
// create their ScriptedDialogs before the picker, because a picker reports a bad file while it is
// being constructed.
class TestPickers : public QObject {
    Q_OBJECT
private slots:
    void loadingListsEveryAcceptedLine();
    void typingACode_data();
    void typingACode();
    void choosingACommentInEitherBox_data();
    void choosingACommentInEitherBox();
    void sortCheckBoxSwapsTheCommentBoxes();
    void duplicateCodePicksTheFirstLine();
    void clickingACommentHandsBackItsOwnLine_data();
    void clickingACommentHandsBackItsOwnLine();
    void reopeningKeepsTheBoxes();
    void missingFileIsReportedOnceAndOpensEmpty();
    void utf16Files_data();
    void utf16Files();
    void twinDifferences();
    void everyControlHasAName();
    void tabReachesEveryControlInTurn_data();
    void tabReachesEveryControlInTurn();
    void sortCheckBoxHasAnAccessKey();
    void toolTipNamesTheListedFile_data();
    void toolTipNamesTheListedFile();

    void asciiTableRows();
    void asciiTyping_data();
    void asciiTyping();
    void asciiRowClicks();
    void asciiCancelAlwaysGivesNothing();
};

void TestPickers::loadingListsEveryAcceptedLine()
{
    // Constructing the dialog is enough to fill the boxes; it need not be shown.
    ControlCodesList dialog(controlFile());
    CodePicker p(&dialog);
    QCOMPARE(dialog.objectName(), QString("ControlCodesList"));
    // The blank-padded "  7" is listed as the code it prints as.
    QCOMPARE(p.code->entries(), QStringList({"001", "005", "005", "007", "007", "012", "020"}));
    // The three boxes are ordered independently, so equal positions do not mean the same line:
    // PADDED belongs to code 007 but stands last here, while the code box has both 007 entries in
    // the middle.
    QCOMPARE(p.unsorted->entries(),
             QStringList({"LINE FEED", "ZETA", "ALPHA", "CUT THE PAPER", "", "BOLD ON", "PADDED"}));
    // The empty comment is an entry like the others and sorts before all the letters.
    QCOMPARE(p.sorted->entries(),
             QStringList({"", "ALPHA", "BOLD ON", "CUT THE PAPER", "LINE FEED", "PADDED", "ZETA"}));
    // Nothing is chosen after loading, so there is nothing to confirm yet.
    QVERIFY(!p.ok->isEnabled());
}

void TestPickers::typingACode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("codeBox");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("okEnabled");
    // A code counts as listed when written in full: "7" and "07" match no entry although 007 is in
    // the list.
    QTest::newRow("7") << "7"
                       << "7"
                       << "" << false;
    QTest::newRow("07") << "07"
                        << "07"
                        << "" << false;
    QTest::newRow("007") << "007"
                         << "007"
                         << "CUT THE PAPER" << true;
    // The fourth digit is dropped, and the three that remain are looked up as usual.
    QTest::newRow("0071 keeps three") << "0071"
                                      << "007"
                                      << "CUT THE PAPER" << true;
    // The file has a line with this blank-padded code, but it is listed as 007, so the blanks stay
    // in the box and match nothing.
    QTest::newRow("blank-padded code is not listed as written") << "  7"
                                                                << "  7"
                                                                << "" << false;
    // OK depends on the code being listed, not on there being a comment to show.
    QTest::newRow("empty comment") << "012"
                                   << "012"
                                   << "" << true;
}

void TestPickers::typingACode()
{
    QFETCH(QString, typed);
    QFETCH(QString, codeBox);
    QFETCH(QString, comment);
    QFETCH(bool, okEnabled);
    ControlCodesList dialog(controlFile());
    CodePicker p(&dialog);
    open(dialog);
    p.typeCode(typed);
    QCOMPARE(p.code->text(), codeBox);
    QCOMPARE(p.unsorted->text(), comment);
    // The sorted box is hidden at this point, yet it has to follow the code as well, so that
    // ticking the check box later shows the matching comment.
    QCOMPARE(p.sorted->text(), comment);
    QCOMPARE(p.ok->isEnabled(), okEnabled);
    // Enter confirms exactly when OK is enabled.
    QTest::keyClick(p.code->lineEdit(), Qt::Key_Return);
    // An accepted Enter closes the dialog; with OK disabled the dialog stays open and Choice stays
    // empty.
    QCOMPARE(dialog.isVisible(), !okEnabled);
    // The result is code, one blank, comment. For the row with the empty comment that makes "012
    // ", with the blank still at the end.
    QCOMPARE(dialog.Choice, okEnabled ? codeBox + " " + comment : QString());
}

void TestPickers::choosingACommentInEitherBox_data()
{
    QTest::addColumn<bool>("sortedBox");
    QTest::newRow("unsorted") << false;
    QTest::newRow("sorted") << true;
}

void TestPickers::choosingACommentInEitherBox()
{
    QFETCH(bool, sortedBox);
    PrintCodesList dialog(printFile());
    CodePicker p(&dialog);
    open(dialog);
    // Ticking the check box puts the sorted box in place of the unsorted one, so this has to come
    // before the click on an entry.
    p.sortCheck->setChecked(sortedBox);
    p.clickEntry(sortedBox ? p.sorted : p.unsorted, "DOUBLE WIDTH");
    QCOMPARE(p.code->text(), QString("012"));
    QVERIFY(p.ok->isEnabled());
    // The key goes to the dialog itself and not to one of its boxes, so this also covers
    // confirming without a text box handling Enter.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.Choice, QString("012 DOUBLE WIDTH"));
    QVERIFY(!dialog.isVisible());

    // A double click takes the entry at once.
    open(dialog);
    // Neither Enter nor OK follows: the double click alone has to set Choice and close the dialog.
    // The check box keeps its state over the reopening, so the same comment box is still on show.
    p.clickEntry(sortedBox ? p.sorted : p.unsorted, "NORMAL WIDTH", true);
    QCOMPARE(dialog.Choice, QString("003 NORMAL WIDTH"));
    QVERIFY(!dialog.isVisible());
}

void TestPickers::sortCheckBoxSwapsTheCommentBoxes()
{
    ControlCodesList dialog(controlFile());
    CodePicker p(&dialog);
    open(dialog);
    p.typeCode("020");
    // isVisible() on a child is true only while its window is showing too, so these checks need
    // the open() above.
    QVERIFY(p.unsorted->isVisible() && !p.sorted->isVisible());
    QTest::mouseClick(p.sortCheck, Qt::LeftButton);
    QVERIFY(!p.unsorted->isVisible() && p.sorted->isVisible());
    // Both boxes take up the same rectangle, so swapping them moves nothing else in the dialog.
    QCOMPARE(p.sorted->geometry(), p.unsorted->geometry());
    // Swapping the boxes must not disturb the code already chosen; the Choice at the end shows
    // that it also survives the swap back.
    QCOMPARE(p.code->text(), QString("020"));
    QTest::mouseClick(p.sortCheck, Qt::LeftButton);
    QVERIFY(p.unsorted->isVisible() && !p.sorted->isVisible());
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.Choice, QString("020 BOLD ON"));
}

void TestPickers::duplicateCodePicksTheFirstLine()
{
    ControlCodesList dialog(controlFile());
    CodePicker p(&dialog);
    open(dialog);
    p.clickEntry(p.code, "005");
    // ALPHA is expected although ZETA stands before it in the unsorted box: the order of that box
    // does not decide which comment a repeated code gets.
    QCOMPARE(p.unsorted->text(), QString("ALPHA"));
    QTest::mouseClick(p.ok, Qt::LeftButton);
    QCOMPARE(dialog.Choice, QString("005 ALPHA"));
    // Choosing the other comment of the same code keeps that line.
    open(dialog);
    // The code box reads 005 before and after this click, so the code alone cannot tell the two
    // lines apart. Choice has to follow the line that was picked, or it would come back as "005
    // ALPHA".
    p.clickEntry(p.unsorted, "ZETA");
    QCOMPARE(p.code->text(), QString("005"));
    QTest::mouseClick(p.ok, Qt::LeftButton);
    QCOMPARE(dialog.Choice, QString("005 ZETA"));
}

void TestPickers::clickingACommentHandsBackItsOwnLine_data()
{
    QTest::addColumn<bool>("sortedBox");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("line");
    // ZETA is the comment that choosing code 005 does not give, so a picker that looked the line
    // up again by its code would fail here.
    QTest::newRow("second line of a code, unsorted") << false << "ZETA"
                                                     << "005 ZETA";
    QTest::newRow("second line of a code, sorted") << true << "ZETA"
                                                   << "005 ZETA";
    // The file writes this code as "  7"; the line handed back has it as 007, a code it shares
    // with CUT THE PAPER.
    QTest::newRow("blank-padded line, under its zero-padded code") << false << "PADDED"
                                                                   << "007 PADDED";
}

void TestPickers::clickingACommentHandsBackItsOwnLine()
{
    QFETCH(bool, sortedBox);
    QFETCH(QString, comment);
    QFETCH(QString, line);
    ControlCodesList dialog(controlFile());
    CodePicker p(&dialog);
    open(dialog);
    p.sortCheck->setChecked(sortedBox);
    SimpleComboBox* box = sortedBox ? p.sorted : p.unsorted;
    p.clickEntry(box, comment);
    // The first three characters of the expected line are its code: "005 ZETA" gives "005".
    QCOMPARE(p.code->text(), line.left(3));
    QCOMPARE(box->text(), comment);
    // Enter is pressed in the comment box this time, which has to confirm just as the code box
    // does.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(dialog.Choice, line);
}

void TestPickers::reopeningKeepsTheBoxes()
{
    PrintCodesList dialog(printFile());
    CodePicker p(&dialog);
    open(dialog);
    p.typeCode("012");
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.Choice, QString("012 DOUBLE WIDTH"));
    open(dialog);
    QCOMPARE(dialog.Choice, QString()); // each opening starts with nothing chosen
    QCOMPARE(p.code->text(), QString("012"));
    QCOMPARE(p.unsorted->text(), QString("DOUBLE WIDTH"));
    QVERIFY(p.ok->isEnabled());
    // The focus returns to the code box at each opening, wherever it was when the dialog closed.
    QCOMPARE(QApplication::focusWidget(), p.code->lineEdit());
    // Escape gives up the choice but not the contents: Choice is empty while the code box still
    // reads 012.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.Choice, QString());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(p.code->text(), QString("012"));
    // Typing at once replaces the kept code.
    open(dialog);
    // Uses keyClicks() and not typeCode(), which would clear the box first and so hide whether the
    // opening lets new digits replace the old ones.
    QTest::keyClicks(p.code->lineEdit(), "003");
    QCOMPARE(p.code->text(), QString("003"));
}

void TestPickers::missingFileIsReportedOnceAndOpensEmpty()
{
    // Must exist before the dialog is constructed, since the message about the missing file comes
    // from the constructor. It records what would have been asked, so no real message box holds up
    // the test.
    ScriptedDialogs scripted;
    ControlCodesList dialog(fixtures() + "/no such file.txt");
    QCOMPARE(scripted.asked.size(), 1);
    // A reference into the recorded list, so it is used up before the dialog is opened, when a
    // further message could still be added.
    const ScriptedDialogs::Asked& asked = scripted.asked.first();
    QCOMPARE(asked.kind, QString("ask"));
    QCOMPARE(asked.title, QString());
    QCOMPARE(asked.icon, QMessageBox::Critical);
    QCOMPARE(asked.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!asked.text.isEmpty());
    CodePicker p(&dialog);
    QVERIFY(p.code->entries().isEmpty() && p.unsorted->entries().isEmpty());
    open(dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    open(dialog);
    // Still one message after two openings: the file is reported when the picker is built, not
    // when it is shown.
    QCOMPARE(scripted.asked.size(), 1);
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(dialog.isVisible()); // OK stays disabled
    QTest::mouseClick(p.cancel, Qt::LeftButton);
    QCOMPARE(dialog.Choice, QString());
}

// Notepad's "Unicode" (UTF-16 with its mark, either byte order) is listed; UTF-16 without a mark,
// whose byte order cannot be told, is refused with a message.
void TestPickers::utf16Files_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("listed");
    QTest::newRow("little-endian with mark") << QByteArray("\xFF\xFE") << false << true;
    QTest::newRow("big-endian with mark") << QByteArray("\xFE\xFF") << true << true;
    // The same bytes as in the first row but without the mark, so the missing mark is the sole
    // cause of the refusal.
    QTest::newRow("little-endian without mark") << QByteArray() << false << false;
}

void TestPickers::utf16Files()
{
    QFETCH(QByteArray, mark);
    QFETCH(bool, bigEndian);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    const QString path = dir.filePath("K4750 Control Codes.txt");
    QByteArray bytes = mark;
    // Writes the UTF-16 bytes by hand so that the byte order is under the test's control: é is
    // 00E9, stored as E9 00 in little-endian and 00 E9 in big-endian. The heading and the blank
    // line must not turn up among the entries.
    for (const QChar c : QStringLiteral("Codes\r\n\r\n007 cut the paper\r\n010 café\r\n")) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    WriteFile(path, bytes);
    ScriptedDialogs scripted;
    ControlCodesList dialog(path);
    CodePicker p(&dialog);
    // A refused file still gives a usable, empty picker, with one message that names the encoding
    // so the user can tell what is wrong with the file.
    if (!listed) {
        QCOMPARE(scripted.asked.size(), 1);
        QVERIFY2(scripted.asked.first().text.contains("UTF-16"), qPrintable(scripted.asked.first().text));
        QVERIFY(p.code->entries().isEmpty());
        return;
    }
    QCOMPARE(scripted.asked.size(), 0);
    QCOMPARE(p.code->entries(), (QStringList{"007", "010"}));
    open(dialog);
    p.typeCode("010");
    QTest::keyClick(p.code->lineEdit(), Qt::Key_Return);
    // The file has the comment in small letters and the picker hands it back in capitals, é
    // included, so the conversion has to reach beyond ASCII.
    QCOMPARE(dialog.Choice, QStringLiteral("010 CAFÉ"));
}

void TestPickers::twinDifferences()
{
    ControlCodesList control(controlFile());
    PrintCodesList print(printFile());
    CodePicker c(&control), p(&print);
    QCOMPARE(control.windowTitle(), QString("K4750 Control Codes"));
    QCOMPARE(print.windowTitle(), QString("K4750 Print Codes"));
    QCOMPARE(c.ok->text(), QString("&Insert Control Code in Ticket"));
    QCOMPARE(p.ok->text(), QString("Insert Print Code in Ticket"));
    QCOMPARE(c.cancel->text(), QString("&Cancel"));
    QCOMPARE(c.sortCheck->text(), QString("&sort comments alphabetically")); // Alt+S
    QCOMPARE(control.size(), QSize(442, 228));
    QCOMPARE(print.size(), QSize(440, 226));
    // rgb() carries the alpha value in its top byte; the mask drops it, leaving the 24 bits that
    // the colour constants hold.
    QCOMPARE(c.code->lineEdit()->palette().color(QPalette::Text).rgb() & 0xFFFFFF, ControlTokenColour);
    QCOMPARE(p.code->lineEdit()->palette().color(QPalette::Text).rgb() & 0xFFFFFF, PrintTokenColour);
    QCOMPARE(c.unsorted->listWidget()->palette().color(QPalette::Text).rgb() & 0xFFFFFF, SeparatorColour);
    QVERIFY(c.code->font().fixedPitch());
    // Alt+I answers only in the control-code picker.
    open(control);
    // A listed code is needed first: with OK disabled its access key would do nothing.
    c.typeCode("007");
    QTest::keyClick(c.code->lineEdit(), Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(control.Choice, QString("007 CUT THE PAPER")); // a mnemonic clicks after a short flash
    // Tab order: the control picker goes code box, sorted comments (hidden, so skipped), OK;
    // the print picker goes code box, Cancel.
    open(control);
    QCOMPARE(QApplication::focusWidget(), c.code->lineEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The code 007 kept from the last opening leaves OK enabled; Tab would pass over a disabled
    // button. The cast is there because QCOMPARE wants both sides to have the same type.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.ok));
    // Hidden first so that the print picker can become the active window and take the focus.
    control.hide();
    open(print);
    QCOMPARE(QApplication::focusWidget(), p.code->lineEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.cancel));
}

// The focused control by the name of the box or button it belongs to.
QString focusedControl()
{
    // With no focus at all a word is returned, so a failed comparison reads clearly.
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("nothing");
    // The text field inside a combo box has no object name, so its parent's name stands for it:
    // focus in the code field reads as "CodeComboBox".
    if (focused->objectName().isEmpty() && focused->parentWidget())
        return focused->parentWidget()->objectName();
    return focused->objectName();
}

void TestPickers::tabReachesEveryControlInTurn_data()
{
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("order"); // from the code box round to it again
    // Each row names five stops. The comment box that is hidden in that state is left out, because
    // Tab skips hidden controls.
    QTest::newRow("control codes") << false << false
                                   << QStringList{"OkButton", "CancelButton", "SortAlphabetically",
                                                  "UnsortedCommentComboBox", "CodeComboBox"};
    QTest::newRow("control codes, sorted") << false << true
                                           << QStringList{"SortedCommentComboBox", "OkButton", "CancelButton",
                                                          "SortAlphabetically", "CodeComboBox"};
    QTest::newRow("print codes") << true << false
                                 << QStringList{"CancelButton", "OkButton", "UnsortedCommentComboBox",
                                                "SortAlphabetically", "CodeComboBox"};
    QTest::newRow("print codes, sorted") << true << true
                                         << QStringList{"CancelButton", "OkButton", "SortedCommentComboBox",
                                                        "SortAlphabetically", "CodeComboBox"};
}

void TestPickers::tabReachesEveryControlInTurn()
{
    QFETCH(bool, print);
    QFETCH(bool, sorted);
    QFETCH(QStringList, order);
    std::unique_ptr<CodesList> dialog;
    if (print)
        dialog = std::make_unique<PrintCodesList>(printFile());
    else
        dialog = std::make_unique<ControlCodesList>(controlFile());
    CodePicker picker(dialog.get());
    open(*dialog);
    picker.sortCheck->setChecked(sorted);
    // Each file lists a different code that serves here. Without a listed one OK would be disabled
    // and missing from the round.
    picker.typeCode(print ? "012" : "007"); // OK enabled
    QCOMPARE(focusedControl(), QString("CodeComboBox"));
    QStringList forward;
    for (qsizetype i = 0; i < order.size(); ++i) {
        // The focus widget is asked for again at each step, since the key has to go to the control
        // that the previous Tab reached.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << focusedControl();
    }
    QCOMPARE(forward, order);
    // Shift+Tab goes the same way back.
    QStringList back;
    // The forward round ended on the code box, so the way back starts from there without any
    // reset.
    for (qsizetype i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(focusedControl());
    }
    // Prepending turns the backward walk round, and it ends on the code box, which therefore comes
    // first. For the first row the result is code box, OK, Cancel, check box, unsorted comments:
    // the last stop of the forward order moved to the front.
    QCOMPARE(back, QStringList(order.mid(order.size() - 1)) + order.first(order.size() - 1));
}

void TestPickers::sortCheckBoxHasAnAccessKey()
{
    for (bool print : {false, true}) {
        std::unique_ptr<CodesList> dialog;
        if (print)
            dialog = std::make_unique<PrintCodesList>(printFile());
        else
            dialog = std::make_unique<ControlCodesList>(controlFile());
        CodePicker picker(dialog.get());
        open(*dialog);
        QVERIFY(!picker.sortCheck->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        // Polls instead of checking once, because the access key takes effect after a short delay.
        QTRY_VERIFY(picker.sortCheck->isChecked());
        QVERIFY(picker.sorted->isVisible());
        QVERIFY(!dialog->isHidden()); // the dialog stays open
    }
}

void TestPickers::everyControlHasAName()
{
    ControlCodesList control(controlFile());
    PrintCodesList print(printFile());
    AsciiCodesList ascii;
    // The casts give the three different classes one common type, which a braced list in a
    // range-for needs.
    for (QDialog* picker :
         {static_cast<QDialog*>(&control), static_cast<QDialog*>(&print), static_cast<QDialog*>(&ascii)}) {
        open(*picker);
        QCOMPARE(Accessibility::unnamedControls(picker), QStringList());
        picker->hide();
    }
    // The comment box sorted alphabetically, too, and what the boxes are called.
    CodePicker c(&control), p(&print);
    open(control);
    // The sorted box was hidden during the loop above, so the control picker is checked a second
    // time with that box showing.
    c.sortCheck->click();
    QCOMPARE(Accessibility::unnamedControls(&control), QStringList());
    // The field and the list of one combo box carry separate names, singular for the field and
    // plural for the list.
    QCOMPARE(c.code->lineEdit()->accessibleName(), QString("Control code"));
    QCOMPARE(p.code->listWidget()->accessibleName(), QString("Print codes"));
    QCOMPARE(c.sorted->listWidget()->accessibleName(), QString("Comments, sorted alphabetically"));
    QCOMPARE(ascii.findChild<QListWidget*>("CodeList")->accessibleName(), QString("ASCII codes"));
}

// The user must see whether the printer's own list or a sample is in use: hovering over the
// picker shows the file it lists, or, when it lists nothing, the folders that were searched.
void TestPickers::toolTipNamesTheListedFile_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("expected");
    QTest::newRow("control codes") << true << controlFile();
    QTest::newRow("print codes") << false << printFile();
}

void TestPickers::toolTipNamesTheListedFile()
{
    QFETCH(bool, control);
    QFETCH(QString, expected);
    // In place before either dialog is built, so the count of one further down also shows that the
    // readable file raised no message.
    ScriptedDialogs scripted;
    std::unique_ptr<CodesList> dialog;
    if (control)
        dialog = std::make_unique<ControlCodesList>(controlFile());
    else
        dialog = std::make_unique<PrintCodesList>(printFile());
    open(*dialog);
    CodePicker p(dialog.get());
    // A tool-tip request on the code box, as the mouse resting there makes it.
    QWidget* hovered = p.code->lineEdit();
    const QPoint at = hovered->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, hovered->mapToGlobal(at));
    // Delivered directly, so there is no hover delay to wait for. Qt passes a tool-tip event that
    // a widget does not handle on to its parents, so resting on the inner text field can bring up
    // the picker's own tip.
    QApplication::sendEvent(hovered, &help);
    QCOMPARE(QToolTip::text(), expected);
    // The tip belongs to the application, not to this dialog, so it is cleared away before the
    // next part.
    QToolTip::hideText();

    // Describes a file that was looked for and not found: just the name and the folders searched
    // are filled in.
    DataFile nowhere;
    nowhere.name = QStringLiteral("K4750 Control Codes.txt");
    nowhere.searched = {QStringLiteral("/home/tech/.local/share/quillet"),
                        QStringLiteral("/usr/share/quillet")};
    ControlCodesList empty(nowhere);
    QCOMPARE(scripted.asked.size(), 1);
    const QString told = scripted.asked.first().text;
    QVERIFY2(told.contains(QLatin1String("K4750 Control Codes.txt")) &&
                 told.indexOf(QLatin1String("/home/tech/.local/share/quillet")) <
                     told.indexOf(QLatin1String("/usr/share/quillet")),
             qPrintable(told));
    // The message is gone once it is answered; the tool tip keeps the same text within reach while
    // the empty picker is open.
    QCOMPARE(empty.toolTip(), told);
}

void TestPickers::asciiTableRows()
{
    const QStringList rows = AsciiCodesList::tableRows();
    QCOMPARE(rows.size(), 32);
    // Fixed columns: the code in decimal, right-aligned to three places, then hex, binary, control
    // key and name. The control key is the character 64 places above the code: 13 + 64 = 77, which
    // is M, hence ^M in row 13.
    QCOMPARE(rows.at(0), QString("  0   00  00000000  ^@  NU"));
    QCOMPARE(rows.at(13), QString(" 13   0D  00001101  ^M  CR"));
    QCOMPARE(rows.at(27), QString(" 27   1B  00011011  ^[  ES"));
    QCOMPARE(rows.at(28), QString(" 28   1C  00011100  ^\\  FS"));
    QCOMPARE(rows.at(31), QString(" 31   1F  00011111  ^_  US"));
    const QString names =
        "NU SO ST ET EO EN AC BE BS HT LF VT FF CR SO SI DL DC DC DC DC NA SY ET CA EM EO ES FS GS RS US";
    QStringList fromRows;
    for (const QString& row : rows) {
        // The fixed width is what lets the last two characters be taken as the name. It comes to 3
        // + 3 + 2 + 2 + 8 + 2 + 2 + 2 + 2 = 26.
        QCOMPARE(row.size(), 26);
        fromRows.append(row.right(2));
    }
    // Names are not unique, DC stands for four codes in a row, so the whole sequence is compared
    // in order.
    QCOMPARE(fromRows.join(' '), names);
    AsciiCodesList dialog;
    QCOMPARE(dialog.windowTitle(), QString("ASCII Codes"));
    QCOMPARE(dialog.findChild<QLabel*>("CodeTableHeader")->text(),
             QString("   ASCII     Hex           Binary           Ctrl    Name"));
}

void TestPickers::asciiTyping_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("okEnabled");
    QTest::newRow("27") << "27"
                        << "27" << true;
    // The digits are handed back as typed: the result is "007", not "7".
    QTest::newRow("leading zeros kept") << "007"
                                        << "007" << true;
    QTest::newRow("letters and signs ignored") << "a-+x"
                                               << "" << false;
    // A refused character does not end the input; the digits on either side of it join up.
    QTest::newRow("mixed") << "2a7"
                           << "27" << true;
    QTest::newRow("no fourth digit") << "1234"
                                     << "123" << true;
    // The table stops at 31, but the box also takes codes that have no row.
    QTest::newRow("above the table") << "200"
                                     << "200" << true;
}

void TestPickers::asciiTyping()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(bool, okEnabled);
    AsciiCodesList dialog;
    open(dialog);
    auto* codeBox = dialog.findChild<QLineEdit*>("CodeBox");
    QCOMPARE(QApplication::focusWidget(), codeBox);
    QTest::keyClicks(codeBox, keys);
    QCOMPARE(codeBox->text(), text);
    QCOMPARE(dialog.findChild<QPushButton*>("InsertButton")->isEnabled(), okEnabled);
    QTest::keyClick(codeBox, Qt::Key_Return);
    QCOMPARE(dialog.isVisible(), !okEnabled);
    QCOMPARE(dialog.Choice, okEnabled ? text : QString());
}

void TestPickers::asciiRowClicks()
{
    AsciiCodesList dialog;
    open(dialog);
    auto* list = dialog.findChild<QListWidget*>("CodeList");
    auto* codeBox = dialog.findChild<QLineEdit*>("CodeBox");
    auto* ok = dialog.findChild<QPushButton*>("InsertButton");
    // Item 9 is the row for code 9, since the rows start at code 0. The box gets the bare number,
    // without the row's leading blanks.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(9)).center());
    QCOMPARE(codeBox->text(), QString("9"));
    QVERIFY(ok->isEnabled());
    // Scrolled into view before the position is taken, because visualItemRect() depends on the
    // current scroll position.
    list->scrollToItem(list->item(30));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(30)).center());
    QCOMPARE(codeBox->text(), QString("30"));
    // Deleting the digits disables OK; Enter then does nothing.
    codeBox->setFocus();
    // Puts the cursor behind "30" without selecting anything, so it takes exactly two Backspaces
    // to empty the box.
    codeBox->end(false);
    QTest::keyClick(codeBox, Qt::Key_Backspace);
    QTest::keyClick(codeBox, Qt::Key_Backspace);
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(codeBox, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    list->scrollToItem(list->item(9));
    const QPoint row9 = list->visualItemRect(list->item(9)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row9);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row9);
    QCOMPARE(dialog.Choice, QString("9"));
    QVERIFY(!dialog.isVisible());
    // The next opening starts empty with OK disabled.
    open(dialog);
    // Unlike the code pickers, which keep their boxes, this one is cleared for every opening.
    QCOMPARE(codeBox->text(), QString());
    QVERIFY(!ok->isEnabled());
}

// Goes through three ways of leaving, Escape, the Cancel button and closing the window, each with
// a valid number typed, so an empty Choice cannot come from an empty box.
void TestPickers::asciiCancelAlwaysGivesNothing()
{
    AsciiCodesList dialog;
    open(dialog);
    auto* codeBox = dialog.findChild<QLineEdit*>("CodeBox");
    QTest::keyClicks(codeBox, "65");
    QTest::keyClick(codeBox, Qt::Key_Escape);
    QCOMPARE(dialog.Choice, QString());
    QVERIFY(!dialog.isVisible());
    open(dialog);
    QTest::keyClicks(codeBox, "66");
    QTest::mouseClick(dialog.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    QCOMPARE(dialog.Choice, QString());
    open(dialog);
    QTest::keyClicks(codeBox, "67");
    dialog.close();
    QCOMPARE(dialog.Choice, QString());
    QVERIFY(dialog.isDiscarded());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPickers)
#include "tst_Pickers.moc"

// The Help menu's tutorial window and about box.
#include "Accessibility.h"
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "editor/RichTextBox.h"
#include "shell/AboutBox.h"
#include "shell/TutorialWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {
// Runs `step` on the tutorial window once it is shown modally; `step` hides or closes it.
// The watch ends with the returned timer, so that no step outlives its test.
[[nodiscard]] std::unique_ptr<QTimer> whenShown(std::function<void(TutorialWindow*)> step)
{
    // Showing the tutorial blocks the caller until the window goes away, so the step has to be set
    // up beforehand and run from inside that wait. The timer polls every 10 ms because the window
    // may not exist yet when the watch starts.
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    // Captures the raw pointer, as the unique_ptr itself is handed to the caller. Destroying the
    // timer also drops this connection, and with it the references a step holds to its test's
    // local variables.
    QObject::connect(t, &QTimer::timeout, [t, step] {
        TutorialWindow* w = TutorialWindow::kept();
        if (!w || !w->isVisible())
            return;
        // Stopped before the step runs, so that a step which processes events cannot be entered a
        // second time.
        t->stop();
        step(w);
        // A failed check inside the step must not leave the modal window open.
        if (w->isVisible())
            w->reject();
    });
    timer->start(10);
    return timer;
}

// Finds the child by object name and type, and gives null if either does not match.
RichTextBox* viewOf(TutorialWindow* w)
{
    return w->findChild<RichTextBox*>(QStringLiteral("RichTextBox1"));
}
QPushButton* exitOf(TutorialWindow* w)
{
    return w->findChild<QPushButton*>(QStringLiteral("ExitButton"));
}

} // namespace

// Each test, and each data row, runs between its own init() and cleanup(). The usual pattern is to
// arm a watch with whenShown(), call ShowTutorial(), which returns once the step has hidden or
// closed the window, and then check what the step recorded.
class TestTutorial : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void unreadableTutorialIsReportedAndNoWindowShown_data();
    void unreadableTutorialIsReportedAndNoWindowShown();
    void exitKeepsDocumentAndScrollPlace();
    void escapeHidesLikeExit();
    void closeBoxDiscardsWindow();
    void windowHasDesignedControls();
    void layoutFollowsWindowSize_data();
    void layoutFollowsWindowSize();

    void aboutTextShowsVersionCopyrightAndContact();
    void aboutBoxIsPlainOkBox();

private:
    QString tutorialPath() const { return m_dir.filePath(QStringLiteral("Quillet Tutorial.rtf")); }

    // One directory serves the whole run, so a file changed or removed by one test stays that way
    // until init() puts it back.
    QTemporaryDir m_dir;
    ScriptedDialogs* m_dialogs = nullptr;
};

void TestTutorial::init()
{
    QVERIFY(m_dir.isValid());
    // QFile::copy refuses to overwrite, so the previous test's file has to go first. The result is
    // not checked because there may be no file to remove.
    QFile::remove(tutorialPath());
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_TUTORIAL_SOURCE), tutorialPath()));
    // The copy takes over the permissions of its source. A read-only source would otherwise keep
    // the tests from rewriting the file.
    QFile(tutorialPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TutorialWindow::setDocumentPath(tutorialPath());
    m_dialogs = new ScriptedDialogs;
}

void TestTutorial::cleanup()
{
    // A window left by Exit or Escape is only hidden and still holds its document, which the next
    // test would then see instead of its own file. After a close there is none, and deleting null
    // does nothing.
    delete TutorialWindow::kept();
    delete m_dialogs;
    m_dialogs = nullptr;
}

void TestTutorial::unreadableTutorialIsReportedAndNoWindowShown_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    // Here the file exists and can be opened, so the refusal has to come from its content.
    QTest::newRow("not rich text") << QByteArray("Just some words, no RTF here.\n");
}

void TestTutorial::unreadableTutorialIsReportedAndNoWindowShown()
{
    QFETCH(QByteArray, content);
    QFile::remove(tutorialPath());
    if (!content.isEmpty())
        WriteFile(tutorialPath(), content);

    bool shown = false;
    // This step is not expected to run. If a window does appear, hiding it lets ShowTutorial()
    // return, and the test fails instead of hanging.
    auto watch = whenShown([&](TutorialWindow* w) {
        shown = true;
        w->hide();
    });
    TutorialWindow::ShowTutorial(nullptr);

    QVERIFY(!shown);
    QVERIFY(!TutorialWindow::kept());
    QCOMPARE(m_dialogs->asked.size(), 1);
    const auto& box = m_dialogs->asked.first();
    QCOMPARE(box.title, QStringLiteral("Quillet"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(box.text.contains(QStringLiteral("Quillet Tutorial.rtf")), qPrintable(box.text));

    // The program goes on: with the file back, the next command shows the tutorial.
    QFile::remove(tutorialPath());
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_TUTORIAL_SOURCE), tutorialPath()));
    // The assignment destroys the first timer, which never fired and is still polling. Left alive,
    // it would hide this window too.
    watch = whenShown([&](TutorialWindow* w) {
        shown = true;
        exitOf(w)->click();
    });
    TutorialWindow::ShowTutorial(nullptr);
    QVERIFY(shown);
}

void TestTutorial::exitKeepsDocumentAndScrollPlace()
{
    int scrolledTo = -1;
    QString text;
    TutorialWindow* first = nullptr;
    auto watch = whenShown([&](TutorialWindow* w) {
        first = w;
        QScrollBar* bar = viewOf(w)->verticalScrollBar();
        // A failed check in a step leaves only the lambda. Here scrolledTo would stay at -1, so
        // the check after ShowTutorial() fails as well.
        QVERIFY(bar->maximum() > 0);
        // Halfway differs from the top, where a freshly loaded document would start.
        bar->setValue(bar->maximum() / 2);
        scrolledTo = bar->value();
        text = viewOf(w)->Text();
        exitOf(w)->click();
    });
    TutorialWindow::ShowTutorial(nullptr);
    QVERIFY(first);
    QVERIFY(scrolledTo > 0);

    // Without the file the next command still shows the same document at the same place.
    QVERIFY(QFile::remove(tutorialPath()));
    int scrolledAgain = -1;
    QString textAgain;
    TutorialWindow* second = nullptr;
    watch = whenShown([&](TutorialWindow* w) {
        second = w;
        scrolledAgain = viewOf(w)->verticalScrollBar()->value();
        textAgain = viewOf(w)->Text();
        exitOf(w)->click();
    });
    TutorialWindow::ShowTutorial(nullptr);
    QCOMPARE(second, first);
    QCOMPARE(scrolledAgain, scrolledTo);
    QCOMPARE(textAgain, text);
    QVERIFY(m_dialogs->asked.isEmpty());
}

void TestTutorial::escapeHidesLikeExit()
{
    auto watch = whenShown([](TutorialWindow* w) { QTest::keyClick(w, Qt::Key_Escape); });
    TutorialWindow::ShowTutorial(nullptr);
    QVERIFY(TutorialWindow::kept());
    QVERIFY(!TutorialWindow::kept()->isVisible());
}

void TestTutorial::closeBoxDiscardsWindow()
{
    // QPointer turns null when its object is destroyed, so the test can ask whether the window is
    // gone without touching freed memory.
    QPointer<TutorialWindow> first;
    auto watch = whenShown([&](TutorialWindow* w) {
        first = w;
        w->close(); // what the close box does: a close event
    });
    TutorialWindow::ShowTutorial(nullptr);
    QVERIFY(first.isNull());
    QVERIFY(!TutorialWindow::kept());

    // The next command reads the file again.
    WriteFile(tutorialPath(), QByteArray("{\\rtf1\\ansi Second edition\\par}"));
    QString text;
    watch = whenShown([&](TutorialWindow* w) {
        text = viewOf(w)->Text();
        exitOf(w)->click();
    });
    TutorialWindow::ShowTutorial(nullptr);
    // Only the start is compared, since the \par after the words may add a paragraph end to the
    // text.
    QVERIFY2(text.startsWith(QStringLiteral("Second edition")), qPrintable(text));
}

void TestTutorial::windowHasDesignedControls()
{
    auto watch = whenShown([](TutorialWindow* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Tutorial"));
        // At 15 twips a pixel, 7950 / 15 = 530 and 5220 / 15 = 348.
        QCOMPARE(w->size(), QSize(530, 348)); // 7950 x 5220 twips
        QVERIFY(viewOf(w));
        QVERIFY(viewOf(w)->isReadOnly());
        QVERIFY(exitOf(w));
        QCOMPARE(exitOf(w)->text(), QStringLiteral("E&xit"));
        QCOMPARE(Accessibility::unnamedControls(w), QStringList());
        exitOf(w)->click();
    });
    TutorialWindow::ShowTutorial(nullptr);
    // Without a window the step would never run and its checks would pass unseen; this line
    // catches that.
    QVERIFY(TutorialWindow::kept());
}

void TestTutorial::layoutFollowsWindowSize_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("view");
    QTest::addColumn<QRect>("exit");
    // Outer size = client + the designed frame (120 x 390 twips); 15 twips a pixel.
    QTest::newRow("designed size") << QSize(530, 348) << QRect(8, 8, 513, 297) << QRect(464, 316, 57, 25);
    // The view is the client less 17 by 51: 800 - 17 = 783 and 600 - 51 = 549. The button keeps
    // its size and sits 66 and 32 in from the right and bottom edges: 800 - 66 = 734 and 600 - 32
    // = 568.
    QTest::newRow("larger") << QSize(800, 600) << QRect(8, 8, 783, 549) << QRect(734, 568, 57, 25);
    // Nothing goes negative however small the window gets.
    QTest::newRow("tiny") << QSize(10, 10) << QRect(8, 8, 0, 0) << QRect(0, 0, 57, 25);
}

void TestTutorial::layoutFollowsWindowSize()
{
    QFETCH(QSize, client);
    QFETCH(QRect, view);
    QFETCH(QRect, exit);
    // The rule is computed without a window, so sizes below the window's minimum can be checked
    // too.
    const TutorialLayout layout = TutorialWindow::layoutFor(client);
    QCOMPARE(layout.richTextBox1, view);
    QCOMPARE(layout.exitButton, exit);

    // The window applies the rule when it is resized (within its minimum size).
    TutorialWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(client);
    // A resize may take effect late, hence the retry. expandedTo takes the larger of each
    // dimension, so the 10 x 10 row ends at the minimum size.
    QTRY_COMPARE(window.size(), client.expandedTo(window.minimumSize()));
    // Uses the size the window really got, which differs from client in the tiny row.
    const TutorialLayout applied = TutorialWindow::layoutFor(window.size());
    QCOMPARE(viewOf(&window)->geometry(), applied.richTextBox1);
    QCOMPARE(exitOf(&window)->geometry(), applied.exitButton);
    // right() is left + width - 1, so at the designed size it is 464 + 57 - 1 = 520, inside 530.
    QVERIFY(exitOf(&window)->geometry().right() < window.width());
}

void TestTutorial::aboutTextShowsVersionCopyrightAndContact()
{
    const QStringList lines = AboutText().split(QStringLiteral("\r\n\r\n"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("QUILLET version 1.0.2"));
    QVERIFY(lines[1].startsWith(QStringLiteral("Copyright")));
    QVERIFY(lines[2].contains(QStringLiteral("quillet.example")));
    QVERIFY(lines[2].contains(QRegularExpression(QStringLiteral("\\d{3}"))));
    // Splitting used up the blank lines between paragraphs. A break still found here would be a
    // single one inside a paragraph or an extra one beside a separator.
    for (const QString& line : lines)
        QVERIFY(!line.contains(u'\r') && !line.contains(u'\n'));
}

void TestTutorial::aboutBoxIsPlainOkBox()
{
    ShowAbout(nullptr);
    QCOMPARE(m_dialogs->asked.size(), 1);
    const auto& box = m_dialogs->asked.first();
    QCOMPARE(box.title, QStringLiteral("Quillet"));
    QCOMPARE(box.text, AboutText());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Supplies main() with the application object that widgets need. The moc include below belongs
// with it, because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTutorial)
#include "tst_Tutorial.moc"

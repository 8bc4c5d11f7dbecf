// The main window through its seams: scripted dialogs, temporary settings, real widgets.
#include "FaultyWorld.h"
#include "HeldPort.h"
#include "LineSettings.h"
#include "MainWindowHarness.h"
#include "PtyPair.h"
#include "ScriptedDialogs.h"
#include "SimulatorRun.h"
#include "TestFiles.h"
#include "TestSettings.h"
#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "codec/CodeWords.h"
#include "editor/TicketEditor.h"
#include "shell/LinkController.h"
#include "shell/MainSettings.h"
#include "shell/MainWindow.h"
#include "terminal/Terminal.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
// One ticket 200 holding "A", on the Start key: the example block with check word C667.
QString exampleImage()
{
    // In groups of four hex digits the data reads 08C8 (0800 plus ticket number 200, hex C8), 0041
    // for "A", 1000 closing the ticket, 8000 as the end marker, then the four key words 0000 00C8
    // 0000 0000. The second key word belongs to Start. The sealed image is 8007 characters long,
    // with the check word in the last four.
    return SealBlockImage(QStringLiteral("08C8004110008000000000C800000000"));
}

// Start words (kind 8) before the end marker.
int startWordsOf(const QString& image, const QString& word)
{
    // Counts how often a start word occurs, so that a test can tell a replaced ticket from a
    // second copy with the same number.
    int found = 0;
    // Position 0 holds the colon, so words start at 1, 5, 9 and so on. The scan has to stay on
    // these boundaries, because the same four digits can also appear across two neighbouring
    // words. A last word of fewer than four digits is not looked at, and an image without a marker
    // is scanned to its end.
    for (int p = 1; p + 4 <= image.size() && image.mid(p, 4) != QLatin1String("8000"); p += 4)
        found += image.mid(p, 4) == word;
    return found;
}
} // namespace

// Each test starts from fresh settings (init), prepares files and stored settings, opens the
// window through the harness, queues replies in m_dialogs->answers and m_dialogs->files, acts, and
// then reads m_dialogs->asked and the widgets. Settings and a command line file must be ready
// before start(), and replies must be queued before the action that asks for them. The temporary
// folder m_files belongs to the object and not to a single test, so a file written by one test or
// data row is still there for the next; tests that expect no overwrite question depend on unused
// names.
class TestMainWindow : public QObject, MainWindowHarness {
    Q_OBJECT

    QTemporaryDir m_files;
    // The list's own strings, key letter and blanks included, so the tests compare the exact text
    // of each row and the order of the rows.
    QStringList entries() { return m_window->block().list()->entries(); }
    QString path(const QString& name) { return m_files.filePath(name); }
    // Inserts at the cursor as an edit, which sets the ticket's changed flag; repeated calls add
    // to the text and do not replace it.
    void typeTicket(const QString& text) { m_window->editor()->InsertPlainText(text); }
    // Sets the number and calls Put() directly, so it works whatever the state of the Put button.
    // Tests that care about the button or about real typing use QTest key and mouse events
    // instead.
    void putAs(const QString& number)
    {
        child<QLineEdit>("TicketNumber")->setText(number);
        m_window->Put();
    }
    void select(int row)
    {
        // Rows follow the order of entries(), which is text order and not the order of tickets in
        // the image: after putting 300, 200 and 250, row 1 is ticket 250.
        auto* list = child<QListView>("TicketList");
        list->setCurrentIndex(list->model()->index(row, 0));
        // ClearAndSelect leaves this row as the single selected one, so current row and selection
        // agree for the commands that follow.
        list->selectionModel()->select(list->currentIndex(), QItemSelectionModel::ClearAndSelect);
    }

    // Opens the menu holding the action from the menu bar and clicks the item, as a user does.
    void chooseFromMenu(const char* actionName)
    {
        // The action is found by its object name, not by its visible text. By default a failed
        // check in this helper returns from the helper alone; the calling test goes on, so code
        // after the call still runs.
        auto* action = m_window->findChild<QAction*>(QLatin1String(actionName));
        QVERIFY(action);
        QMenu* menu = nullptr;
        // An action does not say which menu shows it, so the menus are searched for the one that
        // lists it. That menu must hang directly on the menu bar, because the click below is aimed
        // at its title there.
        for (QMenu* m : m_window->findChildren<QMenu*>())
            if (m->actions().contains(action))
                menu = m;
        QVERIFY(menu);
        QMenuBar* bar = m_window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        // Checked only once the menu is open, since opening a menu is the moment at which its
        // items can be enabled or disabled. A click on a disabled item would do nothing, and the
        // test would fail later with a less clear message.
        QVERIFY2(action->isEnabled(), actionName);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
    }
    // Gives one word or title per dialog in the order shown. File dialogs are recorded with an
    // empty title, so their kind ("open" or "save") stands in for it: saving a changed block and
    // then opening another gives "Ticket block changed", "save", "open".
    QStringList kindsAndTitles() const
    {
        QStringList seen;
        for (const ScriptedDialogs::Asked& a : m_dialogs->asked)
            seen << (a.kind == QLatin1String("ask") ? a.title : a.kind);
        return seen;
    }
#ifdef K4750_SIM
    // The path a simulator's link goes to, with no link of an earlier simulator left there: a
    // link to a pseudo-terminal that has gone may point at another program's new one.
    QString freshLink()
    {
        const QString link = path(QStringLiteral("tty"));
        QFile::remove(link);
        return link;
    }
    // k4750-sim on a pseudo-terminal reached through `link`, as port COM1 of the window.
    void startSimulator(SimulatorRun& sim, const QStringList& args)
    {
        const QString link = freshLink();
        QVERIFY(sim.start(QStringLiteral(K4750_SIM), args + QStringList{"--link", link}, "115200,n,8,1"));
        // The simulator is a separate process, so its link appears some time after start. The
        // window must not open the port before the link leads to this run's own device.
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(link).symLinkTarget(), sim.device, 5000);
        // Stored before the window exists, because the window takes its port settings from here
        // when it starts. Callers therefore run startSimulator before start().
        QSettings s;
        s.setValue(QStringLiteral("Ports/COM1"), link);
        s.setValue(QStringLiteral("Communications/Settings"), QStringLiteral("115200,n,8,1"));
    }
    void finishSimulator(SimulatorRun& run)
    {
        // It may have ended already, while the window's events ran.
        QProcess& sim = run.process;
        // waitForFinished returns false for a process that has already ended, so the state is
        // looked at first; without that, a fast simulator would count as one that hung.
        const bool finished = sim.state() == QProcess::NotRunning || sim.waitForFinished(15000);
        // The simulator's output is read before the checks so that a failure can show what it
        // printed.
        const QByteArray said = sim.readAll();
        QVERIFY2(finished, said.constData());
        QVERIFY2(sim.exitStatus() == QProcess::NormalExit && sim.exitCode() == 0, said.constData());
    }
#endif

private slots:
    void initTestCase()
    {
        // Runs once, ahead of the first test, and puts the settings under a name of their own;
        // init then starts each test and each data row afresh.
        keepSettings(QStringLiteral("tst_shell"));
    }
    void init()
    {
        startAfresh();
    }
    // Qt Test calls this after a failed test as well, so a window left open by an early return
    // does not reach the next test.
    void cleanup()
    {
        finish();
    }

    // With no settings stored and no file named, the window must come up on port 1 with the
    // default line settings, an unchanged empty ticket, and Upload as the one usable button of the
    // three checked.
    void firstRunDefaults()
    {
        MainWindow& w = start();
        // The title is taken from the name of the running program, here the test program itself,
        // so the expected text is built the same way and not written out.
        QCOMPARE(w.windowTitle(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                                      QStringLiteral(" 1.0.2"));
        QCOMPARE(w.loadTicketFolder(), QString());
        QCOMPARE(w.link()->portNumber(), 1);
        QCOMPARE(w.link()->portSettings(), DefaultSettingsText());
        QVERIFY(!w.ticketChanged());
        QVERIFY(w.editor()->TextIsEmpty());
        QVERIFY(!child<QPushButton>("PutButton")->isEnabled());
        QVERIFY(!child<QPushButton>("DownloadButton")->isEnabled());
        QVERIFY(child<QPushButton>("UploadButton")->isEnabled());
        // The window never gets smaller than the minimum size, and the list stays beside the editor.
        w.resize(300, 200);
        // The minimum is kept in twips, at 15 to the pixel, and includes the window frame. The
        // frame's share is taken off before the comparison because width() does not count it.
        QVERIFY(w.width() * 15 >= MainSettings::MinimumOuterWidthTwips - MainSettings::FrameWidthTwips);
        QVERIFY(child<QListView>("TicketList")->x() > child<TicketEditor>("RichText")->geometry().right());
        QVERIFY(m_dialogs->asked.isEmpty());
    }

    // The cases show how the ending is judged: case does not matter and no dot is needed. In the
    // quoted case the argument ends in a quotation mark and not in K4B, and nothing is opened.
    void commandLineArgument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<int>("tickets");
        QTest::newRow("block, lower case") << "a.k4b" << false << 1;
        QTest::newRow("block, no dot") << "blockK4B" << false << 1;
        QTest::newRow("quoted block") << "a.K4B" << true << 0;
        QTest::newRow("other ending") << "a.txt" << false << 0;
    }
    void commandLineArgument()
    {
        QFETCH(QString, name);
        QFETCH(bool, quoted);
        QFETCH(int, tickets);
        QString error;
        // The file is a valid block in each case, even as a.txt, so the number of tickets depends
        // on the argument's form alone. The file itself is written under the unquoted name.
        QVERIFY(WriteBlockFile(path(name), exampleImage(), &error));
        const QString argument = quoted ? u'"' + path(name) + u'"' : path(name);
        MainWindow& w = start(argument);
        QCOMPARE(w.ticketCount(), tickets);
        if (tickets) {
            QCOMPARE(entries(), QStringList{QStringLiteral("200 S")});
            QVERIFY(!w.ticketBlockChanged());
        }
        QVERIFY(!w.ticketChanged());
    }

    // A ticket of one line of 600,000 characters named on the command line never opened (the
    // same file opened at once from the Open dialog): the shown window laid its text out again,
    // at each step of its first layout. It takes the dialog's path now: the editor has its
    // width before the file is read, and showing the window lays nothing out again.
    void longLineFromTheCommandLineIsLaidOutOnce()
    {
        const QByteArray text(600000, 'a');
        WriteFile(path("long.K4T"),
                  "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Courier New;}}" + text + "}");
        // The window is built by hand, not with start(), because the test needs the moment between
        // Form_Load and show() to record the wrap width and attach its counter.
        m_window = std::make_unique<MainWindow>();
        m_window->Form_Load(path("long.K4T"));
        TicketEditor* editor = m_window->editor();
        // The whole text is in the editor before the window has been shown. A fixed pixel wrap
        // width makes the layout independent of the changes in widget size that showing brings.
        QCOMPARE(editor->TextLength(), int(text.size()));
        QCOMPARE(editor->lineWrapMode(), QTextEdit::FixedPixelWidth);
        const int width = editor->lineWrapColumnOrWidth();
        int layouts = 0;
        // The layout emits update when it has laid out or changed something, so a count of zero
        // after the window is exposed means that showing it did not touch the text again.
        connect(editor->document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
                [&layouts] { ++layouts; });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(layouts, 0);
        QCOMPARE(editor->lineWrapColumnOrWidth(), width);
        stop();

        // The same width as for the file opened from the dialog in a shown window.
        start();
        // Second route to the same file: the window is already shown and the dialog supplies the
        // name. Both routes must end with the same wrap width, or lines would break differently
        // depending on how a ticket was opened.
        m_dialogs->files = {path("long.K4T")};
        m_window->LoadTicket();
        QCOMPARE(m_window->editor()->TextLength(), int(text.size()));
        QCOMPARE(m_window->editor()->lineWrapColumnOrWidth(), width);
    }

    // Stored settings are read at start and written back at exit. The size is checked both ways:
    // 9000 twips become pixels in the window and must still be 9000 in the settings after the
    // window was closed maximized.
    void settingsComeBack()
    {
        {
            QSettings s;
            s.setValue(QStringLiteral("Folders/LoadList"), QStringLiteral("/tmp/blocks/"));
            s.setValue(QStringLiteral("Communications/COM"), QStringLiteral("2"));
            s.setValue(QStringLiteral("Communications/Settings"),
                       SettingsNotTheDefault(QStringLiteral("e,7,1")));
            s.setValue(QStringLiteral("WindowSize/Width"), QStringLiteral("9000"));
            s.setValue(QStringLiteral("WindowSize/Height"), QStringLiteral("7000"));
            s.setValue(QStringLiteral("WindowSize/Top"), QStringLiteral("30"));
            s.setValue(QStringLiteral("WindowSize/Left"), QStringLiteral("45"));
        }
        MainWindow& w = start();
        QCOMPARE(w.loadListFolder(), QStringLiteral("/tmp/blocks/"));
        QCOMPARE(w.link()->portNumber(), 2);
        QCOMPARE(w.link()->portSettings(), SettingsNotTheDefault(QStringLiteral("e,7,1")));
        // 9000 twips less 120 for the frame leaves 8880, and at 15 twips to the pixel that is 592
        // pixels.
        QCOMPARE(w.width(), (9000 - 120) / 15);
        w.showMaximized();
        // The window system applies the state in its own time, so the test waits for it; closing
        // earlier could store the normal state.
        QVERIFY(QTest::qWaitFor([&] { return w.isMaximized(); }));
        stop();
        QSettings s;
        // State 2 stands for maximized. The width stays at the stored 9000, not the maximized
        // size, so that the window can go back to its normal size in a later run.
        QCOMPARE(s.value(QStringLiteral("WindowSize/State")).toString(), QStringLiteral("2"));
        QCOMPARE(s.value(QStringLiteral("WindowSize/Width")).toString(), QStringLiteral("9000"));
        QCOMPARE(s.value(QStringLiteral("Communications/COM")).toString(), QStringLiteral("2"));
        QCOMPARE(s.value(QStringLiteral("Folders/LoadList")).toString(), QStringLiteral("/tmp/blocks/"));
    }

    void minimisedStateComesBack()
    {
        // State 1 stands for minimised. It takes showAsStored() to apply it to the window.
        QSettings().setValue(QStringLiteral("WindowSize/State"), QStringLiteral("1"));
        MainWindow& w = start();
        w.showAsStored();
        QVERIFY(w.isMinimized());
        stop();
        QCOMPARE(QSettings().value(QStringLiteral("WindowSize/State")).toString(), QStringLiteral("1"));
        // No width was stored before and a minimised window has no useful one to give, so none may
        // be written; a stored value here would set the size of the next run.
        QVERIFY(!QSettings().contains(QStringLiteral("WindowSize/Width")));
    }

    void shutdownAsksUntilSavedOrDeclined()
    {
        // Both the ticket and the block are changed on purpose: Put copies the text into the block
        // but does not save the ticket, so its changed flag stays set and exit has two things to
        // ask about.
        start();
        typeTicket(QStringLiteral("Hi"));
        putAs(QStringLiteral("200"));
        QVERIFY(m_window->ticketChanged());
        QVERIFY(m_window->ticketBlockChanged());
        // Ticket: Yes, then the save dialog is cancelled, so the question comes back; No ends it.
        // Block: No at once.
        m_dialogs->answers = {QMessageBox::Yes, QMessageBox::No, QMessageBox::No};
        m_dialogs->files = {std::nullopt};
        stop();
        // The empty second title is the save dialog's, since file dialogs are recorded without
        // one.
        QCOMPARE(m_dialogs->titles(),
                 (QStringList{"Ticket changed", QString(), "Ticket changed", "Ticket block changed"}));
        QCOMPARE(m_dialogs->asked[1].kind, QStringLiteral("save"));
        QCOMPARE(m_dialogs->asked[1].file.fileName, QStringLiteral("Untitled.K4T"));
    }

    void shutdownWithEmptyEditorAndListAsksNothing()
    {
        start();
        // Typing and then clearing leaves the changed flag set with nothing in the editor. Exit
        // must look at the content as well as the flag, as there is nothing to lose here.
        typeTicket(QStringLiteral("x"));
        m_window->editor()->SetText(QString());
        QVERIFY(m_window->ticketChanged());
        stop();
        QVERIFY(m_dialogs->asked.isEmpty());
    }

    void putStoresInOrderAndAsksBeforeOverwriting()
    {
        start();
        typeTicket(QStringLiteral("A"));
        // 199 is one below the lowest number allowed. The refusal leaves the block without
        // tickets, and the typed text stays available for the following Puts.
        m_dialogs->answers = {QMessageBox::Ok};
        putAs(QStringLiteral("199"));
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Bad Ticket Number"));
        QCOMPARE(m_dialogs->asked.last().text, QStringLiteral("Enter a valid ticket number (200..999)."));
        QCOMPARE(m_window->ticketCount(), 0);

        // The numbers are put out of order on purpose: the list sorts them, while the image keeps
        // the newest at the front. The two orders are independent, so a row number is no guide to
        // a position in the image.
        putAs(QStringLiteral("300"));
        putAs(QStringLiteral("200"));
        putAs(QStringLiteral("250"));
        QCOMPARE(entries(), (QStringList{"200", "250", "300"}));
        QVERIFY(child<QPushButton>("DownloadButton")->isEnabled());

        // The newest ticket comes first in the image.
        QCOMPARE(m_window->blockImage().mid(1, 12), QStringLiteral("08FA00411000"));

        // A number already in use needs the user's consent. After No the count is still three, so
        // nothing was added beside the old ticket.
        m_dialogs->answers = {QMessageBox::No};
        putAs(QStringLiteral("200"));
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Existing Ticket Number"));
        QCOMPARE(m_dialogs->asked.last().text, QStringLiteral("Overwrite Ticket #200?"));
        QCOMPARE(m_window->ticketCount(), 3);
        QVERIFY(m_dialogs->unanswered == 0);
    }

    void putRefusesWhatNoWordCanHold()
    {
        start();
        // The arrow has no code word. Put has to refuse the ticket and name the character, because
        // storing the rest would lose part of the text without a sign.
        typeTicket(QStringLiteral("\u2192"));
        putAs(QStringLiteral("200"));
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
        QVERIFY(m_dialogs->asked.last().text.contains(QStringLiteral("\u2192")));
        QCOMPARE(m_window->ticketCount(), 0);
    }

    // A digit typed into a rendered four-digit ASCII token makes one five-digit token: Put
    // refuses it by name instead of storing its first four digits.
    void putRefusesAnAsciiTokenGrownByTyping()
    {
        // The word 0513 is hex for 1299, and the editor shows it as the token A1299 followed by a
        // blank.
        const QString image = SealBlockImage(QStringLiteral("08C80513100080000000000000000000"));
        QString error;
        QVERIFY(WriteBlockFile(path("code.K4B"), image, &error));
        start(path("code.K4B"));
        select(0);
        m_window->Edit();
        TicketEditor* editor = m_window->editor();
        QCOMPARE(editor->Text(), QStringLiteral("A1299 "));
        // Position 3 lies behind "A12", so typing 9 gives A12 9 99, that is A12999.
        editor->SetSelStart(3);
        QTest::keyClick(editor, Qt::Key_9);
        QCOMPARE(editor->Text(), QStringLiteral("A12999 "));
        // Dialogs from opening and editing are dropped here, so the titles below belong to the Put
        // alone.
        m_dialogs->asked.clear();
        QTest::keyClicks(child<QLineEdit>("TicketNumber"), QStringLiteral("300"));
        QTest::mouseClick(child<QPushButton>("PutButton"), Qt::LeftButton);
        QCOMPARE(m_dialogs->titles(), QStringList{"Error"});
        QVERIFY2(m_dialogs->asked.last().text.contains(QStringLiteral("A12999 is too large")),
                 qPrintable(m_dialogs->asked.last().text));
        // The refusal comes before the block is touched: the image is the same to the last digit,
        // check word included.
        QCOMPARE(m_window->blockImage(), image);
    }

    void putOnMalformedBlockAsksFirst()
    {
        // A file that is not a block is refused on open; an upload cut short leaves such text.
        QString error;
        QVERIFY(WriteBlockFile(path("bad.K4B"), QStringLiteral(":08C810008000"), &error));
        start(path("bad.K4B"));
        QVERIFY(!m_dialogs->asked.isEmpty()); // a refusal that regresses fails here, not in a crash
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
        QVERIFY(m_dialogs->asked.last().text.contains(QStringLiteral("is not a ticket block file")));
        QCOMPARE(m_window->blockImage(), QString());
        // The text ends in the middle of a word: after 08C8 and 1000 come just the three digits
        // 800. It is set directly because opening a file refuses such text, as shown above.
        m_window->block().holdUnlistedImage(QStringLiteral(":08C81000800"));
        typeTicket(QStringLiteral("B"));
        // Cancel must keep the damaged text as it is. It may be the user's sole copy of an upload
        // that broke off.
        m_dialogs->answers = {QMessageBox::Cancel};
        putAs(QStringLiteral("300"));
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Warning"));
        QCOMPARE(m_window->blockImage(), QStringLiteral(":08C81000800"));
        QCOMPARE(entries(), QStringList{});
        // On Ok the malformed text is given up and a new block is begun, so the list holds ticket
        // 300 and nothing of the 200 whose start word was in the old text.
        m_dialogs->answers = {QMessageBox::Ok};
        putAs(QStringLiteral("300"));
        QCOMPARE(entries(), QStringList{"300"});
        QVERIFY(IsWellFormedImage(m_window->blockImage()));
    }

    void putRefusesABlockWithoutEndMarker()
    {
        QString error;
        // The length is right at 8007 characters, a colon and 8006 digits. It holds ticket 200
        // (08C8 1000) and then zeros, with no 8000 word to show where the tickets stop.
        const QString image = u':' + QString(8006, u'0').replace(0, 8, QStringLiteral("08C81000"));
        QVERIFY(WriteBlockFile(path("noend.K4B"), image, &error));
        start(path("noend.K4B"));
        typeTicket(QStringLiteral("B"));
        putAs(QStringLiteral("300"));
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
        QVERIFY(m_dialogs->asked.last().text.contains(QStringLiteral("end marker")));
        // Without a marker there is no telling where tickets end and key words begin, so Put
        // refuses and leaves both the image and the list as they were. No consent is asked for
        // here, unlike with text that is malformed.
        QCOMPARE(m_window->blockImage(), image);
        QCOMPARE(entries(), QStringList{"200"});
    }

    void keysByBoxAndByLetter()
    {
        QString error;
        QVERIFY(WriteBlockFile(path("keys.K4B"), exampleImage(), &error));
        start(path("keys.K4B"));
        typeTicket(QStringLiteral("C"));
        putAs(QStringLiteral("300"));
        QCOMPARE(entries(), (QStringList{"200 S", "300"}));

        select(1);
        // This local variable hides the harness's start() for the rest of the test.
        auto* start = child<QCheckBox>("KeyAssignment1");
        QVERIFY(start->isEnabled());
        QCOMPARE(start->toolTip(), QStringLiteral("Assign ticket 300  to K4750 'Start' key."));
        QTest::mouseClick(start, Qt::LeftButton);
        // A key holds one ticket, so giving Start to 300 takes it from 200. The blanks count in
        // the comparison: the entry read from the file has one before its letter, an entry changed
        // in the window has two.
        QCOMPARE(entries(), (QStringList{"200", "300  S"}));
        // FindEndMarker counts from 1 while mid counts from 0, so p + 3 is the first digit after
        // the four of the marker. The 16 digits there are the four key words, the second being
        // 012C, hex for 300.
        const int p = FindEndMarker(m_window->blockImage());
        QCOMPARE(m_window->blockImage().mid(p + 3, 16), QStringLiteral("0000012C00000000"));

        // Typing P on the list moves ticket 300 from Start to Print; a blank removes its key.
        auto* list = child<QListView>("TicketList");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_P);
        // This is the rule from the other side: a ticket has one key, so taking Print gives up
        // Start. The check boxes must follow a change made from the keyboard.
        QCOMPARE(entries(), (QStringList{"200", "300  P"}));
        QVERIFY(child<QCheckBox>("KeyAssignment0")->isChecked());
        QVERIFY(!start->isChecked());
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(entries(), (QStringList{"200", "300"}));
        // The block's own key array is checked too, as the list and the boxes could look right
        // while a key word still named the ticket.
        QCOMPARE(m_window->block().keyTickets(), (KeyTicketArray{0, 0, 0, 0}));
        QVERIFY(m_window->ticketBlockChanged());
    }

    void deleteAndEdit()
    {
        QString error;
        QVERIFY(WriteBlockFile(path("edit.K4B"), exampleImage(), &error));
        start(path("edit.K4B"));
        // Nothing selected: Delete and Edit do nothing.
        m_window->Delete();
        m_window->Edit();
        QCOMPARE(entries(), QStringList{"200 S"});

        typeTicket(QStringLiteral("changed"));
        select(0);
        // Edit would replace the changed text, so it asks first. Cancel leaves the editor alone;
        // No, further down, drops the text and loads the ticket.
        m_dialogs->answers = {QMessageBox::Cancel};
        m_window->Edit();
        QCOMPARE(m_window->editor()->Text(), QStringLiteral("changed"));

        m_dialogs->answers = {QMessageBox::No};
        m_window->Edit();
        QCOMPARE(m_window->editor()->Text(), QStringLiteral("A"));
        // Text that came from the block counts as unchanged, or the next Edit or the exit would
        // ask about work the user never did.
        QVERIFY(!m_window->ticketChanged());
        // The number field is left empty after Edit, so a following Put needs a number typed anew
        // and does not fall back on the ticket just taken. The tooltip shows the missing number as
        // two blanks in a row.
        QCOMPARE(child<QLineEdit>("TicketNumber")->text(), QString());
        QCOMPARE(child<QPushButton>("PutButton")->toolTip(),
                 QStringLiteral("Put ticket  into ticket block."));

        select(0);
        m_window->Delete();
        QCOMPARE(m_window->ticketCount(), 0);
        // The deleted ticket was on Start. Its key word has to go with it, or the key would name a
        // ticket that the block no longer holds.
        QCOMPARE(ScanBlockImage(m_window->blockImage()).keyTickets, (KeyTicketArray{0, 0, 0, 0}));
        QVERIFY(!child<QPushButton>("DownloadButton")->isEnabled());
    }

    // The user's own list, as Notepad saves it ("Unicode", "Unicode big endian") or as an old
    // Windows program wrote it, gives the comments of a ticket taken into the editor.
    void editShowsTheCommentsOfTheUsersList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("text");
        const QString list = QStringLiteral("My printer\r\n\r\n007 cut the paper\r\n");
        // Both lists begin with their byte order mark, which is what tells the two UTF-16 forms
        // apart. The loop then writes each character as two bytes: "M" (004D) becomes 4D 00 in the
        // little-endian list and 00 4D in the big-endian one.
        QByteArray little("\xFF\xFE"), big("\xFE\xFF");
        for (QChar c : list) {
            little.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            big.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16 little-endian") << little << "C007 CUT THE PAPER";
        QTest::newRow("UTF-16 big-endian") << big << "C007 CUT THE PAPER";
        // The bytes DF B5 also form a valid UTF-8 sequence for the single character U+07F5, so
        // being valid UTF-8 is not enough to choose that encoding. Read as Windows-1252 they are ß
        // and µ, which the expected text keeps while the other letters turn to capitals.
        QTest::newRow("Windows-1252 valid as UTF-8")
            << QByteArray("007 Gr\xdf\xb5 cut\r\n") << QStringLiteral("C007 GRßµ CUT");
    }
    void editShowsTheCommentsOfTheUsersList()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, text);
        QTemporaryDir data;
        QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("quillet"))));
        WriteFile(data.filePath(QStringLiteral("quillet/K4750 Control Codes.txt")), list);
        // A null array means that the variable was not set at all, which differs from set but
        // empty; the restore below depends on it.
        const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        QString error;
        // The word 2007 in ticket 200 is the control code shown as C007, the code that the lists
        // describe.
        QVERIFY(
            WriteBlockFile(path("comments.K4B"), SealBlockImage(QStringLiteral("08C8200710008000")), &error));
        start(path("comments.K4B"), Shown::Active);
        select(0);
        QTest::mouseClick(child<QPushButton>("EditButton"), Qt::LeftButton);
        // Put back before the comparisons, because a failing QCOMPARE returns from the test at
        // once and later tests would then read this temporary folder.
        oldDataHome.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", oldDataHome);
        QCOMPARE(m_window->editor()->Text(), text + "\r\n"); // a code ends its line
        QVERIFY(m_dialogs->asked.isEmpty());
    }

    // A ticket file cut short opens with what it holds, and the user is told that its end may
    // be missing; a whole file opens without a word.
    void cutShortTicketOpensWithAWarning_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole") << false;
        QTest::newRow("closing brace lost") << true;
    }
    void cutShortTicketOpensWithAWarning()
    {
        QFETCH(bool, cut);
        // The sound fixture serves both rows; the damaged one is made from it by dropping its last
        // closing brace and whatever follows. The text expected is therefore the same in both.
        QByteArray rtf = FileBytes(QStringLiteral(RTF_FIXTURES "/wordpad.rtf"));
        QVERIFY(!rtf.isEmpty());
        if (cut)
            rtf.truncate(rtf.lastIndexOf('}'));
        WriteFile(path("Evening.K4T"), rtf);
        start(QString(), Shown::Active);
        m_dialogs->files = {path("Evening.K4T")};
        m_window->LoadTicket();
        QCOMPARE(m_window->editor()->Text(), QStringLiteral("C007Hello¬\r\nP012 café €"));
        QCOMPARE(child<QLabel>("TicketName")->text(), QStringLiteral("Evening"));
        // The open dialog is recorded in the same list, so message boxes are picked out by their
        // kind before they are counted.
        QList<ScriptedDialogs::Asked> warnings;
        for (const ScriptedDialogs::Asked& asked : m_dialogs->asked)
            if (asked.kind == QLatin1String("ask"))
                warnings << asked;
        QCOMPARE(warnings.size(), cut ? 1 : 0);
        if (cut) {
            QCOMPARE(warnings.first().title, QStringLiteral("Warning"));
            QCOMPARE(warnings.first().icon, QMessageBox::Warning);
            QCOMPARE(warnings.first().text, path("Evening.K4T") +
                                                ": it ends without its closing brace: the file may have "
                                                "been cut short.");
        }
    }

    void saveTicketWritesBackToItsOwnFile()
    {
        start();
        typeTicket(QStringLiteral("one"));
        QDir(m_files.path()).mkdir(QStringLiteral("a"));
        QDir(m_files.path()).mkdir(QStringLiteral("b"));
        // Two folders are used so that the last save folder (a) and the folder of the open ticket
        // (b) differ. With a single folder, a Save that went to the wrong one would go unnoticed.
        m_dialogs->files = {path("a/Morning.K4T")};
        m_window->SaveTicketAs();
        QCOMPARE(child<QLabel>("TicketName")->text(), QStringLiteral("Morning"));
        QCOMPARE(m_window->saveTicketFolder(), path("a") + u'/');

        // Opened from another folder, Save writes back there, not to the last save folder.
        QFile::copy(path("a/Morning.K4T"), path("b/Evening.K4T"));
        m_dialogs->files = {path("b/Evening.K4T")};
        m_window->LoadTicket();
        QCOMPARE(m_window->loadTicketFolder(), path("b") + u'/');
        typeTicket(QStringLiteral(" two"));
        m_window->SaveTicket();
        QVERIFY(!m_window->ticketChanged());
        QVERIFY(!QFileInfo::exists(path("a/Evening.K4T")));
        // The copy in b was as long as the file in a until " two" was added, so its greater size
        // shows that Save wrote there; the check above shows that nothing new appeared in a.
        QVERIFY(QFileInfo(path("b/Evening.K4T")).size() > QFileInfo(path("a/Morning.K4T")).size());
    }

    void overwriteQuestionReopensTheDialog()
    {
        start();
        typeTicket(QStringLiteral("x"));
        WriteFile(path("Old.K4T"), "{\\rtf1 old}");
        // The first name exists and overwriting is declined, so the dialog comes up again, and the
        // missing second name is a cancel. Without that cancel, the loop of question and dialog
        // would have nothing to end it.
        m_dialogs->files = {path("Old.K4T"), std::nullopt};
        m_dialogs->answers = {QMessageBox::No};
        m_window->SaveTicketAs();
        QCOMPARE(m_dialogs->asked[1].title, QStringLiteral("Existing File"));
        QCOMPARE(m_dialogs->asked[1].text, QStringLiteral("\"Old.K4T\" exists.\r\n\r\nOverwrite?"));
        QCOMPARE(m_dialogs->asked[2].kind, QStringLiteral("save"));
        // Nothing was saved, so the changed flag must stay, and the old file must keep its content
        // byte for byte.
        QVERIFY(m_window->ticketChanged());
        QFile f(path("Old.K4T"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("{\\rtf1 old}"));
    }

    void failedReadsAndWritesChangeNothing()
    {
        QString error;
        QVERIFY(WriteBlockFile(path("good.K4B"), exampleImage(), &error));
        WriteFile(path("empty.K4B"), "");
        start(path("good.K4B"));
        typeTicket(QStringLiteral("keep"));
        // Makes the block differ from its file, so the tests below can show that failed commands
        // keep the list, the changed flag and the names.
        putAs(QStringLiteral("210"));
        QVERIFY(m_window->ticketBlockChanged());

        for (const char* name : {"missing.K4B", "empty.K4B"}) {
            m_dialogs->answers = {QMessageBox::No}; // don't save the changed block first
            m_dialogs->files = {path(name)};
            m_window->LoadList();
            QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
            QVERIFY2(m_dialogs->asked.last().text.contains(QLatin1String(name)),
                     qPrintable(m_dialogs->asked.last().text));
            QCOMPARE(entries(), (QStringList{"200 S", "210"}));
        }
        // Still empty: a file named on the command line does not set this folder, and neither does
        // an attempt to open that fails.
        QCOMPARE(m_window->loadListFolder(), QString());

        // A folder that is a file: the write fails, the flag and the label stay.
        WriteFile(path("notafolder"), "x");
        // The path leads through a plain file, so the system cannot create anything below it. The
        // write fails for any user, which a test based on permissions could not promise.
        m_dialogs->files = {path("notafolder/b.K4B")};
        m_window->SaveList();
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
        QVERIFY(m_window->ticketBlockChanged());
        QCOMPARE(child<QLabel>("ListName")->text(), QStringLiteral("good"));
        QCOMPARE(m_window->saveListFolder(), QString());

        m_dialogs->files = {path("notafolder/t.K4T")};
        m_window->SaveTicketAs();
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
        QVERIFY(m_window->ticketChanged());
        QCOMPARE(child<QLabel>("TicketName")->text(), QString());
        QCOMPARE(m_window->editor()->Text(), QStringLiteral("keep"));

        WriteFile(path("junk.K4T"), "not rich text");
        // One file cannot be read and the other can but is not rich text. Both must fail before
        // the editor is cleared, so "keep" survives along with its changed flag.
        for (const char* name : {"missing.K4T", "junk.K4T"}) {
            m_dialogs->answers = {QMessageBox::No}; // don't save the changed ticket first
            m_dialogs->files = {path(name)};
            m_window->LoadTicket();
            QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
            QVERIFY(m_dialogs->asked.last().text.contains(QLatin1String(name)));
            QCOMPARE(m_window->editor()->Text(), QStringLiteral("keep"));
            QVERIFY(m_window->ticketChanged());
        }
        QCOMPARE(m_window->loadTicketFolder(), QString());
    }

    void ticketInAnotherPaletteOpensWithAWarning()
    {
        // LibreOffice's palette blue and green look like the token colours but never compile.
        WriteFile(path("palette.K4T"),
                  "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Liberation Mono;}}\n"
                  "{\\colortbl;\\red0\\green0\\blue0;\\red42\\green96\\blue153;\\red0\\green169\\blue51;}\n"
                  "\\pard\\plain \\f0\\fs20{\\cf1 Hi}\n\\par \\pard\\plain \\f0\\fs20{\\cf2 P012}{\\cf3  "
                  "BOLD}\n\\par }\n");
        start(path("palette.K4T"));
        QCOMPARE(m_dialogs->titles(), QStringList{"Warning"});
        QVERIFY2(
            m_dialogs->asked[0].text.startsWith(QStringLiteral("9 characters of this ticket have a colour")),
            qPrintable(m_dialogs->asked[0].text));
        QCOMPARE(m_window->editor()->Text(), QStringLiteral("Hi\r\nP012 BOLD"));
        // The warning does not change the ticket, so closing the window afterwards has nothing to
        // ask.
        QVERIFY(!m_window->ticketChanged());
    }

    void damagedBlockOpensWithAWarning()
    {
        QString image = exampleImage();
        // Only the check word, the last four characters, is replaced. The data still gives C667,
        // so the ticket can be listed and the warning can quote both values.
        image.replace(image.size() - 4, 4, QStringLiteral("1234"));
        QString error;
        QVERIFY(WriteBlockFile(path("damaged.K4B"), image, &error));
        start(path("damaged.K4B"));
        QCOMPARE(m_dialogs->titles(), QStringList{"Warning"});
        QVERIFY(m_dialogs->asked[0].text.contains(QStringLiteral("1234")));
        QVERIFY(m_dialogs->asked[0].text.contains(QStringLiteral("C667")));
        QCOMPARE(entries(), QStringList{"200 S"});
    }

    // Put, Delete and keys seal the block afresh, after which nothing shows that it was damaged:
    // each asks first, as Put does before it replaces a malformed block.
    void changingADamagedBlockAsksFirst()
    {
        QString image = exampleImage();
        image.replace(image.size() - 4, 4, QStringLiteral("1234"));
        QString error;
        QVERIFY(WriteBlockFile(path("damaged.K4B"), image, &error));
        start(path("damaged.K4B"));
        // Opening the file has already given its own warning. It is cleared so that the lambda
        // below sees what the next command asks.
        m_dialogs->asked.clear();
        // Compares the whole list of titles, so it also fails when the question comes twice or
        // another dialog follows it.
        const auto askedAboutTheDamage = [this] {
            return m_dialogs->titles() == QStringList{"Warning"} &&
                   m_dialogs->asked[0].text.startsWith(
                       QStringLiteral("The current ticket block is damaged: its "
                                      "check word does not match its data (the "
                                      "block says 1234, its data gives C667)."));
        };

        typeTicket(QStringLiteral("B"));
        m_dialogs->answers = {QMessageBox::Cancel};
        putAs(QStringLiteral("300"));
        QVERIFY(askedAboutTheDamage());
        auto* list = child<QListView>("TicketList");
        select(0);
        list->setFocus();
        // Delete and a key letter are separate ways to change the block, and each must ask. The
        // replies are queued anew in each round because the previous one has been used.
        for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_P}) {
            m_dialogs->asked.clear();
            m_dialogs->answers = {QMessageBox::Cancel};
            QTest::keyClick(list, key);
            QVERIFY(askedAboutTheDamage());
        }
        // Cancelling the key letter must also leave the check box clear, or the window would show
        // a key that the block does not have.
        QVERIFY(!child<QCheckBox>("KeyAssignment0")->isChecked());
        QCOMPARE(m_window->blockImage(), image);
        QCOMPARE(entries(), QStringList{"200 S"});
        QVERIFY(!m_window->ticketBlockChanged());

        m_dialogs->asked.clear();
        m_dialogs->answers = {QMessageBox::Ok};
        putAs(QStringLiteral("300"));
        QVERIFY(askedAboutTheDamage());
        QCOMPARE(entries(), (QStringList{"200 S", "300"}));
        // Put with the user's consent keeps ticket 200 and computes a new check word, so data and
        // check word agree again.
        QVERIFY(CheckBlockImage(m_window->blockImage()).matches());
        // Sealed afresh, the block is whole: the next change asks nothing.
        m_dialogs->asked.clear();
        select(0);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(entries(), QStringList{"300"});
        QVERIFY(m_dialogs->asked.isEmpty());
    }

    void fileMenuEnablesSaveBlockByTheList()
    {
        start();
        // The state of the item is brought up to date by FileMenu_Click, which is called directly
        // here in place of opening the menu. After a Put, the item has to be refreshed before its
        // state is read.
        auto* saveList = m_window->findChild<QAction*>(QStringLiteral("SaveList"));
        m_window->FileMenu_Click();
        QVERIFY(!saveList->isEnabled());
        typeTicket(QStringLiteral("x"));
        putAs(QStringLiteral("400"));
        m_window->FileMenu_Click();
        QVERIFY(saveList->isEnabled());
    }

    void saveBlockAsFromTheFileMenu()
    {
        start();
        typeTicket(QStringLiteral("A"));
        putAs(QStringLiteral("200"));
        m_dialogs->files = {path("Saved.K4B")};
        chooseFromMenu("SaveList");
        QCOMPARE(kindsAndTitles(), QStringList{"save"});
        QCOMPARE(m_dialogs->asked[0].file.fileName, QStringLiteral("Untitled.K4B"));
        QCOMPARE(m_dialogs->asked[0].file.filterPattern, QStringLiteral("*.K4B"));
        const QByteArray saved = FileBytes(path("Saved.K4B"));
        QCOMPARE(saved, m_window->blockImage().toLatin1() + "\r\n");
        // 8007 characters of image and the two of the line end.
        QCOMPARE(saved.size(), 8009);
        QCOMPARE(child<QLabel>("ListName")->text(), QStringLiteral("Saved"));
        QVERIFY(!m_window->ticketBlockChanged());
        QCOMPARE(m_window->saveListFolder(), m_files.path() + u'/');
    }

    void savesOnAFullDiskKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Save Ticket Block As") << "SaveList";
        QTest::newRow("Save Ticket As") << "SaveTicketAs";
    }

    void savesOnAFullDiskKeepTheOldFile()
    {
        // A file system that takes no more than 100 bytes of a file: the save used to empty
        // the old file and report success.
        QFETCH(QString, command);
        // The old file has the name that the dialog will give, so the save goes through the
        // overwrite question before it reaches the write that fails.
        const QString target = path(command == "SaveList" ? "Full.K4B" : "Full.K4T");
        WriteFile(target, "the old file\r\n");
        start();
        typeTicket(QStringLiteral("A long enough ticket to need more than a hundred bytes of its file"));
        putAs(QStringLiteral("200"));
        m_dialogs->files = {target};
        m_dialogs->answers = {QMessageBox::Yes}; // overwrite
        // The limit holds for the whole test process, so the old value is kept and put back right
        // after the command, ahead of any check that could return early.
        rlimit before{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        // A block file needs 8009 bytes and this ticket's text with its rich text header more than
        // 100, so both saves run into the limit after the file could be opened.
        QVERIFY(faulty::LimitFileSize(100));
        chooseFromMenu(command.toLatin1().constData());
        QVERIFY(setrlimit(RLIMIT_FSIZE, &before) == 0);
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
        QVERIFY2(m_dialogs->asked.last().text.contains(QStringLiteral("File too large")),
                 qPrintable(m_dialogs->asked.last().text));
        QCOMPARE(FileBytes(target), QByteArray("the old file\r\n"));
        // A failed save must not look like a finished one: the changed flag stays set and the
        // caption does not take the name of the file.
        if (command == "SaveList") {
            QVERIFY(m_window->ticketBlockChanged());
            QCOMPARE(child<QLabel>("ListName")->text().trimmed(), QString());
        } else {
            QVERIFY(m_window->ticketChanged());
            QCOMPARE(child<QLabel>("TicketName")->text(), QString());
        }
    }

    void fifoChosenAsAFileDoesNotFreeze()
    {
        const QString fifo = path("pipe.K4B");
        // Opening a FIFO to read normally waits until some program opens it to write, and here
        // none does on its own. The watchdog reports whether the window got stuck in that wait, so
        // the test can fail instead of hanging.
        faulty::FifoWithWatchdog watchdog(fifo);
        QVERIFY(watchdog.ok());
        start();
        m_dialogs->files = {fifo};
        chooseFromMenu("LoadList");
        QVERIFY(!watchdog.fired());
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
        QVERIFY(m_dialogs->asked.last().text.contains(QStringLiteral("FIFO")));
        QCOMPARE(m_window->blockImage(), QString());
    }

    void openBlockFromTheFileMenu()
    {
        QString error;
        QVERIFY(WriteBlockFile(path("Open.K4B"), exampleImage(), &error));
        start();
        QVERIFY(!child<QPushButton>("DownloadButton")->isEnabled());
        m_dialogs->files = {path("Open.K4B")};
        chooseFromMenu("LoadList");
        QCOMPARE(kindsAndTitles(), QStringList{"open"});
        QCOMPARE(m_dialogs->asked[0].file.fileName, QStringLiteral("*.K4B"));
        QCOMPARE(m_window->blockImage(), exampleImage());
        QCOMPARE(entries(), QStringList{"200 S"});
        QCOMPARE(child<QLabel>("ListName")->text(), QStringLiteral("Open"));
        QCOMPARE(m_window->loadListFolder(), m_files.path() + u'/');
        QVERIFY(!m_window->ticketBlockChanged());
        QVERIFY(child<QPushButton>("DownloadButton")->isEnabled());
    }

    void yesSavesTheBlockBeforeAnotherOpens()
    {
        QString error;
        QVERIFY(WriteBlockFile(path("other.K4B"), exampleImage(), &error));
        start();
        typeTicket(QStringLiteral("B"));
        putAs(QStringLiteral("300"));
        const QString mine = m_window->blockImage();
        m_dialogs->answers = {QMessageBox::Yes};
        // The names are used in the order of the dialogs: first.K4B for the save that Yes leads
        // to, then other.K4B for the opening. The changed block must be on disk before the new one
        // takes its place.
        m_dialogs->files = {path("first.K4B"), path("other.K4B")};
        chooseFromMenu("LoadList");
        QCOMPARE(kindsAndTitles(), (QStringList{"Ticket block changed", "save", "open"}));
        QCOMPARE(FileBytes(path("first.K4B")), mine.toLatin1() + "\r\n");
        QCOMPARE(m_window->blockImage(), exampleImage());
        QCOMPARE(entries(), QStringList{"200 S"});
        QCOMPARE(child<QLabel>("ListName")->text(), QStringLiteral("other"));
        QVERIFY(!m_window->ticketBlockChanged());
    }

    void yesSavesBothAtExit_data()
    {
        QTest::addColumn<bool>("throughExit");
        QTest::newRow("window closed") << false;
        QTest::newRow("File, Exit") << true;
    }
    void yesSavesBothAtExit()
    {
        QFETCH(bool, throughExit);
        start();
        typeTicket(QStringLiteral("Bye"));
        putAs(QStringLiteral("300"));
        const QString image = m_window->blockImage();
        m_dialogs->answers = {QMessageBox::Yes, QMessageBox::Yes};
        // Each row has its own file names. The folder outlives a row, and files left from the row
        // before would bring up overwrite questions that the script does not expect.
        const QString name = throughExit ? QStringLiteral("exit") : QStringLiteral("closed");
        m_dialogs->files = {path(name + ".K4T"), path(name + ".K4B")};
        if (throughExit)
            chooseFromMenu("Exit");
        else
            m_window->close();
        QVERIFY(!m_window->isVisible());
        // The ticket is settled before the block, and each save follows its own question.
        QCOMPARE(kindsAndTitles(), (QStringList{"Ticket changed", "save", "Ticket block changed", "save"}));
        QCOMPARE(FileBytes(path(name + ".K4B")), image.toLatin1() + "\r\n");
        // Read back through a second editor, as the file holds rich text and cannot be compared
        // with "Bye" directly.
        TicketEditor reread;
        QString error;
        QVERIFY2(reread.LoadFile(path(name + ".K4T"), &error), qPrintable(error));
        QCOMPARE(reread.Text(), QStringLiteral("Bye"));
        QCOMPARE(m_dialogs->unanswered, 0);
    }

    void fileThatIsNotABlockOpensNothing()
    {
        static const char garbage[] = "garbage\0\377 not a block";
        // The length is passed because the text has a zero byte in it; without it the array would
        // stop after "garbage". The 1 taken off is the literal's own closing zero.
        WriteFile(path("g.K4B"), QByteArray(garbage, sizeof garbage - 1));
        start(path("g.K4B"));
        QCOMPARE(m_dialogs->titles(), QStringList{"Error"});
        QVERIFY2(m_dialogs->asked[0].text.contains(QStringLiteral("g.K4B")),
                 qPrintable(m_dialogs->asked[0].text));
        QCOMPARE(entries(), QStringList{});
        QCOMPARE(m_window->blockImage(), QString());
        QCOMPARE(child<QLabel>("ListName")->text().trimmed(), QString());
        QVERIFY(!child<QPushButton>("DownloadButton")->isEnabled());
        // Opening the menu lets the window update its items, so Transmit is read in the state a
        // user would see. Download is checked again afterwards, since the update must not enable
        // it.
        m_window->findChild<QMenu*>(QStringLiteral("K4750"))->popup(QPoint());
        QVERIFY(!m_window->findChild<QAction*>(QStringLiteral("Transmit"))->isEnabled());
        QVERIFY(!child<QPushButton>("DownloadButton")->isEnabled());
    }

    void putReplacesTheOneTicketOfItsNumberBesideFourDigitNumbers()
    {
        // Tickets 200, 1000 and 300; the list shows them in text order.
        const QString image =
            SealBlockImage(QStringLiteral("08C8004110000BE800421000092C0043100080000000000000000000"));
        QString error;
        QVERIFY(WriteBlockFile(path("big.K4B"), image, &error));
        start(path("big.K4B"));
        QCOMPARE(entries(), (QStringList{"1000", "200", "300"}));
        QTest::keyClicks(m_window->editor(), QStringLiteral("Z"));
        QTest::keyClicks(child<QLineEdit>("TicketNumber"), QStringLiteral("200"));
        m_dialogs->answers = {QMessageBox::Yes};
        QTest::mouseClick(child<QPushButton>("PutButton"), Qt::LeftButton);
        QCOMPARE(m_dialogs->titles(), QStringList{"Existing Ticket Number"});
        QCOMPARE(m_dialogs->asked[0].text, QStringLiteral("Overwrite Ticket #200?"));
        // One start word for 200 means the old ticket was removed before the new one went in at
        // the front. The other two must still be there, so a number of four digits is not mistaken
        // for the one replaced.
        QCOMPARE(startWordsOf(m_window->blockImage(), QStringLiteral("08C8")), 1);
        QCOMPARE(startWordsOf(m_window->blockImage(), QStringLiteral("0BE8")), 1);
        QCOMPARE(startWordsOf(m_window->blockImage(), QStringLiteral("092C")), 1);
        // 08C8 for ticket 200, 005A for "Z" and 1000 to close it.
        QCOMPARE(m_window->blockImage().mid(1, 12), QStringLiteral("08C8005A1000"));
        QCOMPARE(entries(), (QStringList{"1000", "200", "300"}));
    }

    void downloadThroughTheWindowReachesTheSimulator()
    {
#ifndef K4750_SIM
        QSKIP("built without k4750-sim");
#else
        // Two tickets, 201 on the Print key.
        const QString image = SealBlockImage(QStringLiteral("08C9004210000A5800431000800000C9000000000000"));
        QString error;
        QVERIFY(WriteBlockFile(path("down.K4B"), image, &error));
        SimulatorRun sim;
        startSimulator(sim, {"--capture", path("captured.K4B")});
        MainWindow& w = start(path("down.K4B"));
        QCOMPARE(w.link()->portSettings(), QStringLiteral("115200,n,8,1"));
        // The reply is for the box that tells the user to start capturing on the printer. It has
        // to be closed before the download begins.
        m_dialogs->answers = {QMessageBox::Ok};
        chooseFromMenu("Transmit");
        QVERIFY(m_dialogs->asked[0].text.startsWith(QStringLiteral("Start TICKET BUFFER CAPTURING")));
        QCOMPARE(w.link()->state(), LinkController::State::Downloading);
        QVERIFY(w.link()->isPortOpen());
        QTRY_COMPARE_WITH_TIMEOUT(w.link()->state(), LinkController::State::Idle, 20000);
        QVERIFY(!w.link()->isPortOpen());
        QCOMPARE(m_dialogs->titles(), QStringList{QString()}); // no error box
        finishSimulator(sim);
        // What the simulator captured must equal the file byte for byte, so neither the transfer
        // nor the trailer sent after the image leaves a trace in it.
        QCOMPARE(FileBytes(path("captured.K4B")), FileBytes(path("down.K4B")));
#endif
    }

    // SIGTERM to the window mid-download (the session ends, a `kill`): the download ends as Abort
    // ends it, so the port is no longer in exclusive mode for the next program although the
    // pseudo-terminal stays open on the printer's side; the window ends with the signal's status.
    void signalMidDownloadFreesThePort()
    {
#ifndef WINDOW_UNDER_SIGNAL
        QSKIP("built without the window-under-signal program");
#else
        PtyPair printer;
        QVERIFY(printer.ok());
        QTemporaryDir settings;
        QVERIFY(settings.isValid() && QDir(settings.path()).mkpath(QStringLiteral("window-under-signal")));
        // At 1200 baud with ten bits to a character the line carries 120 characters a second, so
        // 8007 take over a minute. That leaves plenty of time to send the signal in the middle.
        WriteFile(settings.filePath(QStringLiteral("window-under-signal/window-under-signal.conf")),
                  "[Communications]\nSettings=1200,n,8,1\n[Ports]\nCOM1=" + printer.slavePath().toUtf8() +
                      "\n");
        const QString image = SealBlockImage(QStringLiteral("08C9004210000A5800431000800000C9000000000000"));
        QString error;
        QVERIFY(WriteBlockFile(path("down.K4B"), image, &error));
        QProcess window;
        window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        window.start(QStringLiteral(WINDOW_UNDER_SIGNAL), {settings.path(), path("down.K4B")});
        QByteArray said;
        // The output is collected over the polls because the word can arrive in pieces, and a
        // single read might hold just a part of it.
        QTRY_VERIFY_WITH_TIMEOUT((said += window.readAllStandardOutput()).contains("downloading"), 20000);
        // Data at the printer's side shows that the transfer is really under way, and not merely
        // announced.
        QTRY_VERIFY_WITH_TIMEOUT(!printer.read().isEmpty() || !printer.received().isEmpty(), 20000);
        // Checked before the signal as well; otherwise the later check would pass even if the port
        // had never been exclusive.
        QVERIFY(InExclusiveMode(printer.slavePath()));

        QCOMPARE(::kill(pid_t(window.processId()), SIGTERM), 0);
        QVERIFY(window.waitForFinished(20000));
        // Qt reports a process that a signal ended as CrashExit and gives the signal's number as
        // its exit code. A window that caught the signal and then returned normally would fail
        // here.
        QCOMPARE(window.exitStatus(), QProcess::CrashExit);
        QCOMPARE(window.exitCode(), SIGTERM);
        QVERIFY(!InExclusiveMode(printer.slavePath()));
        printer.read();
        QVERIFY(printer.received().size() < image.size()); // at 1200 baud it was well short of the end
#endif
    }

    // A block that arrives damaged is not saved under a name that hides it, as quillet-cli keeps
    // such a block apart: Save Ticket Block As proposes a name that says it is damaged, and
    // another name is used only when the user agrees.
    void damagedUploadIsSavedApart_data()
    {
        QTest::addColumn<QString>("chosen"); // the name chosen in the Save dialog; "" keeps the proposal
        QTest::addColumn<int>("answer");     // to "Save it ... all the same?"
        QTest::addColumn<bool>("saved");
        QTest::newRow("the proposed name") << "" << 0 << true;
        QTest::newRow("a name of the user's, declined") << "Morning.K4B" << int(QMessageBox::No) << false;
        QTest::newRow("a name of the user's, agreed") << "Morning.K4B" << int(QMessageBox::Yes) << true;
    }
    void damagedUploadIsSavedApart()
    {
        QFETCH(QString, chosen);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        PtyPair printer;
        QVERIFY(printer.ok());
        QSettings().setValue(QStringLiteral("Ports/COM1"), printer.slavePath());
        QSettings().setValue(QStringLiteral("Communications/Settings"), FastSettings);
        MainWindow& w = start();
        // The upload is started first, so that the window is already listening when the printer's
        // data is written.
        chooseFromMenu("Retrieve");
        QVERIFY(w.link()->isUploading());
        // Line noise changed a digit: the check word no longer matches.
        QByteArray sent = SealBlockImage(QStringLiteral("08C8004110008000")).toLatin1();
        // Always changes the digit and leaves a valid one, so the length and form of the image
        // stay right and the check word is what gives the damage away.
        sent[300] = sent[300] == '1' ? '2' : '1';
        // The printer's 362 trailing characters must not end up in the block, which is compared
        // with the 8007 that were sent before them.
        QVERIFY(printer.write(sent + QByteArray("FF").repeated(181)));
        QTRY_COMPARE_WITH_TIMEOUT(w.link()->state(), LinkController::State::Idle, 20000);
        QCOMPARE(w.blockImage().toLatin1(), sent);
        m_dialogs->asked.clear();

        const QString proposed = QStringLiteral("upload.damaged.K4B");
        const QString file = path(chosen.isEmpty() ? proposed : chosen);
        // Two rows use the same name in the same folder. A file left there would add an overwrite
        // question to the count below and would make the declined row find a file.
        QFile::remove(file);
        m_dialogs->files = {file};
        m_dialogs->answers = {QMessageBox::StandardButton(answer)};
        m_window->SaveList();
        // value(0) gives an empty record when nothing was asked, so a missing dialog fails the
        // comparison and does not read past the list.
        QCOMPARE(m_dialogs->asked.value(0).kind, QStringLiteral("save"));
        QCOMPARE(m_dialogs->asked.value(0).file.fileName, proposed);
        if (chosen.isEmpty()) {
            QCOMPARE(m_dialogs->asked.size(), 1); // nothing to ask: the name says it
        } else {
            QCOMPARE(m_dialogs->asked.size(), 2);
            const ScriptedDialogs::Asked& asked = m_dialogs->asked[1];
            QCOMPARE(asked.icon, QMessageBox::Warning);
            QVERIFY2(
                asked.text.startsWith(QStringLiteral("The ticket block is damaged: its check word does not "
                                                     "match its data")) &&
                    asked.text.contains(QStringLiteral("Save it as \"Morning.K4B\" all the same?")),
                qPrintable(asked.text));
        }
        QCOMPARE(QFile::exists(file), saved);
        if (saved)
            QCOMPARE(FileBytes(file), sent + "\r\n");
    }

    // A damaged block was sent without a word, and the printer rejected it. The window asks
    // first; on No nothing is asked of the printer and the port stays closed.
    void damagedBlockIsDownloadedOnlyWhenTheUserAgrees_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("agreed");
        const QByteArray sealed = exampleImage().toLatin1();
        // 8003 is the position of the check word, the last four of 8007 characters.
        const QByteArray mismatch = QByteArray(sealed).replace(8003, 4, "1234");
        // The extra character makes 8008. The data itself is sound, so this row shows that the
        // length is tested as well as the check word.
        const QByteArray tooLong = sealed + "0";
        for (const bool agreed : {false, true}) {
            const char* how = agreed ? "sent" : "kept";
            QTest::addRow("check word, %s", how)
                << mismatch
                << "its check word does not match its data (the block says 1234, its data gives C667)"
                << agreed;
            QTest::addRow("a character too long, %s", how)
                << tooLong << "the image has 8008 characters instead of 8007" << agreed;
        }
    }
    void damagedBlockIsDownloadedOnlyWhenTheUserAgrees()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, damage);
        QFETCH(bool, agreed);
        WriteFile(path("damaged.K4B"), image + "\r\n");
        PtyPair printer;
        QVERIFY(printer.ok());
        QSettings s;
        s.setValue(QStringLiteral("Ports/COM1"), printer.slavePath());
        s.setValue(QStringLiteral("Communications/Settings"), QStringLiteral("115200,n,8,1"));
        MainWindow& w = start(path("damaged.K4B"));
        QCOMPARE(entries(), QStringList{"200 S"});
        m_dialogs->asked.clear();
        // The second reply is for the capturing notice, which appears only after Yes; on No it
        // stays unused, as the count of one dialog shows.
        m_dialogs->answers = {agreed ? QMessageBox::Yes : QMessageBox::No, QMessageBox::Ok};
        chooseFromMenu("Transmit");
        QVERIFY(!m_dialogs->asked.isEmpty());
        const ScriptedDialogs::Asked& asked = m_dialogs->asked.first();
        QCOMPARE(asked.title, QStringLiteral("Warning"));
        QCOMPARE(asked.text,
                 QStringLiteral("The current ticket block is damaged: ") + damage +
                     QStringLiteral(". The K4750 rejects a damaged block. Download it all the same?"));
        QCOMPARE(asked.icon, QMessageBox::Warning);
        QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        if (!agreed) {
            QCOMPARE(m_dialogs->asked.size(), 1);
            QVERIFY(!w.link()->isPortOpen());
            QCOMPARE(w.link()->state(), LinkController::State::Idle);
            return;
        }
        QCOMPARE(m_dialogs->asked.size(), 2);
        QVERIFY(m_dialogs->asked[1].text.startsWith(QStringLiteral("Start TICKET BUFFER CAPTURING")));
        // The comma expression empties the pseudo-terminal at each poll before it looks at the
        // state. Its buffer is limited, and with nobody reading, the download could come to a halt
        // before its end.
        QTRY_VERIFY_WITH_TIMEOUT((printer.read(), w.link()->state() == LinkController::State::Idle), 20000);
        // Takes what arrived between the last read and the end of the transfer.
        printer.read();
        // The image goes out as it is, wrong check word or extra character included, followed by
        // the trailer of 181 times FF. Agreeing to the download does not repair the block.
        QCOMPARE(printer.received(), image + QByteArray("FF").repeated(181));
    }

    void uploadThroughTheWindowComesFromTheSimulator()
    {
#ifndef K4750_SIM
        QSKIP("built without k4750-sim");
#else
        const QString image =
            SealBlockImage(QStringLiteral("0A58004410000BE80045100008C90046100080000000000000000A58"));
        QString error;
        QVERIFY(WriteBlockFile(path("sent.K4B"), image, &error));
        SimulatorRun sim;
        startSimulator(sim, {"--transmit", path("sent.K4B")});
        MainWindow& w = start();
        chooseFromMenu("Retrieve");
        QVERIFY(w.link()->isUploading());
        // Upload is disabled while one is running and comes back at the end, so a second one
        // cannot be started over the first from this button.
        QVERIFY(!child<QPushButton>("UploadButton")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(w.link()->state(), LinkController::State::Idle, 20000);
        QVERIFY(m_dialogs->asked.isEmpty());
        QCOMPARE(w.blockImage(), image);
        // The key words end in 0A58, so the fourth key, shown as O, belongs to ticket 600: 0A58 is
        // 0800 plus hex 258. The list puts 1000 first by text order.
        QCOMPARE(entries(), (QStringList{"1000", "201", "600 O"}));
        QVERIFY(child<QPushButton>("DownloadButton")->isEnabled());
        QVERIFY(child<QPushButton>("UploadButton")->isEnabled());
        QVERIFY(!w.link()->isPortOpen());
        finishSimulator(sim);
#endif
    }

    // However an upload ends before its block is whole (Esc, Abort, a printer that vanishes,
    // the terminal taking the line), the window is left the same: the list empty, the block
    // holding what came, and the list's caption no longer naming the file it replaced.
    void uploadEndsTheSameWayWhateverEndsIt_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("told"); // part of the one box that says why, "" for none
        QTest::newRow("Esc") << "Esc"
                             << "";
        QTest::newRow("Abort") << "Abort"
                               << "";
        QTest::newRow("the printer vanishes") << "vanish"
                                              << "lost";
        QTest::newRow("the terminal takes the line") << "terminal"
                                                     << "took the serial line from the upload";
    }
    void uploadEndsTheSameWayWhateverEndsIt()
    {
#ifndef K4750_SIM
        QSKIP("built without k4750-sim");
#else
        QFETCH(QString, end);
        QFETCH(QString, told);
        QString error;
        QVERIFY(WriteBlockFile(path("Morning.K4B"), exampleImage(), &error));
        const QString image =
            SealBlockImage(QStringLiteral("0A58004410000BE80045100008C90046100080000000000000000A58"));
        QVERIFY(WriteBlockFile(path("printer.K4B"), image, &error));
        SimulatorRun run;
        QProcess& sim = run.process;
        // At 9600 baud the block takes nine seconds: it is ended well before that.
        const QString link = freshLink();
        // startSimulator is not used here because it sets 115200 baud, at which the block would be
        // through in under a second, too soon to interrupt it.
        QVERIFY(run.start(QStringLiteral(K4750_SIM), {"--transmit", path("printer.K4B"), "--link", link},
                          "9600,n,8,1"));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(link).symLinkTarget(), run.device, 5000);
        QSettings().setValue(QStringLiteral("Ports/COM1"), link);
        MainWindow& w = start(path("Morning.K4B"));
        auto* listName = child<QLabel>("ListName");
        QCOMPARE(listName->text(), QStringLiteral("Morning"));
        m_dialogs->answers << QMessageBox::Ok; // the list will be lost
        chooseFromMenu("Retrieve");
        // Waits until part of the block has arrived, so that the test ends an upload under way and
        // not one that is just starting. The list is already empty by then.
        QTRY_VERIFY_WITH_TIMEOUT(w.link()->progress() >= 5, 10000);
        QVERIFY(entries().isEmpty());
        // Queued for the box that tells the user what happened. After Esc and Abort no such box
        // appears and the reply is left over.
        m_dialogs->answers << QMessageBox::Ok;
        if (end == QLatin1String("Esc")) {
            QTest::keyClick(child<QListView>("TicketList"), Qt::Key_Escape);
        } else if (end == QLatin1String("Abort")) {
            m_window->findChild<QAction*>(QStringLiteral("Abort"))->trigger();
        } else if (end == QLatin1String("vanish")) {
            sim.kill();
            // Only the loss of the printer needs a wait, as the window finds out by itself. Esc
            // and Abort have to end the transfer before they return, which the checks after the
            // branches rely on.
            QTRY_VERIFY_WITH_TIMEOUT(!w.link()->isTransferring(), 10000);
        } else {
            Terminal* terminal = w.link()->ensureTerminal();
            terminal->show();
            // Activating the terminal makes it claim the line, which ends the upload and brings
            // the box about it. The terminal is closed again because the port must be shut by the
            // time of the checks below.
            terminal->Form_Activate();
            QTRY_COMPARE(m_dialogs->asked.size(), 2);
            terminal->CloseTerminal();
        }
        QVERIFY(!w.link()->isTransferring());
        QVERIFY(!w.link()->isPortOpen());
        QVERIFY(entries().isEmpty());
        const QString held = w.blockImage();
        // What is held must be a true beginning of the image: more than a few words, less than the
        // whole, and with nothing lost or added on the way.
        QVERIFY2(held.size() > 300 && held.size() < image.size() && image.startsWith(held),
                 qPrintable(held.left(40)));
        QCOMPARE(listName->text().trimmed(), QString());
        QCOMPARE(w.editor()->Text(), QString());
        QVERIFY(child<QPushButton>("UploadButton")->isEnabled());
        // Download stays disabled although the block holds text, since no ticket is listed.
        QVERIFY(!child<QPushButton>("DownloadButton")->isEnabled());
        // The warning, then at most the one box that says what happened.
        QCOMPARE(m_dialogs->asked.size(), told.isEmpty() ? 1 : 2);
        if (!told.isEmpty())
            QVERIFY2(m_dialogs->asked[1].text.contains(told), qPrintable(m_dialogs->asked[1].text));
        // The simulator may still be sending and cannot end well without a receiver, so it is
        // killed and not passed to finishSimulator, which demands exit code 0.
        sim.kill();
        sim.waitForFinished(5000);
#endif
    }
};

// The test class is defined inside this source file, so a runner can obtain it only through this
// function and as a plain QObject. Qt Test finds the tests through the meta-object, and the caller
// owns the result.
std::unique_ptr<QObject> makeMainWindowTests()
{
    return std::make_unique<TestMainWindow>();
}
#include "tst_MainWindow.moc"

// The main window by the desktop's conventions, driven by real key, menu and drop events:
// standard shortcuts, recent files, dropped files, names for screen readers.
#include "Accessibility.h"
#include "EditorTestSupport.h"
#include "KeyScript.h"
#include "MainWindowHarness.h"
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "TestSettings.h"
#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "codec/Colours.h"
#include "editor/TicketEditor.h"
#include "shell/AppIcon.h"
#include "shell/FileCommands.h"
#include "shell/MainWindow.h"
#include "shell/RecentFiles.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {
// One ticket 200 holding "A", on the Start key.
QString exampleImage()
{
    // The first word is 0x0800 plus the ticket number: 200 is 0xC8, giving 08C8. Then come 0041
    // for "A" and 1000, which ends the ticket. After 8000 stand four words, and the ticket's
    // number in one of them puts it on that key. Here 00C8 is in the second, and the list shows
    // "200 S". The image with 00C9 in the fourth shows "201 O".
    return SealBlockImage(QStringLiteral("08C8004110008000000000C800000000"));
}

// A ticket file as the program writes it, holding the given plain text.
void writeTicket(const QString& path, const QString& text)
{
    // This editor stands alone, without a window, so the file is on disk before start() runs. A
    // failed save is recorded against the running test, but QVERIFY2 returns only from this
    // helper, so the caller goes on to its next line.
    TicketEditor editor;
    editor.InsertPlainText(text);
    QString error;
    QVERIFY2(editor.SaveFile(path, &error), qPrintable(error));
}

// The caller owns the returned object. dropOn() puts it into a unique_ptr at once and keeps it
// there until its last event has been handled.
QMimeData* filesData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    // A string with "://" goes in as the URL it already is, while anything else is taken as a
    // local path. That lets a row pass a web link, or a percent-encoded file URL whose name could
    // not survive as a QString path.
    for (const QString& p : paths)
        urls.append(p.contains(QLatin1String("://")) ? QUrl(p) : QUrl::fromLocalFile(p));
    data->setUrls(urls);
    // File managers offer the paths as text too; the editor must not take them as typing.
    data->setText(paths.join(u'\n'));
    return data;
}

// The visible captions of the File menu, separators as "-".
QStringList fileMenuCaptions(QMenu* menu)
{
    // Hidden actions are left out, so positions in this list are what the user counts. With the
    // fixed items in place the first recent file is entry 7, which the tests below rely on when
    // they call mid(7, n).
    QStringList captions;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}
} // namespace

// A test queues its replies in m_dialogs (answers for questions, files for file dialogs), calls
// start(), sends keys, menu picks or drops, and then reads m_dialogs->asked and the window's
// state. The replies must be queued before the action, since a dialog is answered while the action
// is still running. In titles() a file dialog shows as an empty string. QObject has to stay the
// first base class, as moc requires.
class TestDesktop : public QObject, MainWindowHarness {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_filesDir;

    // Keys and drops go to the active window.
    MainWindow& start(const QString& commandLine = QString())
    {
        return MainWindowHarness::start(commandLine, Shown::Active);
    }
    // To be called after start(), since it takes the editor from m_window. Running the event loop
    // once lets the focus change settle before the test sends its first key.
    TicketEditor* focusedEditor()
    {
        TicketEditor* editor = m_window->editor();
        editor->setFocus();
        QCoreApplication::processEvents();
        return editor;
    }
    QMenu* fileMenu() { return child<QMenu>("FileMenu"); }
    QString path(const QString& name) { return m_filesDir->filePath(name); }
    QString filesFolder() { return m_filesDir->path() + u'/'; }
    QStringList entries() { return m_window->block().list()->entries(); }
    // Reads the file behind QSettings rather than asking for values, so a test sees the group and
    // key lines exactly as they stand on disk, in their order.
    QString settingsText() { return QString::fromUtf8(FileBytes(QSettings().fileName())); }

    // Sends a drag onto a widget as a file manager does: enter (offered as a move, the file
    // manager's default within one disk), then the drop. Returns the drop's accepted action.
    Qt::DropAction dropOn(QWidget* target, const QStringList& paths, bool* enterAccepted = nullptr)
    {
        // The drag and drop events below hold a bare pointer to this data, so it has to live until
        // the last of them has been sent.
        std::unique_ptr<QMimeData> data(filesData(paths));
        const QPoint at = target->rect().center();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        // The proposed action is a move, so a target that accepts without choosing an action
        // leaves MoveAction in the event. A CopyAction in the result therefore shows that the
        // target picked copying itself.
        enter.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(target, &enter);
        if (enterAccepted)
            *enterAccepted = enter.isAccepted();
        // As the drag goes on over it; a drop comes only where the drag was taken.
        QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(target, &move);
        // No drop is sent after a refused enter or move, just as the desktop would not send one.
        // IgnoreAction thus stands for a drag refused on the way as well as for a drop that was
        // not accepted.
        if (!enter.isAccepted() || !move.isAccepted())
            return Qt::IgnoreAction;
        QDropEvent drop(QPointF(at), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(target, &drop);
        // The action is read before events are processed, because it is the answer the file
        // manager gets when the drop returns. Whatever the open does later cannot change it.
        const Qt::DropAction result = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        // The open runs after the drop has returned.
        QCoreApplication::processEvents();
        return result;
    }

private slots:
    void initTestCase() { keepSettings(QStringLiteral("tst_desktop")); }

    // Qt Test calls init() and cleanup() around every data row, not just around every test
    // function, so rows share neither their window nor the files they write.
    void init()
    {
        startAfresh();
        m_filesDir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The window is finished with before the folder goes. Resetting the QTemporaryDir deletes
        // it with everything the test saved there.
        finish();
        m_filesDir.reset();
    }

    // Shortcuts.

    void shortcutsRunTheirCommands_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fileName");
        // The dialogs expected from the one key, in order. For Ctrl+O that is the question "Ticket
        // changed" and then the open dialog, whose title is empty. The two save rows go straight
        // to the save dialog.
        QTest::addColumn<QStringList>("titles");
        // Open Ticket asks about the changed ticket first.
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << "open"
                                << "*.K4T" << QStringList{"Ticket changed", QString()};
        QTest::newRow("Ctrl+S, no file yet") << int(Qt::Key_S) << int(Qt::ControlModifier) << "save"
                                             << "Untitled.K4T" << QStringList{QString()};
        QTest::newRow("Ctrl+Shift+S")
            << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier) << "save"
            << "Untitled.K4T" << QStringList{QString()};
    }
    void shortcutsRunTheirCommands()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, kind);
        QFETCH(QString, fileName);
        QFETCH(QStringList, titles);
        start();
        TicketEditor* editor = focusedEditor();
        QTest::keyClicks(editor, QStringLiteral("Hi"));
        QCOMPARE(editor->Text(), QStringLiteral("Hi"));
        // std::nullopt is a file dialog closed without a choice, so nothing is loaded or saved.
        // The No below answers the changed-ticket question in the Ctrl+O row, while in the save
        // rows no question comes up and it stays unused.
        m_dialogs->files = {std::nullopt};
        m_dialogs->answers = {QMessageBox::No};
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->asked.last().kind, kind);
        QCOMPARE(m_dialogs->asked.last().file.fileName, fileName);
        // Exactly one command ran, once, and the key typed nothing.
        QCOMPARE(m_dialogs->titles(), titles);
        QCOMPARE(editor->Text(), QStringLiteral("Hi"));
        // The dialog was cancelled, so the typed "Hi" is still unsaved. The mark must survive
        // that, or the next Open or Exit would drop the text without asking.
        QVERIFY(m_window->ticketChanged());
    }

    void ctrlSSavesTheBytesOfItsFile()
    {
        writeTicket(path("Morning.K4T"), QStringLiteral("one"));
        start(path("Morning.K4T"));
        TicketEditor* editor = focusedEditor();
        // Ctrl+End takes the caret behind the loaded "one", so that the typing gives "onetwo".
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("two"));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        // The ticket came from a file named on the command line, so Ctrl+S has a path to write to
        // and no dialog appears. Without a file the same key opens the save dialog, as the rows of
        // shortcutsRunTheirCommands() show.
        QVERIFY(m_dialogs->asked.isEmpty());
        QVERIFY(!m_window->ticketChanged());
        QCOMPARE(editor->Text(), QStringLiteral("onetwo"));
        // The file holds what the editor holds: read it back as another editor would.
        TicketEditor reader;
        QString error;
        QVERIFY2(reader.LoadFile(path("Morning.K4T"), &error), qPrintable(error));
        QCOMPARE(reader.Text(), QStringLiteral("onetwo"));
    }

    void ctrlQExitsThroughTheShutdownQuestions()
    {
        start();
        TicketEditor* editor = focusedEditor();
        QTest::keyClicks(editor, QStringLiteral("x"));
        // Yes, then the save dialog: the ticket is saved on the way out.
        m_dialogs->answers = {QMessageBox::Yes};
        m_dialogs->files = {path("Last.K4T")};
        QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier);
        // The key event is sent directly, and both the question and the save dialog are answered
        // from the queue. The whole exit has therefore run by the time keyClick() returns, and no
        // waiting is needed.
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_dialogs->titles(), (QStringList{"Ticket changed", QString()}));
        TicketEditor reader;
        QString error;
        QVERIFY2(reader.LoadFile(path("Last.K4T"), &error), qPrintable(error));
        QCOMPARE(reader.Text(), QStringLiteral("x"));
        // Once the window has closed, the settings file on disk has its SaveTicket key. The text
        // is searched rather than a value read, so this proves the key was written out.
        QVERIFY(settingsText().contains(QLatin1String("SaveTicket=")));
        m_window.reset();
    }

    void shortcutsKeepTheEditorsDigitRule()
    {
        // Ctrl+S in the editor ends a run of digits like any other key that types nothing: a
        // digit after it is plain, not the token's fourth digit.
        start();
        TicketEditor* editor = focusedEditor();
        // The empty string gives a token that starts as a bare "C", and the digits typed after it
        // join it. The typed 12 therefore makes "C12".
        editor->InsertControlToken(QString());
        QTest::keyClicks(editor, QStringLiteral("12"));
        m_dialogs->files = {path("Run.K4T")};
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        // The save dialog did open, so Ctrl+S was taken as a command. What happens to the next
        // digit is then the effect of a shortcut that ran, not of a key that was lost.
        QCOMPARE(m_dialogs->asked.size(), 1);
        QTest::keyClicks(editor, QStringLiteral("3"));
        const RunList runs = editor->Runs();
        // Two runs show that the token was closed: "C12" in the token colour and "3" in the plain
        // one. Had the shortcut left the digits open, the text would be a single run "C123".
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].text, QStringLiteral("C12"));
        QCOMPARE(runs[0].colour, ControlTokenColour);
        QCOMPARE(runs[1].text, QStringLiteral("3"));
        QCOMPARE(runs[1].colour, PlainColour);
    }

    // A selection that starts just after a line-break mark: the mark stays whole, and window
    // commands and caret movement still work.
    void keysGetOutOfASelectionAfterALineBreakMark_data()
    {
        QTest::addColumn<QString>("keys");
        // What the keys must lead to. "save" and "open" are the kind of the last dialog, and
        // "menu" is the File menu showing. "moved" means the selection changed and the text did
        // not, "kept" means neither changed, and "both gone" means the mark went with its line
        // break.
        QTest::addColumn<QString>("effect");
        QTest::newRow("Ctrl+S") << "<C-s>"
                                << "save";
        QTest::newRow("Ctrl+O") << "<C-o>"
                                << "open";
        QTest::newRow("Ctrl+Shift+S") << "<CS-s>"
                                      << "save";
        QTest::newRow("Alt+F") << "<A-f>"
                               << "menu";
        QTest::newRow("Left") << "<Left>"
                              << "moved";
        QTest::newRow("Down") << "<Down>"
                              << "moved";
        QTest::newRow("Home") << "<Home>"
                              << "moved";
        QTest::newRow("Shift+Right") << "<S-Right>"
                                     << "moved";
        QTest::newRow("a letter") << "x"
                                  << "kept";
        QTest::newRow("Delete") << "<Del>"
                                << "kept";
        QTest::newRow("Enter") << "<Enter>"
                               << "kept";
        QTest::newRow("Ctrl+X") << "<C-x>"
                                << "kept";
        QTest::newRow("Ctrl+V") << "<C-v>"
                                << "kept";
        QTest::newRow("Backspace takes the mark with its line break") << "<BS>"
                                                                      << "both gone";
    }
    void keysGetOutOfASelectionAfterALineBreakMark()
    {
        QFETCH(QString, keys);
        QFETCH(QString, effect);
        start();
        TicketEditor* editor = focusedEditor();
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        // Enter writes three characters, the mark, \r and \n, so the text has "a" at 0, the mark
        // at 1 and the line break at 2 and 3. Shift+Left takes the line break as one step. That
        // leaves a selection starting at 2 with length 2, directly behind the mark.
        KeyScript::type(editor, QStringLiteral("a<Enter><S-Left>"));
        const QString text = QStringLiteral("a\u00AC\r\n");
        QCOMPARE(editor->Text(), text);
        QCOMPARE(editor->SelStart(), 2);
        QCOMPARE(editor->SelLength(), 2);
        m_dialogs->answers = {QMessageBox::No};
        m_dialogs->files = {std::nullopt};
        KeyScript::type(editor, keys);
        // Backspace is the one row that may change the text, and it takes the mark and the line
        // break together, leaving "a". In the other rows the text must be the same to the
        // character, or a mark would be left without its line break.
        QCOMPARE(editor->Text(), effect == QLatin1String("both gone") ? QStringLiteral("a") : text);
        if (effect == QLatin1String("save") || effect == QLatin1String("open")) {
            QVERIFY(!m_dialogs->asked.isEmpty());
            // The last dialog counts, because Ctrl+O first asks about the changed ticket and opens
            // its file dialog after the No.
            QCOMPARE(m_dialogs->asked.last().kind, effect);
        } else {
            QVERIFY(m_dialogs->asked.isEmpty());
        }
        if (effect == QLatin1String("menu")) {
            // The menu may need a turn of the event loop to appear, hence the wait. Escape then
            // closes it, so the popup is not left holding the keyboard when the test ends.
            QTRY_VERIFY(fileMenu()->isVisible());
            QTest::keyClick(fileMenu(), Qt::Key_Escape);
        } else if (effect == QLatin1String("moved")) {
            // A change in either value is enough. A plain caret key may drop the selection, and
            // Shift+Right may reshape it.
            QVERIFY(editor->SelStart() != 2 || editor->SelLength() != 2);
        } else if (effect == QLatin1String("kept")) {
            QCOMPARE(editor->SelStart(), 2);
            QCOMPARE(editor->SelLength(), 2);
        }
        // The caret never rests just after the mark.
        if (editor->SelLength() == 0)
            QVERIFY(editor->CharAt(editor->SelStart() - 1) != u'\u00AC');
    }

    // Typed in the window and put into the block with Return in the number box: the block
    // holds what the editor shows.
    void theBlockHoldsWhatTheEditorShows_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("ascii"); // what Alt+A's picker is answered, if it opens
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("words");
        // Alt+A inserts code 27 as "A27" with a separator behind it, and Shift+Left selects that
        // separator. Typing n over it gives "A27n", which must still compile as two characters,
        // 001B (27 in hex) and 006E (n), even though nothing divides them on screen.
        QTest::newRow("a letter over a picked code's separator") << "<A-a><S-Left>n"
                                                                 << "27"
                                                                 << "A27n"
                                                                 << "001B006E";
        // Ctrl+Space starts a comment, and what is typed in it stays out of the ticket. The editor
        // shows "a 12345", yet the block gets just 0061 for the "a". Digits in a comment must not
        // be turned into a code.
        QTest::newRow("five digits in a comment") << "a<C-Space>12345"
                                                  << ""
                                                  << "a 12345"
                                                  << "0061";
    }
    void theBlockHoldsWhatTheEditorShows()
    {
        QFETCH(QString, keys);
        QFETCH(QString, ascii);
        QFETCH(QString, shown);
        QFETCH(QString, words);
        start();
        TicketEditor* editor = focusedEditor();
        // The answer is set up before the keys are typed, because the picker is modal and
        // KeyScript::type() cannot go on until it has closed. The text is captured by value, as
        // the lambda runs later.
        if (!ascii.isEmpty())
            EditorTest::whenModalShows([ascii](QDialog* picker) {
                auto* text1 = picker->findChild<QLineEdit*>(QStringLiteral("TerminalLog"));
                QTest::keyClicks(text1, ascii);
                QTest::keyClick(text1, Qt::Key_Return);
            });
        KeyScript::type(editor, keys);
        QCOMPARE(editor->Text(), shown);
        auto* number = child<QLineEdit>("TicketNumber");
        number->setFocus();
        QTest::keyClicks(number, QStringLiteral("300"));
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(entries().size(), 1);
        // The whole ticket is looked for, from its start word to its end word. 300 is 0x12C, so
        // the start word is 092C, and the first row expects 092C001B006E1000. With both ends
        // included, a surplus or lost character in between makes the search fail.
        const QString ticket = QStringLiteral("092C") + words + QStringLiteral("1000");
        QVERIFY2(m_window->blockImage().contains(ticket), qPrintable(m_window->blockImage().left(60)));
        EditorTest::forgetAnswers();
    }

    // There an edit is refused and the status line says why, in full; select all works.
    void aRefusedEditAfterALineBreakMarkSaysWhy_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("said"); // nothing: nothing is refused
        QTest::newRow("Ctrl+V")
            << "<C-v>"
            << "Nothing was pasted: the selection starts between \u00AC and its line break";
        QTest::newRow("Shift+Insert")
            << "<S-Insert>"
            << "Nothing was pasted: the selection starts between \u00AC and its line break";
        QTest::newRow("Alt+A")
            << "<A-a>"
            << "Nothing was inserted: the selection starts between \u00AC and its line break";
        QTest::newRow("a letter")
            << "x"
            << "Nothing was typed: the selection starts between \u00AC and its line break";
        QTest::newRow("Ctrl+A selects all") << "<C-a>"
                                            << "";
    }
    void aRefusedEditAfterALineBreakMarkSaysWhy()
    {
        QFETCH(QString, keys);
        QFETCH(QString, said);
        start();
        TicketEditor* editor = focusedEditor();
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        // The text becomes "ab", the mark, \r\n and "cd", with the caret at 7. Two Lefts take it
        // to 5, before the "c", and Shift+Left selects the line break at 3 and 4. This time there
        // is text after the selection, which an edit let through could damage too.
        KeyScript::type(editor, QStringLiteral("ab<Enter>cd<Left><Left><S-Left>"));
        QCOMPARE(editor->SelText(), QStringLiteral("\r\n"));
        KeyScript::type(editor, keys);
        const QString text = QStringLiteral("ab\u00AC\r\ncd");
        QCOMPARE(editor->Text(), text);
        // The compiled ticket is checked as well as the text. 08C8 starts ticket 200, 0061 and
        // 0062 are "ab", 000D000A is the line break, 0063 and 0064 are "cd", and 1000 ends it. The
        // mark on screen adds no word of its own.
        QCOMPARE(editor->CompileTicket(200).hex, QStringLiteral("08C800610062000D000A006300641000"));
        auto* message = child<QLabel>("Message");
        // The Ctrl+A row: selecting is not an edit, so the selection must grow to the whole text
        // and the status line must stay hidden.
        if (said.isEmpty()) {
            QCOMPARE(editor->SelText(), text);
            QVERIFY(!message->isVisible());
            return;
        }
        QCOMPARE(editor->SelText(), QStringLiteral("\r\n"));
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), said);
        // A label with too little room still returns its full text(), so comparing text alone
        // would not notice a clipped message. The width the font needs is measured against the
        // space inside the label.
        QVERIFY2(message->fontMetrics().horizontalAdvance(said) <= message->contentsRect().width(),
                 "the status line cuts the text off");
    }

    // The real save dialog, answered with Return as the user would: a new ticket or block is
    // saved under a visible name.
    void returnInTheSaveDialogSavesAVisibleFile_data()
    {
        QTest::addColumn<bool>("block");
        QTest::addColumn<QString>("saved");
        QTest::newRow("ticket") << false << "Untitled.K4T";
        QTest::newRow("block") << true << "Untitled.K4B";
    }
    void returnInTheSaveDialogSavesAVisibleFile()
    {
        QFETCH(bool, block);
        QFETCH(QString, saved);
        // This comes before start(), so the window is built without the scripted dialogs. From
        // here to the end of the test m_dialogs is null and must not be used.
        m_dialogs.reset(); // the program's own dialogs
        start();
        FileFolders folders;
        // Both save folders point into the test's own folder, so the dialog opens there and Return
        // writes there. The folder is otherwise empty, which the file list below depends on.
        folders.saveTicket = folders.saveList = filesFolder();
        m_window->files()->setFolders(folders);
        TicketEditor* editor = focusedEditor();
        QTest::keyClicks(editor, QStringLiteral("Hi"));
        QString boxText;
        // The save call blocks until its dialog closes, so the test cannot press Return after it.
        // The timer ticks inside the dialog's own event loop and looks every 10 ms for a modal
        // file dialog that is visible.
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before the key is sent, because Return may run further events, and a second
            // tick would then press Return again in whatever dialog is open.
            answer.stop();
            // fileNameEdit is the name box inside Qt's own file dialog. If it cannot be found,
            // Return goes to the dialog so the test does not hang, and boxText stays empty, which
            // fails the comparison below.
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            boxText = box ? box->text() : QString();
            QTest::keyClick(box ? static_cast<QWidget*>(box) : dialog, Qt::Key_Return);
        });
        answer.start();
        if (block) {
            // The block starts empty, so "Hi" is first put into it as ticket 300. SaveList() then
            // has something to write and opens the dialog.
            child<QLineEdit>("TicketNumber")->setText(QStringLiteral("300"));
            m_window->Put();
            m_window->SaveList();
        } else {
            QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        }
        QCOMPARE(boxText, saved);
        // Hidden files are listed too. A name that was nothing but ".K4T" would be a hidden file
        // on Unix and would go unnoticed without that flag. The list must hold the one expected
        // name and nothing else.
        QCOMPARE(QDir(m_filesDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
        if (block) {
            QCOMPARE(ReadBlockFile(path(saved)).image, m_window->blockImage());
        } else {
            TicketEditor reader;
            QString error;
            QVERIFY2(reader.LoadFile(path(saved), &error), qPrintable(error));
            QCOMPARE(reader.Text(), QStringLiteral("Hi"));
        }
    }

    // Keys people expect, pressed in the editor as a user does: what opened, or what changed.
    void keysPeopleExpect_data()
    {
        QTest::addColumn<QString>("ticket"); // typed into the editor first
        QTest::addColumn<QString>("number"); // typed into the # box, where the keys then go
        QTest::addColumn<QString>("keys");
        // Written in the form that the end of the test builds: "window" with the object name of
        // the modal window, "open" with the dialog's filter pattern, "ask" with the question's
        // title, "list" with the block's entries, or "nothing".
        QTest::addColumn<QString>("effect");
        QTest::newRow("F1 opens the tutorial") << "x"
                                               << ""
                                               << "<F1>"
                                               << "window Tutorial";
        QTest::newRow("Ctrl+P prints the ticket") << "x"
                                                  << ""
                                                  << "<C-p>"
                                                  << "window PrintPreview";
        QTest::newRow("Ctrl+P with an empty editor does nothing") << ""
                                                                  << ""
                                                                  << "<C-p>"
                                                                  << "nothing";
        QTest::newRow("Alt+F then C compares") << "x"
                                               << ""
                                               << "<A-f>c"
                                               << "open *.K4B";
        QTest::newRow("Alt+F then P prints the ticket") << "x"
                                                        << ""
                                                        << "<A-f>p"
                                                        << "window PrintPreview";
        QTest::newRow("Return in the # box puts the ticket") << "x"
                                                             << "300"
                                                             << "<Enter>"
                                                             << "list 300";
        QTest::newRow("Return in the # box with an empty editor") << ""
                                                                  << "300"
                                                                  << "<Enter>"
                                                                  << "nothing";
        QTest::newRow("Return in the # box with a bad number") << "x"
                                                               << "12"
                                                               << "<Enter>"
                                                               << "ask Bad Ticket Number";
    }
    void keysPeopleExpect()
    {
        QFETCH(QString, ticket);
        QFETCH(QString, number);
        QFETCH(QString, keys);
        QFETCH(QString, effect);
        start();
        TicketEditor* editor = focusedEditor();
        KeyScript::type(editor, ticket);
        QWidget* target = editor;
        if (!number.isEmpty()) {
            target = child<QLineEdit>("TicketNumber");
            target->setFocus();
            KeyScript::type(target, number);
        }
        // A modal window that opens is noted and closed, as the user would with Esc.
        QString opened;
        // A modal window keeps the key call from returning, so it has to be closed from inside its
        // event loop. The name is noted before close(), and it is what tells the tutorial from the
        // print preview.
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                opened = modal->objectName();
                modal->close();
            }
        });
        closer.start();
        m_dialogs->files = {std::nullopt};
        // The two halves must go to different widgets: Alt+F to the one with the focus, the letter
        // to the open menu. "<A-f>" is five characters long, so mid(5) of "<A-f>c" leaves "c".
        if (keys.startsWith(QLatin1String("<A-f>"))) {
            // The menu opens; the letter goes to it.
            KeyScript::type(target, QStringLiteral("<A-f>"));
            QTRY_VERIFY(fileMenu()->isVisible());
            KeyScript::type(fileMenu(), keys.mid(5));
        } else {
            KeyScript::type(target, keys);
        }
        // The closer keeps running until no modal window is left. Stopping it earlier could leave
        // one open that nothing would close.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        closer.stop();
        // The first effect found wins, in the order window, dialog, list. A row that expects "list
        // 300" therefore also proves that no window opened and no question was asked.
        QString seen = QStringLiteral("nothing");
        if (!opened.isEmpty())
            seen = QStringLiteral("window ") + opened;
        else if (!m_dialogs->asked.isEmpty())
            seen = m_dialogs->asked.first().kind == QLatin1String("ask")
                       ? QStringLiteral("ask ") + m_dialogs->asked.first().title
                       : m_dialogs->asked.first().kind + u' ' + m_dialogs->asked.first().file.filterPattern;
        else if (m_window->ticketCount() > 0)
            seen = QStringLiteral("list ") + entries().join(u' ');
        QCOMPARE(seen, effect);
        // None of these keys may alter the ticket. Putting it into the block also leaves it in the
        // editor.
        QCOMPARE(editor->Text(), ticket);
    }

    // Each mnemonic of the File menu's compare and print items is a letter no other item has.
    void compareAndPrintMnemonicsClashWithNone()
    {
        QString error;
        QVERIFY(WriteBlockFile(path("Week.K4B"), exampleImage(), &error));
        start(path("Week.K4B"));
        // The letters of all items are gathered, hidden ones and the recent file's digit included.
        // Open and Save each occur twice, for ticket and block, so O and S are shared. For that
        // reason uniqueness is checked only for the three items named below.
        QStringList letters;
        for (QAction* a : fileMenu()->actions())
            if (!a->isSeparator())
                letters << QKeySequence::mnemonic(a->text()).toString();
        for (const char* name : {"CompareWithFile", "PrintTicket", "PrintTicketBlock"}) {
            const QString mnemonic = QKeySequence::mnemonic(child<QAction>(name)->text()).toString();
            // An item without a mnemonic gives an empty sequence. That is checked first, so that a
            // lost "&" is reported under the item's name.
            QVERIFY2(!mnemonic.isEmpty(), name);
            QCOMPARE(letters.count(mnemonic), 1);
        }
    }

    void shortcutsWorkOutsideTheEditor()
    {
        start();
        auto* list = child<QListView>("TicketList");
        list->setFocus();
        QCoreApplication::processEvents();
        m_dialogs->files = {std::nullopt};
        QTest::keyClick(list, Qt::Key_O, Qt::ControlModifier);
        // One dialog and no question: the editor is empty, so there is no changed ticket to ask
        // about. The focus is in the list, which shows that the shortcut belongs to the window and
        // not to the editor.
        QCOMPARE(m_dialogs->asked.size(), 1);
        QCOMPARE(m_dialogs->asked[0].kind, QStringLiteral("open"));
        // Save Ticket is off while the editor is empty; its key does nothing then.
        QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_dialogs->asked.size(), 1);
        QCOMPARE(m_window->findChild<QAction*>(QStringLiteral("LoadTicket"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+O")));
    }

    // Recent files, without the window.

    void recentFilesKeepTheNewestFirst()
    {
        // The argument is the greatest number of paths kept. Adding a, b and c gives c, b, a, and
        // adding a again gives a, c, b. With d the list would be four long, so b drops off the
        // end.
        RecentFiles recent(3);
        recent.load();
        QCOMPARE(recent.paths(), QStringList{});
        recent.add(QStringLiteral("/t/a.K4T"));
        recent.add(QStringLiteral("/t/b.K4B"));
        recent.add(QStringLiteral("/t/c.K4T"));
        recent.add(QStringLiteral("/t/a.K4T")); // again: moves up, no repeat
        QCOMPARE(recent.paths(), (QStringList{"/t/a.K4T", "/t/c.K4T", "/t/b.K4B"}));
        recent.add(QStringLiteral("/t/d.K4B")); // the oldest goes
        QCOMPARE(recent.paths(), (QStringList{"/t/d.K4B", "/t/a.K4T", "/t/c.K4T"}));
        recent.remove(QStringLiteral("/t/a.K4T"));
        QCOMPARE(recent.paths(), (QStringList{"/t/d.K4B", "/t/c.K4T"}));

        // Stored at once, in a group of its own.
        QSettings s;
        QCOMPARE(s.value(QStringLiteral("RecentFiles/File1")).toString(), QStringLiteral("/t/d.K4B"));
        QCOMPARE(s.value(QStringLiteral("RecentFiles/File2")).toString(), QStringLiteral("/t/c.K4T"));
        // After the removal two paths are left. The old third key must go as well, or the next
        // load would bring back a file that is no longer in the list.
        QVERIFY(!s.contains(QStringLiteral("RecentFiles/File3")));
    }

    void recentFilesReadAHandEditedFile()
    {
        // Written as text: a gap in the numbers, a repeat, an empty entry, a relative path,
        // another group beside it.
        const QString file = QSettings().fileName();
        // The settings file is written past QSettings, so its folder has to be made first in case
        // nothing has been stored yet.
        QDir().mkpath(QFileInfo(file).path());
        WriteFile(file, "[Folders]\nLoadTicket=/x/\n\n[RecentFiles]\nFile1=/t/one.K4T\nFile3=/t/two.K4B\n"
                        "File4=/t/one.K4T\nFile5=\nFile10=rel/three.K4T\nFile11=/t/four.K4T\n");
        RecentFiles recent(3);
        recent.load();
        // Entries are read in the order of their numbers, with gaps skipped: File1, then File3,
        // then File10. The repeat in File4 and the empty File5 take up no place. The relative path
        // is made absolute from the current folder, and File11 falls outside the limit of three.
        QCOMPARE(recent.paths(),
                 (QStringList{"/t/one.K4T", "/t/two.K4B", QDir::current().filePath("rel/three.K4T")}));
        recent.add(QStringLiteral("/t/two.K4B"));
        QCOMPARE(QSettings().value(QStringLiteral("Folders/LoadTicket")).toString(), QStringLiteral("/x/"));
        const QString text = settingsText();
        // One add() rewrites the group with numbers from 1 and no gaps: two moves up, one follows,
        // and three is last. File4 and everything past it must be gone, while the Folders group
        // beside it is left as it was.
        QVERIFY2(text.contains(QLatin1String("File1=/t/two.K4B\nFile2=/t/one.K4T\nFile3=")),
                 qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("File4")));
        QVERIFY(!text.contains(QLatin1String("four")));
    }

    void recentFilesCaptions_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("names") << QStringList{"/a/Morning.K4T", "/b/Day.K4B"}
                               << QStringList{"&1 Day.K4B", "&2 Morning.K4T"};
        // Where two files share a name, both are shown with their full path, and the unique U.K4T
        // keeps its short caption. The paths are added from left to right and the newest comes
        // first, so the captions run in the opposite order.
        QTest::newRow("same name twice") << QStringList{"/a/T.K4T", "/b/T.K4T", "/c/U.K4T"}
                                         << QStringList{"&1 U.K4T", "&2 /b/T.K4T", "&3 /a/T.K4T"};
        // A single & in a menu caption marks the mnemonic and is not drawn. It is doubled in the
        // file name, while the one before the number stays single.
        QTest::newRow("ampersand") << QStringList{"/a/Fish & Chips.K4T"}
                                   << QStringList{"&1 Fish && Chips.K4T"};
    }
    void recentFilesCaptions()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, captions);
        RecentFiles recent;
        for (const QString& p : paths)
            recent.add(p);
        QCOMPARE(recent.menuCaptions(), captions);
    }

    // Recent files in the window.

    void fileMenuListsFilesOpenedAndSaved()
    {
        QString error;
        QVERIFY(WriteBlockFile(path("Week.K4B"), exampleImage(), &error));
        writeTicket(path("Monday.K4T"), QStringLiteral("mon"));
        start(path("Week.K4B"));
        // The complete menu with one recent file, which fixes the positions used from here on. The
        // recent files begin at entry 7 and have a separator of their own after them.
        QCOMPARE(fileMenuCaptions(fileMenu()),
                 (QStringList{"&Open Ticket", "&Save Ticket", "Save Ticket &As ...", "-",
                              "&Open Ticket Block", "&Save Ticket Block As ...", "-", "&1 Week.K4B", "-",
                              "&Compare Ticket Block with File ...", "&Print Ticket ...",
                              "Print Ticket &Block ...", "-", "&Replace in All Tickets…",
                              "&Merge Table into Block…", "&Undo Change to All Tickets", "-", "E&xit"}));
        m_dialogs->files = {path("Monday.K4T")};
        m_window->LoadTicket();
        m_dialogs->files = {path("Tuesday.K4T")};
        m_window->SaveTicketAs();
        // Opening and saving under a new name both count as use. Week came from the command line,
        // then Monday was opened and Tuesday saved, so they are listed from the newest back.
        QCOMPARE(fileMenuCaptions(fileMenu()).mid(7, 3),
                 (QStringList{"&1 Tuesday.K4T", "&2 Monday.K4T", "&3 Week.K4B"}));
        QCOMPARE(fileMenu()->actions().at(7)->statusTip(), QDir::toNativeSeparators(path("Tuesday.K4T")));
        stop();

        // The next run lists them again; an entry of another kind, added by hand, is left out.
        WriteFile(path("notes.txt"), "text");
        // Added while no window is running, so that the second start() is what reads it. The
        // fourth entry from position 7 must then be the separator, not notes.txt.
        QSettings().setValue(QStringLiteral("RecentFiles/File4"), path("notes.txt"));
        start();
        QCOMPARE(fileMenuCaptions(fileMenu()).mid(7, 4),
                 (QStringList{"&1 Tuesday.K4T", "&2 Monday.K4T", "&3 Week.K4B", "-"}));
    }

    void recentFileOpensThroughTheMenuWithTheQuestions()
    {
        writeTicket(path("Morning.K4T"), QStringLiteral("morning"));
        QString error;
        QVERIFY(WriteBlockFile(path("Week.K4B"), exampleImage(), &error));
        {
            // The object lives in a block of its own and stores the path as it is added. The
            // window started below then finds Morning in the settings.
            RecentFiles recent;
            recent.load();
            recent.add(path("Morning.K4T"));
        }
        start(path("Week.K4B")); // now first, Morning second
        TicketEditor* editor = focusedEditor();
        QTest::keyClicks(editor, QStringLiteral("unsaved"));

        // Alt+F opens the File menu, 2 picks Morning; the changed ticket is offered first.
        m_dialogs->answers = {QMessageBox::No};
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::AltModifier);
        QVERIFY(QTest::qWaitFor([&] { return fileMenu()->isVisible(); }));
        // The digit is the mnemonic of the second caption, "&2 Morning.K4T", so the key goes to
        // the open menu and not to the window.
        QTest::keyClick(fileMenu(), Qt::Key_2);
        QVERIFY(QTest::qWaitFor([&] { return editor->Text() == QLatin1String("morning"); }));
        QCOMPARE(m_dialogs->titles(), QStringList{"Ticket changed"});
        QVERIFY(!m_window->ticketChanged());
        QCOMPARE(child<QLabel>("TicketName")->text(), QStringLiteral("Morning"));
        // Opening from the recent list also moves the folder for the next open dialog, as choosing
        // the file in that dialog would.
        QCOMPARE(m_window->loadTicketFolder(), filesFolder());
        QCOMPARE(m_window->recentFiles().paths(), (QStringList{path("Morning.K4T"), path("Week.K4B")}));

        // The block, through its own question about the changed block.
        m_window->block().setChanged(true);
        QVERIFY(WriteBlockFile(path("Week.K4B"),
                               SealBlockImage(QStringLiteral("08C900421000800000000000000000C9")), &error));
        m_dialogs->answers = {QMessageBox::No};
        // Morning went to the top when it was opened, so Week is now the second entry. The titles
        // keep adding up, which is why the earlier question is still first in the list.
        m_window->findChild<QAction*>(QStringLiteral("RecentFile2"))->trigger();
        QCOMPARE(m_dialogs->titles(), (QStringList{"Ticket changed", "Ticket block changed"}));
        QCOMPARE(entries(), QStringList{"201 O"});
        QVERIFY(!m_window->ticketBlockChanged());
        QCOMPARE(m_window->loadListFolder(), filesFolder());
        QCOMPARE(m_window->recentFiles().paths(), (QStringList{path("Week.K4B"), path("Morning.K4T")}));
    }

    void goneRecentFileIsReportedAndDropped()
    {
        writeTicket(path("Gone.K4T"), QStringLiteral("g"));
        writeTicket(path("Kept.K4T"), QStringLiteral("k"));
        start(path("Kept.K4T"));
        // Kept was opened at the start and Gone after it, so RecentFile1 is Gone. The record of
        // dialogs is cleared next, so that the list below holds the error alone.
        m_dialogs->files = {path("Gone.K4T")};
        m_window->LoadTicket();
        m_dialogs->asked.clear();
        QVERIFY(QFile::remove(path("Gone.K4T")));
        m_dialogs->answers = {QMessageBox::Ok};
        m_window->findChild<QAction*>(QStringLiteral("RecentFile1"))->trigger();
        QCOMPARE(m_dialogs->titles(), QStringList{"Error"});
        QVERIFY(m_dialogs->asked[0].text.contains(path("Gone.K4T")));
        QCOMPARE(m_dialogs->asked[0].icon, QMessageBox::Critical);
        // The failed open must not touch the editor, which still holds the "g" loaded from the
        // file before it was deleted.
        QCOMPARE(m_window->editor()->Text(), QStringLiteral("g"));
        QCOMPARE(m_window->recentFiles().paths(), QStringList{path("Kept.K4T")});
        QCOMPARE(fileMenuCaptions(fileMenu()).mid(7, 2), (QStringList{"&1 Kept.K4T", "-"}));
        // The path is dropped from the settings file at once and not just from the menu. Otherwise
        // the next run would list it again.
        QVERIFY(!settingsText().contains(QLatin1String("Gone")));
    }

    // Dropped files.

    void droppedFiles_data()
    {
        // One name, or several joined by "|", which the test splits into the paths of a single
        // drag.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opened"); // "ticket", "block" or "" for refused
        QTest::newRow("ticket") << "Drop.K4T"
                                << "ticket";
        QTest::newRow("block, lower case") << "drop.k4b"
                                           << "block";
        QTest::newRow("text file") << "notes.txt"
                                   << "";
        QTest::newRow("folder named like a block") << "folder.K4B"
                                                   << "";
        QTest::newRow("two files") << "Drop.K4T|drop.k4b"
                                   << "";
        QTest::newRow("a web link") << "https://example.org/x.K4T"
                                    << "";
    }
    void droppedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, opened);
        writeTicket(path("Drop.K4T"), QStringLiteral("dropped"));
        QString error;
        QVERIFY(WriteBlockFile(path("drop.k4b"), exampleImage(), &error));
        WriteFile(path("notes.txt"), "text");
        // A folder whose name ends like a block file: the ending alone must not be enough for the
        // drop to be taken.
        QDir(m_filesDir->path()).mkdir(QStringLiteral("folder.K4B"));
        QStringList paths;
        for (const QString& n : name.split(u'|'))
            paths << (n.contains(QLatin1String("://")) ? n : path(n));

        start();
        bool entered = false;
        const Qt::DropAction action = dropOn(m_window.get(), paths, &entered);
        if (opened.isEmpty()) {
            // Refused while it is over the window, so the cursor says so; nothing to report.
            QVERIFY(!entered);
            QCOMPARE(action, Qt::IgnoreAction);
            QCoreApplication::processEvents();
            QVERIFY(m_dialogs->asked.isEmpty());
            QVERIFY(m_window->editor()->TextIsEmpty());
            QCOMPARE(m_window->ticketCount(), 0);
            // Files over the editor and the number box as well (a link there is text).
            if (!name.contains(QLatin1String("://"))) {
                // The comma operator runs dropOn() first, drops its result and then gives the
                // value it stored in entered. The check is thus that the widget refused the drag
                // on entry, not merely the drop.
                QVERIFY(!(dropOn(m_window->editor()->viewport(), paths, &entered), entered));
                QVERIFY(!(dropOn(child<QLineEdit>("TicketNumber"), paths, &entered), entered));
            }
            QCoreApplication::processEvents();
            QVERIFY(m_dialogs->asked.isEmpty());
            QVERIFY(m_window->editor()->TextIsEmpty());
        } else {
            QVERIFY(entered);
            // Waits for whatever comes first, a dialog, text or a list entry. If the open fails
            // with a message, the check for dialogs below reports that instead of the wait running
            // out.
            QTRY_VERIFY(!m_dialogs->asked.isEmpty() || !m_window->editor()->TextIsEmpty() ||
                        m_window->ticketCount() > 0);
            // Copied, never moved: the file manager must not delete the file.
            QCOMPARE(action, Qt::CopyAction);
            QVERIFY(m_dialogs->asked.isEmpty());
            if (opened == QLatin1String("ticket")) {
                QCOMPARE(m_window->editor()->Text(), QStringLiteral("dropped"));
                QCOMPARE(child<QLabel>("TicketName")->text(), QStringLiteral("Drop"));
            } else {
                QCOMPARE(entries(), QStringList{"200 S"});
            }
            // The path is kept as it was dropped, lower-case ending included, and the window has
            // listed nothing else.
            QCOMPARE(m_window->recentFiles().paths(), paths);
        }
        QVERIFY(QFileInfo::exists(paths.first()) || opened.isEmpty());
    }

    // A name that is not UTF-8 ("lat\xe9", Latin-1), dropped or kept in the recent files: Qt's
    // conversion made the byte U+FFFD, and the window opened the file of that spelling beside
    // it, or called the file missing. Kept in the settings, such a name is its bytes.
    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("suffix");
        // Three ways for the name to arrive, each for a block and a ticket, make six rows. All use
        // the same pair of files.
        for (const char* how : {"drop", "recent file written by hand", "recent file kept by the window"}) {
            QTest::addRow("%s, block", how) << how << QByteArray(".K4B");
            QTest::addRow("%s, ticket", how) << how << QByteArray(".K4T");
        }
    }
    void namesThatAreNotUtf8()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, suffix);
        const QByteArray folder = QFile::encodeName(m_filesDir->path()) + '/';
        // Built from bytes throughout, because a QString cannot hold the lone byte E9 as a file
        // name and give it back. The decoy has EF BF BD in that place, the UTF-8 form of U+FFFD,
        // and is the file a lossy conversion would open.
        const QByteArray name = folder + "lat\xe9" + suffix;
        const QByteArray decoy = folder + "lat\xef\xbf\xbd" + suffix; // the U+FFFD spelling
        // std::fopen() takes the name as bytes, which is the point here, since QFile would take it
        // through a QString. A short write or a failed close also returns false.
        const auto writeRaw = [](const QByteArray& path, const QByteArray& bytes) {
            FILE* f = std::fopen(path.constData(), "wb");
            return f && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size()) &&
                   std::fclose(f) == 0;
        };
        writeTicket(path("a.K4T"), QStringLiteral("real"));
        writeTicket(path("b.K4T"), QStringLiteral("decoy"));
        const bool ticket = suffix == ".K4T";
        // The two files differ in content, so the result tells which was opened. The ticket reads
        // "real" or "decoy", and the block lists "200 S" or "201 O".
        QVERIFY(writeRaw(name, ticket ? FileBytes(path("a.K4T")) : exampleImage().toLatin1() + "\r\n"));
        QVERIFY(writeRaw(
            decoy,
            ticket ? FileBytes(path("b.K4T"))
                   : SealBlockImage(QStringLiteral("08C900421000800000000000000000C9")).toLatin1() + "\r\n"));
        // The slashes are left alone and the odd byte becomes %E9, so the URL is plain ASCII. It
        // can pass through a QString without loss, and filesData() takes it as a URL because of
        // the "://".
        const QByteArray encoded = "file://" + name.toPercentEncoding("/");
        if (how == QLatin1String("recent file written by hand")) {
            // As QSettings keeps bytes: @ByteArray(...) with the odd byte escaped.
            WriteFile(QSettings().fileName(),
                      "[RecentFiles]\nFile1=@ByteArray(" + folder + "lat\\xe9" + suffix + ")\n");
            // The file was changed behind QSettings, which may still have older values in memory.
            // sync() makes it read the file again before the window starts.
            QSettings().sync();
        } else if (how == QLatin1String("recent file kept by the window")) {
            // The first run takes the file by a drop and stores its name, and stop() ends that
            // run. The second run below then starts from what the first one wrote.
            start();
            QVERIFY(dropOn(m_window.get(), {QString::fromLatin1(encoded)}) == Qt::CopyAction);
            QTRY_VERIFY(!m_window->recentFiles().paths().isEmpty());
            stop();
            m_dialogs->asked.clear();
        }

        start();
        // Editor and block are both emptied first, so the wait further down can be ended only by
        // the file opened here.
        m_window->editor()->clear();
        m_window->block().setImage(QString());
        if (how == QLatin1String("drop")) {
            QCOMPARE(dropOn(m_window.get(), {QString::fromLatin1(encoded)}), Qt::CopyAction);
        } else {
            QAction* recent = m_window->findChild<QAction*>(QStringLiteral("RecentFile1"));
            QVERIFY(recent && recent->isVisible());
            recent->trigger();
        }
        QTRY_VERIFY(!m_window->editor()->TextIsEmpty() || m_window->ticketCount() > 0);
        QCOMPARE(m_dialogs->titles(), QStringList{});
        if (ticket)
            QCOMPARE(m_window->editor()->Text(), QStringLiteral("real"));
        else
            QCOMPARE(entries(), QStringList{"200 S"});
        QCOMPARE(m_window->recentFiles().paths().size(), 1);
        stop();
        // The settings keep the name's bytes, which a new run reads back.
        QCOMPARE(QSettings().value(QStringLiteral("RecentFiles/File1")).toByteArray(), name);
    }

    void droppedFileOnTheEditorOpensAfterTheQuestion()
    {
        writeTicket(path("Drop.K4T"), QStringLiteral("dropped"));
        start();
        TicketEditor* editor = focusedEditor();
        QTest::keyClicks(editor, QStringLiteral("mine"));
        // Yes saves the changed ticket first, through its dialog.
        m_dialogs->answers = {QMessageBox::Yes};
        m_dialogs->files = {path("Mine.K4T")};
        // The drop goes to the editor's viewport, where text is normally dropped. The path offered
        // as text must not be inserted. The file is opened through the window, with the same
        // question as the Open command.
        const Qt::DropAction action = dropOn(editor->viewport(), {path("Drop.K4T")});
        QCOMPARE(action, Qt::CopyAction);
        QTRY_COMPARE(editor->Text(), QStringLiteral("dropped"));
        QCOMPARE(m_dialogs->titles(), (QStringList{"Ticket changed", QString()}));
        TicketEditor reader;
        QString error;
        QVERIFY(reader.LoadFile(path("Mine.K4T"), &error));
        QCOMPARE(reader.Text(), QStringLiteral("mine"));
    }

    void droppedTextStillGoesIntoTheEditor()
    {
        start();
        TicketEditor* editor = focusedEditor();
        // Text alone, with no URLs, is the editor's own business and must not be caught by the
        // handling of files. The data is on the stack and outlives both events.
        QMimeData data;
        data.setText(QStringLiteral("abc"));
        const QPoint at = editor->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor->viewport(), &drop);
        QCOMPARE(editor->Text(), QStringLiteral("abc"));
        QCoreApplication::processEvents();
        QVERIFY(m_dialogs->asked.isEmpty());
    }

    // Names for screen readers.

    void iconFromTheBuildTree()
    {
        // No icon theme knows the program here: its own renderings serve.
        const QIcon icon = QuilletIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
        // A rendering of 256 by 256 is among those built in. The next test uses that size to
        // recognise the built-in icon, since its theme has nothing but a 48 by 48 picture.
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    }

    // The window has the built-in renderings from the start; an icon theme that has the program's
    // icon gives it once the window has first been painted (looking it up costs the first paint
    // a quarter of its time under X).
    void themeIconComesAfterTheFirstPaint()
    {
        QTemporaryDir themes;
        const QString folder = themes.filePath(QStringLiteral("testtheme"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/48x48/apps")));
        // Qt reads a theme's folders and their sizes from index.theme. Without it the picture
        // saved below would not be found.
        WriteFile(folder + QStringLiteral("/index.theme"),
                  "[Icon Theme]\nName=testtheme\nDirectories=48x48/apps\n\n"
                  "[48x48/apps]\nSize=48\nType=Fixed\n");
        QImage red(48, 48, QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        QVERIFY(red.save(folder + QStringLiteral("/48x48/apps/org.quillet.Quillet.png")));
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("testtheme"));
        // The theme and the window icon belong to the whole application, so they would carry over
        // into later tests. A guard is used because a failed QVERIFY or QCOMPARE returns at once,
        // past any clean-up at the end.
        const auto restore = qScopeGuard([&] {
            QIcon::setThemeSearchPaths(searchPaths);
            QIcon::setThemeName(themeName);
            QApplication::setWindowIcon(QIcon());
        });
        const auto centre = [] {
            return QApplication::windowIcon().pixmap(QSize(48, 48)).toImage().pixel(24, 24);
        };
        const QRgb builtIn = BuiltInIcon().pixmap(QSize(48, 48)).toImage().pixel(24, 24);
        // The comparison rests on the two icons differing at the centre. If the built-in one were
        // pure red there, the theme's icon could not be told from it.
        QVERIFY(builtIn != qRgb(255, 0, 0));

        QWidget window;
        window.resize(100, 100);
        SetApplicationIcon(&window);
        QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
        // The test theme is already set, yet the icon is still the built-in one, as the window has
        // not been shown. Only after the paint does the centre turn red, and the last line waits
        // for that.
        QCOMPARE(centre(), builtIn);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(centre(), qRgb(255, 0, 0));
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::newRow("-->") << "PutButton"
                             << "Put ticket into block";
        QTest::newRow("<--") << "EditButton"
                             << "Edit ticket";
        QTest::newRow("#") << "NumberLabel"
                           << "Ticket number";
        QTest::newRow("number box") << "TicketNumber"
                                    << "Ticket number";
        QTest::newRow("editor") << "RichText"
                                << "Ticket editor";
        QTest::newRow("list") << "TicketList"
                              << "Ticket list";
        QTest::newRow("Up load") << "UploadButton"
                                 << "Upload ticket block";
        QTest::newRow("Down load") << "DownloadButton"
                                   << "Download ticket block";
        QTest::newRow("Delete") << "DeleteButton"
                                << "Delete ticket";
        QTest::newRow("Print") << "KeyAssignment0"
                               << "Print key";
        QTest::newRow("Out") << "KeyAssignment3"
                             << "Out key";
    }
    void accessibleNames()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        start();
        QWidget* widget = m_window->findChild<QWidget*>(object);
        QVERIFY(widget);
        QCOMPARE(widget->accessibleName(), name);
        // The name is also asked for through the interface that screen readers use, so a control
        // whose interface gives some other name is caught even when the property is right.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), name);
        // The "#" label needs no more than its name. The other controls must have a description
        // too, and the interface must pass it on unchanged.
        if (object != QLatin1String("NumberLabel")) {
            QVERIFY(!widget->accessibleDescription().isEmpty());
            QCOMPARE(face->text(QAccessible::Description), widget->accessibleDescription());
        }
    }

    void everyControlOfTheWindowHasAName()
    {
        start();
        QCOMPARE(Accessibility::unnamedControls(m_window.get()), QStringList());
    }

    void accessibleDescriptionOutlivesTheToolTip()
    {
        // The Put button's tool tip follows the number box; what a screen reader says stays.
        start();
        auto* put = child<QPushButton>("PutButton");
        // Changing the number changes the button's tool tip. Qt falls back on the tool tip when a
        // widget has no description of its own, so the fixed description has to be set for the
        // spoken text to stay the same.
        child<QLineEdit>("TicketNumber")->setText(QStringLiteral("300"));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(put);
        QCOMPARE(face->text(QAccessible::Description), put->accessibleDescription());
        QVERIFY(face->text(QAccessible::Description).contains(QLatin1String("ticket block")));
    }
};

// Makes a main() with a QApplication, which the widgets need, and runs the private slots as tests.
// The moc file is included after it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestDesktop)
#include "tst_Desktop.moc"

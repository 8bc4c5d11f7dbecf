// Comparing and printing in the window: the File menu's commands, the offer after an upload, the
// comparison window and the print preview, driven by real events and looked at in screenshots.
#include "Accessibility.h"
#include "MainWindowHarness.h"
#include "ProgramRun.h"
#include "PtyPair.h"
#include "ScriptedDialogs.h"
#include "TestSettings.h"
#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "codec/CodeWords.h"
#include "editor/TicketEditor.h"
#include "link/PortMap.h"
#include "shell/CompareCommands.h"
#include "shell/CompareWindow.h"
#include "shell/FileCommands.h"
#include "shell/LinkController.h"
#include "shell/MainWindow.h"
#include "shell/PrintCommands.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {
// Appends one WordHex word for each UTF-16 unit, so "\r\n" gives two words and an empty text gives
// an empty string.
QString words(const QString& text)
{
    QString hex;
    for (QChar c : text)
        hex += WordHex(c.unicode());
    return hex;
}

// "Child ticket", a line end, the price and a cut (control code 1).
QString ticket(int number, const QString& price)
{
    // The first word carries the ticket number: ticket 200 opens with 0x0800 + 200 = 0x08C8. The
    // closing 1000 comes after the cut, so tickets can be joined end to end to fill a block.
    return WordHex(0x0800 + number) + words(QStringLiteral("Child ticket  EUR\r\n")) + words(price) +
           WordHex(0x2001) + QStringLiteral("1000");
}

// Puts 8000 after the last ticket, then the key words in array order, and seals the result. The
// first key is the Print key and the second the Start key; 0 means the key has no ticket, so {0,
// 300, 0, 0} puts ticket 300 on Start.
QString block(const QString& tickets, const KeyTicketArray& keys = {})
{
    QString data = tickets + QStringLiteral("8000");
    for (int key : keys)
        data += WordHex(key);
    return SealBlockImage(data);
}

// Where screenshots go: QUILLET_SCREENSHOTS names a folder to keep them, else a temporary one.
QString screenshotPath(const QString& name)
{
    // Static, so the folder outlives this call and is shared by the tests; it is removed when the
    // program ends. It is used when the variable is unset; a folder named there must already
    // exist, as nothing here creates it.
    static QTemporaryDir temporary;
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOTS", temporary.path());
    return folder + u'/' + name;
}

// The colour of the first character of the text in a pane, -1 when the text is missing.
int colourOf(QTextEdit* pane, const QString& text)
{
    const QTextCursor found = pane->document()->find(text);
    if (found.isNull())
        return -1;
    QTextCursor at(pane->document());
    // charFormat() describes the character before the cursor, hence the + 1: for text found at
    // position 12 the cursor goes to 13 and reads character 12.
    at.setPosition(found.selectionStart() + 1);
    // The mask drops the alpha byte. Without it opaque white, 0xFFFFFFFF, would become -1 as an
    // int and look like missing text. A format with no foreground set reads as black, 0.
    return int(at.charFormat().foreground().color().rgb() & 0xFFFFFF);
}
} // namespace

// The window and the scripted dialogs come from the harness and are made afresh around each test,
// while m_files lasts as long as the test object. Tests queue their files and answers in m_dialogs
// first, then run a command, then look at the window and at what was asked.
class CompareWindowTest : public QObject, MainWindowHarness {
    Q_OBJECT

    QTemporaryDir m_files;

    QString file(const QString& name, const QString& image)
    {
        const QString path = m_files.filePath(name);
        QString error;
        // QVERIFY returns without a value, which a function returning a QString cannot do, so a
        // failed write ends the whole program with the reason.
        if (!WriteBlockFile(path, image, &error))
            qFatal("%s", qPrintable(error));
        return path;
    }
    MainWindow& start(const QString& blockFile)
    {
        // This start() hides the harness's own, so the call has to be qualified.
        return MainWindowHarness::start(blockFile, Shown::Exposed);
    }
    // Runs a File menu command as the menu does.
    void trigger(const char* name)
    {
        QMenu* menu = m_window->findChild<QMenu*>(QStringLiteral("FileMenu"));
        // The menu is not really opened here, so the signal is sent by hand; whatever the program
        // does just before the menu shows, such as enabling commands, has then been done.
        emit menu->aboutToShow();
        QAction* action = m_window->findChild<QAction*>(QLatin1String(name));
        QVERIFY(action);
        // A user cannot pick a disabled command, so the test must not either. A failure here
        // leaves trigger() alone, not the test that called it.
        QVERIFY2(action->isEnabled(), name);
        action->trigger();
    }

private slots:
    void initTestCase() { keepSettings(QStringLiteral("tst_compare")); }
    void init() { startAfresh(); }
    // QTest calls cleanup() after a failed test too, so a check that returns early still gets its
    // window finished.
    void cleanup() { finish(); }

    void compareWithFileFromTheMenu();
    void sameBlocksSaySo();
    void damagedBlockIsNamed();
    void offerAfterUpload();
    // Keep this ahead of the other print tests: slots run in the order declared, and this one
    // needs a process in which nothing has been printed yet.
    void printPreviewOfTheBlock();
    void printPreviewOfTheTicket();
    void printSaysWhenThePreviewIsMissing();
};

// The two blocks differ in every way the list can show here: ticket 200 has another price, 300 and
// 400 are each on one side, and ticket 200 sits on the Print key in one and on the Start key in
// the other.
void CompareWindowTest::compareWithFileFromTheMenu()
{
    const QString mine = file(
        QStringLiteral("Morning.K4B"),
        block(ticket(200, QStringLiteral("6.00")) + ticket(300, QStringLiteral("7.00")), {200, 0, 0, 0}));
    const QString other = file(
        QStringLiteral("Evening.K4B"),
        block(ticket(200, QStringLiteral("6.50")) + ticket(400, QStringLiteral("1.00")), {0, 200, 0, 0}));
    start(mine);
    // Queued before the command runs, because the open dialog is asked for inside trigger().
    m_dialogs->files = {other};
    trigger("CompareWithFile");
    QCOMPARE(m_dialogs->asked.last().kind, QStringLiteral("open"));
    QCOMPARE(m_dialogs->asked.last().file.filterPattern, QStringLiteral("*.K4B"));

    CompareWindow* window = m_window->comparing()->window();
    QVERIFY(window && window->isVisible());
    // The window is modal, yet trigger() has already returned, so the test can drive it directly
    // without a timer.
    QVERIFY(window->isModal());
    QListWidget* list = window->differences();
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    // The open block goes by its name without the extension, the chosen file by its full name.
    // Ticket entries come before key entries, and a key of 0 reads "none".
    QCOMPARE(entries, (QStringList{"Ticket 200: changed", "Ticket 300: only in Morning",
                                   "Ticket 400: only in Evening.K4B", "Print key: 200 / none",
                                   "Start key: none / 200"}));

    // The changed ticket, side by side: the lines both hold level, the differing ones facing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->currentRow(), 0);
    const QStringList a = window->sideA()->toPlainText().split(u'\n');
    const QStringList b = window->sideB()->toPlainText().split(u'\n');
    QCOMPARE(
        a, (QStringList{QStringLiteral("Child\u00F7ticket\u00F7\u00F7EUR\u00AC"), "6.00", "C001 FULL CUT"}));
    QCOMPARE(
        b, (QStringList{QStringLiteral("Child\u00F7ticket\u00F7\u00F7EUR\u00AC"), "6.50", "C001 FULL CUT"}));
    // In the editor's colours.
    QCOMPARE(colourOf(window->sideA(), QStringLiteral("C001")), 0xFF0000);
    // The searched text starts with the space, so this also checks that the second colour begins
    // right after the code.
    QCOMPARE(colourOf(window->sideA(), QStringLiteral(" FULL CUT")), 0x00A000);
    QCOMPARE(colourOf(window->sideB(), QStringLiteral("6.50")), 0x000000);
    QVERIFY(window->sideA()->isReadOnly() && window->sideB()->isReadOnly());
    // Typing changes nothing.
    QTest::keyClicks(window->sideA(), QStringLiteral("xyz"));
    QCOMPARE(window->sideA()->toPlainText().split(u'\n'), a);
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("compare-changed.png"))));
    QCOMPARE(Accessibility::unnamedControls(window), QStringList());

    // A ticket of one side only: the other side says so.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(window->sideB()->toPlainText(), QStringLiteral("No ticket 300"));
    QVERIFY(window->sideA()->toPlainText().contains(QLatin1String("7.00")));

    // Esc closes it.
    QPointer<CompareWindow> gone = window;
    QTest::keyClick(list, Qt::Key_Escape);
    // Closing may hide the window or destroy it. The QPointer turns null on destruction, so both
    // count as closed and a dead window is not touched.
    QTRY_VERIFY(gone.isNull() || !gone->isVisible());
    QCOMPARE(m_window->blockImage(), ReadBlockFile(mine).image); // nothing changed the block
}

// Builds a second block with the same tickets and keys but other data behind them; the list must
// stay empty while the verdict still explains the difference.
void CompareWindowTest::sameBlocksSaySo()
{
    const QString image = block(ticket(200, QStringLiteral("6.00")) + ticket(300, QStringLiteral("7.00")));
    // The data area starts after the image's first character; the check word at the end is left
    // out, since sealing adds a new one.
    QString fill = image.mid(1, BlockWire::DataAreaLength);
    // The two tickets, the end word and the keys take up fewer than 300 digits, so digit 7000 lies
    // far behind them and no ticket changes.
    fill.replace(7000, 4, QStringLiteral("1234"));
    start(file(QStringLiteral("a.K4B"), image));
    m_dialogs->files = {file(QStringLiteral("b.K4B"), SealBlockImage(fill))};
    trigger("CompareWithFile");
    CompareWindow* window = m_window->comparing()->window();
    QVERIFY(window);
    QCOMPARE(window->differences()->count(), 0);
    QVERIFY(
        window->findChild<QLabel*>(QStringLiteral("Verdict"))->text().contains(QLatin1String("free area")));
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("compare-same.png"))));
    window->close();
}

// A block whose check word does not match holds the same tickets, yet its difference is no
// matter of order or free area: the verdict names the damaged block.
void CompareWindowTest::damagedBlockIsNamed()
{
    const QString image = block(ticket(200, QStringLiteral("6.00")));
    QString damaged = image;
    // The last four digits of an image are its check word; the data before them stays as it was.
    damaged.replace(BlockWire::ImageLength - 4, 4, QStringLiteral("1234"));
    start(file(QStringLiteral("a.K4B"), image));
    m_dialogs->files = {file(QStringLiteral("b.K4B"), damaged)};
    trigger("CompareWithFile");
    CompareWindow* window = m_window->comparing()->window();
    QVERIFY(window);
    QCOMPARE(window->differences()->count(), 0);
    const QString verdict = window->findChild<QLabel*>(QStringLiteral("Verdict"))->text();
    QVERIFY2(!verdict.contains(QLatin1String("free area")), qPrintable(verdict));
    // Both images hold the same data, so the word computed from the good one is also the one the
    // message must give for the damaged one.
    QVERIFY2(verdict.contains(QStringLiteral("b.K4B is damaged: its check word does not match its data (the "
                                             "block says 1234, its data gives %1)")
                                  .arg(CheckBlockImage(image).computed)),
             qPrintable(verdict));
    window->close();
}

void CompareWindowTest::offerAfterUpload()
{
    const QString meant = file(QStringLiteral("Meant.K4B"), block(ticket(200, QStringLiteral("6.00"))));
    const QString printer = block(ticket(200, QStringLiteral("5.00")));
    PtyPair pty;
    QVERIFY(pty.ok());
    // Port 1 must lead to the pty before the upload uses it; the test then plays the printer from
    // the other end.
    SetDeviceForPort(1, pty.slavePath());
    start(meant);
    // The file the block came from is what the offer will compare with. Once the upload has
    // replaced the block, this is empty.
    QVERIFY(m_window->comparing()->sourceFile().endsWith(QLatin1String("Meant.K4B")));

    // Answers are used in the order asked, so the two cannot be swapped.
    m_dialogs->answers = {QMessageBox::Ok, QMessageBox::Yes}; // "Items ... will be lost", then the offer
    m_window->link()->Upload();
    QVERIFY(m_window->link()->isUploading());
    QVERIFY(pty.write(printer.toLatin1()));
    QTRY_VERIFY(m_window->link()->state() != LinkController::State::UploadWaiting);
    // The pause keeps the line end out of the batch that carries the block; sent at once, the two
    // could arrive as one.
    QTest::qWait(200);
    QVERIFY(pty.write("\r\n")); // the batch after the whole block completes it
    // The offer and its window come from the event loop once the data is in, so the test has to
    // wait for them.
    QTRY_VERIFY(m_window->comparing()->window() != nullptr);
    QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Compare Ticket Block"));
    QVERIFY(m_dialogs->asked.last().text.contains(QLatin1String("\"Meant.K4B\"")));
    CompareWindow* window = m_window->comparing()->window();
    QCOMPARE(window->differences()->item(0)->text(), QStringLiteral("Ticket 200: changed"));
    QVERIFY(window->sideA()->toPlainText().contains(QLatin1String("5.00"))); // the printer's
    QVERIFY(window->sideB()->toPlainText().contains(QLatin1String("6.00"))); // the file's
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("compare-after-upload.png"))));
    window->close();

    // The block is the printer's now: a second upload has no file to offer.
    QVERIFY(m_window->comparing()->sourceFile().isEmpty());
}

namespace {
bool printModuleLoaded()
{
    // The system lists here the files mapped into this process, a loaded library among them. The
    // slash in the searched text makes the whole file name match. If the list cannot be opened,
    // the module counts as not loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/quillet-print.so");
}
} // namespace

void CompareWindowTest::printPreviewOfTheBlock()
{
    start(file(
        QStringLiteral("Sample.K4B"),
        block(ticket(200, QStringLiteral("6.00")) + ticket(300, QStringLiteral("7.00")), {0, 300, 0, 0})));
    // trigger() does not return until the preview is closed, so the handlers may hold these locals
    // by reference and their values can be checked right after it.
    int pages = 0;
    bool shot = false;
    connect(m_window->printing(), &PrintCommands::previewOpened, this, [&](QDialog* preview) {
        QVERIFY(qobject_cast<QPrintPreviewDialog*>(preview));
        // The timer fires inside the preview's own event loop, after it has had time to draw.
        // Closing the preview from here is what lets trigger() return.
        QTimer::singleShot(300, preview, [&, preview] {
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            // -1 marks a preview without its widget, apart from the 0 left when no preview opened.
            pages = widget ? widget->pageCount() : -1;
            shot = preview->grab().save(screenshotPath(QStringLiteral("print-block.png")));
            QTest::keyClick(preview, Qt::Key_Escape);
        });
    });
    // The print preview and the print library come in with the first print, not with the window.
    QVERIFY(!printModuleLoaded());
    trigger("PrintTicketBlock");
    QVERIFY(printModuleLoaded());
    QCOMPARE(pages, 1);
    QVERIFY(shot);
    const QString html = m_window->printing()->blockReportHtml(QStringLiteral("monospace"));
    QVERIFY(html.contains(QStringLiteral("<h1>Ticket block Sample</h1>")));
    QVERIFY(html.indexOf(QLatin1String("Ticket 200 \u2014 no key")) <
            html.indexOf(QStringLiteral("Ticket 300 \u2014 Start key")));
}

void CompareWindowTest::printPreviewOfTheTicket()
{
    start(QString());
    QTest::keyClicks(m_window->editor(), QStringLiteral("Adult 9.50"));
    int pages = 0;
    connect(m_window->printing(), &PrintCommands::previewOpened, this, [&](QDialog* preview) {
        QVERIFY(qobject_cast<QPrintPreviewDialog*>(preview));
        QTimer::singleShot(300, preview, [&, preview] {
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            // As above, -1 means the widget was not found.
            pages = widget ? widget->pageCount() : -1;
            preview->grab().save(screenshotPath(QStringLiteral("print-ticket.png")));
            preview->reject();
        });
    });
    // With an empty block, only the ticket can be printed.
    QMenu* menu = m_window->findChild<QMenu*>(QStringLiteral("FileMenu"));
    emit menu->aboutToShow();
    QVERIFY(!m_window->findChild<QAction*>(QStringLiteral("PrintTicketBlock"))->isEnabled());
    trigger("PrintTicket");
    QCOMPARE(pages, 1);
    const QString html = m_window->printing()->ticketReportHtml(QStringLiteral("monospace"));
    QVERIFY2(html.contains(QStringLiteral("Adult\u00F79.50</span>")) &&
                 html.contains(QStringLiteral("12 words")),
             qPrintable(html));
}

void CompareWindowTest::printSaysWhenThePreviewIsMissing()
{
    // Runs in two halves. With the module in place, the program copies itself elsewhere and runs
    // this one test there; in the copy the module is missing, so it skips this branch and does the
    // real check below.
    if (QFileInfo(PrintCommands::previewModulePath()).isFile()) {
        // Run again from a copy of this program in a folder the module is not beside.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("bin/") +
                                          QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        ProgramRunOptions options;
        // Merged, so that the error output of a failed run also appears in the message.
        options.mergeChannels = true;
        const ProgramRun run =
            RunProgram(copy, {QStringLiteral("printSaysWhenThePreviewIsMissing")}, options);
        QVERIFY2(run.status == 0, run.out.constData());
        // A zero status alone would not show that the test ran, so its PASS line is looked for as
        // well.
        QVERIFY2(run.out.contains("PASS   : CompareWindowTest::printSaysWhenThePreviewIsMissing()"),
                 run.out.constData());
        return;
    }
    start(QString());
    QTest::keyClicks(m_window->editor(), QStringLiteral("Adult 9.50"));
    bool previewed = false;
    connect(m_window->printing(), &PrintCommands::previewOpened, this, [&](QDialog* preview) {
        previewed = true;
        // Closes a preview that should not have opened, so the test fails instead of hanging.
        preview->reject();
    });
    m_dialogs->answers = {QMessageBox::Ok};
    trigger("PrintTicket");
    QVERIFY(!previewed);
    // The error is the one dialog of the whole run: starting and typing asked nothing.
    QCOMPARE(m_dialogs->asked.size(), 1);
    QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Error"));
    QCOMPARE(m_dialogs->asked.last().text,
             QStringLiteral("Printing is not available: the print preview %1 is missing; reinstall Quillet.")
                 .arg(PrintCommands::previewModulePath()));
}

// The generated main() takes test names as arguments, which is how the copied program runs a
// single test.
QTEST_MAIN(CompareWindowTest)
#include "tst_Compare.moc"

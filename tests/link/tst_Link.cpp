// The link as the main window uses it: commands, their state, the message texts, Esc, the
// Serial Port Configuration answers and the terminal window, against real pseudo-terminals.
#include "Accessibility.h"
#include "FakeLinkHost.h"
#include "LineSettings.h"
#include "LinkTestSupport.h"
#include "PtyPair.h"
#include "link/DownloadEngine.h"
#include "link/PortMap.h"
#include "shell/LinkBinding.h"
#include "shell/LinkController.h"
#include "terminal/Terminal.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <ScriptedDialogs.h>

namespace {
// The whole text of the question Download puts before it opens the port, line break included.
// Tests compare it with equality, so a changed word or break shows at once.
const QString CaptureText =
    QStringLiteral("Start TICKET BUFFER CAPTURING in K4750 (parameter 78),\nthen click OK button.");
// The label's text from the moment Upload has opened the port until the first character of a block
// arrives. Noise on the line must leave it standing.
const QString UploadPrompt = QStringLiteral("Start TICKET BUFFER TRANSMISSION in K4750 now! (parameter 77)");

// A controller on a fake main window whose COM1 is a fresh pseudo-terminal.
struct Fixture {
    // Members are built from top to bottom and destroyed in reverse, and the order matters: the
    // controller holds a reference to the host, the binding refers to both, and the
    // pseudo-terminal has to outlive the controller that may still have its other end open.
    PtyPair pty;
    ScriptedDialogs dialogs;
    FakeLinkHost host;
    LinkController controller{host};
    LinkBinding binding{controller, host, host.controls()};

    // The tests that have to step in while characters are still going out pass "115200,n,8,1"
    // instead of the default, to have time for it.
    Fixture(const QString& settings = FastSettings)
    {
        // The mapping has to be in place before a test starts a transfer, since Download and
        // Upload look for COM1's device when they open the port.
        SetDeviceForPort(1, pty.slavePath());
        controller.setPortSettings(settings);
    }
    // The mapping of COM1 lives outside the fixture. Left alone, it would send the next test to a
    // pseudo-terminal that is gone; an empty string brings back the default device, /dev/ttyS0.
    ~Fixture() { SetDeviceForPort(1, QString()); }
    // Tells whether the window offers its commands as it does with no transfer running. The test
    // sets host.tickets first, since the expected state depends on it.
    bool idleCommands() const
    {
        // The two sending commands are compared with the ticket count in both directions: with 0
        // tickets they must be disabled, with 1 or more enabled. A command left enabled over an
        // empty list fails as surely as one left disabled.
        return !host.abort->isVisible() && host.retrieve->isEnabled() && host.uploadButton->isEnabled() &&
               host.serial->isEnabled() && host.transmit->isEnabled() == (host.tickets > 0) &&
               host.downloadButton->isEnabled() == (host.tickets > 0);
    }
    // Sends Esc straight to a widget, so no window needs the keyboard focus. sendEvent delivers at
    // once: when this returns, whatever the key set off directly has happened and can be checked
    // on the next line.
    void pressEscIn(QWidget* receiver)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        QApplication::sendEvent(receiver, &press);
        // A real key stroke ends with a release, so the receiver gets one too, and a handler that
        // listened to both would be seen acting twice.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        QApplication::sendEvent(receiver, &release);
    }
};
} // namespace

// Qt Test runs the private slots one after another, except that initTestCase runs once before them
// and a slot ending in _data supplies the rows for its namesake. Most tests build a Fixture; those
// that need the default settings or a device of their own put host, controller and binding
// together by hand and must reset the port mappings themselves, because these outlast a test.
class TestLink : public QObject {
    Q_OBJECT
    QTemporaryDir m_settingsDir;

private slots:
    // Has to run before the first port mapping is stored. The folder is a member, so it stays
    // until the last test is done and is removed with the test object.
    void initTestCase() { useTemporarySettings(m_settingsDir); }

    void startsIdleWithBlinkTimerRunning();
    void blinkTimerBlinksANonEmptyMessage();
    void downloadSendsTheSnapshotWithProgress();
    void cancelAtConfirmationDoesNothing();
    void downloadToBusyPortKeepsAbortUntilAbort();
    void escAbortsHalfway();
    void escInAnotherWindowDoesNotAbort();
    void escEndsTheWaitForAServer();
    void socketPortSaysItsSettingsAreTheServersOnce();
    void lostPortEndsTheDownload();

    void uploadIgnoresNoiseAndRebuildsTheList();
    void uploadOffersToSaveBeforeOpening_data();
    void uploadOffersToSaveBeforeOpening();
    void abortWhileWaitingKeepsTheBlock();
    void abortWhileReceivingLeavesThePartialText();
    void menuDuringUploadKeepsDownloadDisabled();

    void serialPortConfiguration_data();
    void serialPortConfiguration();

    void deviceNamesWithColons();
    void portChooserOffersEveryPort();
    void choiceBoxFillsTheAnswerAndTakesTyping();
    void choiceBoxTakesTheFirstReturn();
    void choiceBoxAnswerIsNamedByItsQuestion();
    void cannotOpenAdvisesWhatTheWindowOffers();
    void errorBoxesStayOnTheScreen();

    void terminalTakesTheLineFromAnUpload();
    void terminalCutsADownloadShort();
};

// The blink timer runs from the start, with nothing to show yet, so a message set later needs no
// one to start it.
void TestLink::startsIdleWithBlinkTimerRunning()
{
    Fixture f;
    QVERIFY(f.controller.blinkTimer().isActive());
    QCOMPARE(f.controller.blinkTimer().interval(), 1500);
    QCOMPARE(f.controller.portNumber(), 1);
    QVERIFY(!f.controller.isTransferring());
}

// The timer is driven tick by tick: what each tick does, and how long the next one waits.
void TestLink::blinkTimerBlinksANonEmptyMessage()
{
    Fixture f;
    QTimer& timer = f.controller.blinkTimer();
    // QTimer's timeout is a private signal that other code cannot emit, so it is invoked by name.
    // The connected slots run within the call, which lets the test look at the label right after a
    // tick instead of waiting for real time.
    const auto tick = [&timer] { QVERIFY(QMetaObject::invokeMethod(&timer, "timeout")); };
    // The ticket list is empty, so Upload asks nothing and no answer has to be queued.
    f.controller.Upload(); // the prompt waits for the printer, blinking
    QCOMPARE(f.host.message->text(), UploadPrompt);
    // A new prompt starts hidden and is revealed by the first tick, not by Upload itself.
    QVERIFY(f.host.message->isHidden());
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 1500); // shown after 1.5 s
    tick();
    QVERIFY(!f.host.message->isHidden());
    // The interval set by a tick is how long the state just entered will last: 1500 ms visible,
    // then 500 ms hidden, a cycle of two seconds.
    QCOMPARE(timer.interval(), 1500);
    tick();
    QVERIFY(f.host.message->isHidden()); // hidden for 0.5 s
    QCOMPARE(timer.interval(), 500);
    tick();
    QVERIFY(!f.host.message->isHidden());
    // Abort comes while the label is visible, the harder case: the text is emptied at once, but it
    // takes the next tick to hide the label. The two ticks after that show that the cycle does not
    // bring an empty label back.
    f.controller.Abort();
    QCOMPARE(f.host.message->text(), QString());
    tick();
    QVERIFY(f.host.message->isHidden()); // an empty message stays hidden
    tick();
    QVERIFY(f.host.message->isHidden());
    tick();
    QVERIFY(f.host.message->isHidden());
}

// Follows one download from the question to the idle window: the question's wording, the state
// while sending, the label at each percent, the bytes on the line and the commands afterwards.
void TestLink::downloadSendsTheSnapshotWithProgress()
{
    Fixture f;
    const QString image = sampleImage();
    f.host.image = image;
    f.host.tickets = 1;
    // Answers are queued before the call, because the question is put and answered inside
    // Download. The sending itself goes on in the event loop after Download has returned.
    f.dialogs.answers << QMessageBox::Ok;
    f.controller.Download();
    QCOMPARE(f.dialogs.asked.size(), 1);
    const ScriptedDialogs::Asked& asked = f.dialogs.asked.first();
    QCOMPARE(asked.title, QString());
    QCOMPARE(asked.text, CaptureText);
    QCOMPARE(asked.icon, QMessageBox::Warning);
    QCOMPARE(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(f.host.abort->isVisible());
    QVERIFY(f.controller.isPortOpen());

    // The engine is a QObject child of the controller and is looked up that way, which gives the
    // test its progress signal without an accessor.
    auto* engine = f.controller.findChild<DownloadEngine*>();
    QVERIFY(engine);
    QStringList shown;
    // Slots run in the order they were connected. The controller's own was there first, so the
    // label read here already shows the new percentage; read earlier, the list would lag by one
    // step and its first entry would not be 1%.
    connect(engine, &DownloadEngine::progress, this, [&] { shown << f.host.message->text(); });
    f.host.image = QStringLiteral(":changed"); // an edit during the download is not sent
    // The condition is tried again and again, and the comma makes each try empty the
    // pseudo-terminal first. Its buffer is limited, so with nobody reading the download would
    // stall. The extra parentheses keep the macro from taking the comma as a separator between its
    // arguments.
    QTRY_VERIFY_WITH_TIMEOUT((f.pty.read(), !f.controller.isTransferring()), 10000);
    // Picks up what arrived between the last try and the end of the transfer.
    f.pty.read();
    // The block as it was when Download was called, followed by the trailer: 8007 + 362 = 8369
    // characters, with nothing before, between or after.
    QCOMPARE(f.pty.received(), image.toLatin1() + trailer());
    // One signal for each percent from 1 to 100. The block is long enough, at about 84 characters
    // a percent, for no step to be skipped.
    QCOMPARE(shown.size(), 100);
    for (int p = 1; p <= 100; ++p)
        QCOMPARE(shown[p - 1], QStringLiteral("Transmitting ticket block to K4750 ... %1%").arg(p));
    QCOMPARE(f.host.message->text(), QString());
    QVERIFY(!f.controller.isPortOpen());
    // With one ticket in the list this also demands that both sending commands are enabled again.
    QVERIFY(f.idleCommands());
}

// Cancel has to leave everything as it was: no Abort command, no open port and nothing on the
// line.
void TestLink::cancelAtConfirmationDoesNothing()
{
    Fixture f;
    f.host.image = sampleImage();
    f.dialogs.answers << QMessageBox::Cancel;
    f.controller.Download();
    QVERIFY(!f.host.abort->isVisible());
    QVERIFY(!f.controller.isPortOpen());
    // Lets the event loop run for a moment, so that a transfer started by mistake would have had
    // time to write something.
    QTest::qWait(50);
    QCOMPARE(f.pty.read(), QByteArray());
}

// A port that cannot be opened leaves the window in its busy state: the error is shown, Abort
// stays offered, and the other commands come back when the user chooses it.
void TestLink::downloadToBusyPortKeepsAbortUntilAbort()
{
    Fixture f;
    QSerialPort other;
    other.setPortName(f.pty.slavePath());
    // QSerialPort opens a port for exclusive use, so as long as this one is open the controller's
    // attempt on the same device fails as it would with another program.
    QVERIFY(other.open(QIODevice::ReadWrite));
    // The ticket count stays 0 here. Download called directly goes ahead with the block image all
    // the same; the count governs whether the commands are enabled.
    f.host.image = sampleImage();
    // One answer for the capture question and one for the error box that follows it.
    f.dialogs.answers << QMessageBox::Ok << QMessageBox::Ok;
    f.controller.Download();
    QCOMPARE(f.dialogs.asked.size(), 2);
    const ScriptedDialogs::Asked& error = f.dialogs.asked[1];
    QCOMPARE(error.title, QString());
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The text has to give both the COM name the user chose and the device behind it, since either
    // alone may not tell which port is meant.
    QVERIFY2(error.text.contains(QStringLiteral("COM1 (%1)").arg(f.pty.slavePath())) &&
                 error.text.contains(QStringLiteral("in use by another program")),
             qPrintable(error.text));
    QVERIFY(f.host.abort->isVisible());
    // Goes through the menu action instead of calling Abort, so the binding between command and
    // controller is tested as well.
    f.host.abort->trigger();
    QVERIFY(f.idleCommands());
}

void TestLink::escAbortsHalfway()
{
    Fixture f(QStringLiteral("115200,n,8,1"));
    f.host.image = sampleImage();
    f.dialogs.answers << QMessageBox::Ok;
    f.controller.Download();
    // Reads the percentage from the last word of the label: "... 40%" gives "40%", then 40. An
    // empty label gives 0, so the wait below simply goes on until the first progress.
    const auto percent = [&] {
        QString last = f.host.message->text().section(QLatin1Char(' '), -1);
        return last.remove(QLatin1Char('%')).toInt();
    };
    // At 40 percent some 5000 characters are still to go, which leaves room to tell a stopped
    // transfer from one that merely finished.
    QTRY_VERIFY_WITH_TIMEOUT((f.pty.read(), percent() >= 40), 5000);
    f.pressEscIn(f.host.editor);
    QVERIFY(!f.controller.isTransferring());
    QVERIFY(!f.controller.isPortOpen());
    // Characters already under way are read before the size is taken. Otherwise they would turn up
    // during the wait below and look as if they had been sent after the abort.
    const qsizetype atAbort = (f.pty.read(), f.pty.received().size());
    // At 115200 baud with ten bits to a character the line carries 11520 characters a second, so a
    // transfer still running could add about 3400 in this time.
    QTest::qWait(300);
    f.pty.read();
    QCOMPARE(f.pty.received().size(), atAbort);
    QVERIFY(atAbort < 8007);
    QCOMPARE(f.host.message->text(), QString());
    QVERIFY(f.idleCommands());
}

// A printer behind a server that accepts and never answers: the window says it is connecting,
// offers Abort meanwhile, and Esc ends the wait with no error box.
void TestLink::escEndsTheWaitForAServer()
{
    Fixture f;
    QTcpServer silent; // listens, never accepts: the kernel completes the connection
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // RFC 2217 sets up the line by negotiation over Telnet, so a server that says nothing leaves
    // the opening unfinished. The port number is the one the system picked for listen.
    const QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(silent.serverPort());
    // Replaces the pseudo-terminal the fixture mapped to COM1; the fixture's destructor clears
    // this mapping just the same.
    SetDeviceForPort(1, address);
    f.host.image = sampleImage();
    f.dialogs.answers << QMessageBox::Ok;
    QString shown;
    bool abortOffered = false;
    // Download does not return while it waits, so the test has to act from a timer that is already
    // running when the call is made. The timer fires because the wait keeps the event loop going.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!f.host.message->text().startsWith(QLatin1String("Connecting to ")))
            return;
        // Text and Abort state are noted before Esc is sent, because the abort clears both.
        shown = f.host.message->text();
        abortOffered = f.host.abort->isVisible();
        // Stopped before the key goes out, so that Esc is sent once even if handling it lets the
        // event loop run again.
        watch.stop();
        f.pressEscIn(f.host.editor);
    });
    watch.start(10);
    f.controller.Download(); // returns once the wait has ended
    // For the case that the message never came up: the timer would otherwise still be firing
    // during the checks. The empty text then fails the next comparison.
    watch.stop();
    QCOMPARE(shown, QStringLiteral("Connecting to 127.0.0.1:%1...").arg(silent.serverPort()));
    QVERIFY(abortOffered);
    QCOMPARE(f.dialogs.asked.size(), 1); // the capture question, no error
    QVERIFY(!f.controller.isTransferring());
    QVERIFY(!f.controller.isPortOpen());
    QVERIFY(f.idleCommands());
}

// A raw TCP port carries bytes as they are: the line runs at the device server's settings, which
// the window says once a run, after the first download through that port, as the command line does.
void TestLink::socketPortSaysItsSettingsAreTheServersOnce()
{
    Fixture f;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    // The server lives in the test's own thread, so it takes in characters whenever the event loop
    // runs, including during the waits below.
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* client = server.nextPendingConnection();
        connect(client, &QTcpSocket::readyRead, this, [&received, client] { received += client->readAll(); });
    });
    SetDeviceForPort(1, QStringLiteral("socket://127.0.0.1:%1").arg(server.serverPort()));
    const QString image = sampleImage();
    f.host.image = image;
    for (int run = 0; run < 2; ++run) {
        received.clear();
        // The first run uses both answers, for the question and the notice. The second needs one;
        // were the notice to come again, the other would answer it and the count of 3 below would
        // be exceeded.
        f.dialogs.answers << QMessageBox::Ok << QMessageBox::Ok;
        f.controller.Download();
        QTRY_VERIFY_WITH_TIMEOUT(!f.controller.isTransferring(), 20000);
        // The transfer may be over for the controller while characters are still on their way
        // through the socket, so their arrival is waited for separately.
        QTRY_COMPARE_WITH_TIMEOUT(received, image.toLatin1() + trailer(), 10000);
    }
    // The capture question twice, the notice once, between them.
    QCOMPARE(f.dialogs.asked.size(), 3);
    // The notice stands at index 1: after the first download's question at 0 and before the second
    // one's at 2. It is information, not an error, since the block has been sent.
    const ScriptedDialogs::Asked& told = f.dialogs.asked[1];
    QCOMPARE(told.icon, QMessageBox::Information);
    QVERIFY2(told.text.contains(QLatin1String("the line settings are the device server's own")),
             qPrintable(told.text));
    QCOMPARE(f.dialogs.asked[2].text, CaptureText);
}

void TestLink::escInAnotherWindowDoesNotAbort()
{
    Fixture f;
    f.host.image = sampleImage();
    f.dialogs.answers << QMessageBox::Ok;
    // An upload is used because it waits for as long as the line is silent. It cannot end by
    // itself between the key strokes, so a change of state can come from Esc alone.
    f.controller.Upload();
    QVERIFY(f.controller.isTransferring());
    // Without a parent it is a window of its own, so the key reaches the application but not the
    // main window.
    QWidget picker; // another top-level window
    f.pressEscIn(&picker);
    QVERIFY(f.controller.isTransferring());
    f.pressEscIn(&f.host.mainWindow);
    QVERIFY(!f.controller.isTransferring());
    QVERIFY(f.idleCommands());
    // With nothing running Esc still restores the commands from the list.
    f.host.tickets = 3;
    f.host.message->setText(QStringLiteral("left over"));
    // The list went from 0 to 3 tickets with nobody refreshing the commands, so they are still
    // disabled here. Esc has to clear the label and enable them from the new count.
    f.pressEscIn(f.host.editor);
    QCOMPARE(f.host.message->text(), QString());
    QVERIFY(f.idleCommands());
}

void TestLink::lostPortEndsTheDownload()
{
    Fixture f(QStringLiteral("115200,n,8,1"));
    f.host.image = sampleImage();
    f.dialogs.answers << QMessageBox::Ok << QMessageBox::Ok;
    f.controller.Download();
    // Waits for the first progress text, so that the line is lost in the middle of a transfer and
    // not while it is being opened.
    QTRY_VERIFY_WITH_TIMEOUT((f.pty.read(), !f.host.message->text().isEmpty()), 5000);
    // Closing the master end hangs up the slave end, much as pulling out a USB adapter does:
    // further reads and writes on it fail.
    f.pty.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.asked.size(), 2, 5000);
    const ScriptedDialogs::Asked& lost = f.dialogs.asked[1];
    // The title tells this box from the one for a port that Download could not open, which has
    // none.
    QCOMPARE(lost.title, QStringLiteral("Error"));
    QCOMPARE(lost.icon, QMessageBox::Critical);
    QVERIFY2(lost.text.contains(f.pty.slavePath()) && lost.text.contains(QStringLiteral("lost")),
             qPrintable(lost.text));
    QVERIFY(!f.controller.isTransferring());
    QVERIFY(f.idleCommands());
}

// Takes one upload through its stages: the warning about the old tickets, the blinking prompt with
// noise on the line, the reception in two parts, and the new block and list at the end.
void TestLink::uploadIgnoresNoiseAndRebuildsTheList()
{
    Fixture f;
    f.host.image = QStringLiteral(":old block");
    f.host.tickets = 2;
    // The list holds two tickets, so Upload warns before it replaces them; this answer lets it go
    // on.
    f.dialogs.answers << QMessageBox::Ok;
    f.controller.Upload();
    QCOMPARE(f.dialogs.asked.size(), 1);
    QCOMPARE(f.dialogs.asked[0].title, QStringLiteral("Warning"));
    QCOMPARE(f.dialogs.asked[0].text, QStringLiteral("Items in ticket block will be lost."));
    QCOMPARE(f.dialogs.asked[0].icon, QMessageBox::Critical);
    QCOMPARE(f.dialogs.asked[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(f.host.message->text(), UploadPrompt);
    QVERIFY(f.host.abort->isVisible());
    for (QAction* a : {f.host.retrieve, f.host.transmit, f.host.serial})
        QVERIFY(!a->isEnabled());
    QVERIFY(!f.host.uploadButton->isEnabled() && !f.host.downloadButton->isEnabled());

    QVERIFY(f.pty.write("\r\nline noise"));
    // Long enough for the noise to be read and judged; without the pause the checks would hold
    // simply because nothing had arrived.
    QTest::qWait(100);
    QCOMPARE(f.host.image, QStringLiteral(":old block")); // noise is never added to the block
    QVERIFY(f.controller.blinkTimer().isActive());
    QCOMPARE(f.host.message->text(), UploadPrompt);

    const QString image = sampleImage();
    // Three stray characters directly before the block. They have to be dropped while the block's
    // own first character is kept, as the comparison with the whole image at the end shows.
    // Sending 3000 characters stops the test in the middle of the reception.
    QVERIFY(f.pty.write("xyz" + image.left(3000).toLatin1()));
    QTRY_VERIFY(f.host.message->text().startsWith(QStringLiteral("Receiving ticket buffer from K4750 ... ")));
    // The old list and the editor are cleared when the block begins, not when Upload is chosen, so
    // an upload that receives nothing costs the user nothing.
    QVERIFY(f.host.calls.contains(QStringLiteral("clearTicketList")));
    QVERIFY(f.host.calls.contains(QStringLiteral("clearEditor")));
    QVERIFY(!f.host.editButton->isEnabled());
    // The progress text has to stay readable, so the blinking stops and the label is left visible,
    // whichever half of the cycle it was in.
    QVERIFY(!f.controller.blinkTimer().isActive());
    QVERIFY(!f.host.message->isHidden());

    // Forgets the calls made at the start of the reception, so that the comparison below holds
    // just those that finish it.
    f.host.calls.clear();
    // The other 5007 characters and the trailer. The trailer must not end up in the block, which
    // is stored with 8007 characters.
    QVERIFY(f.pty.write(image.mid(3000).toLatin1() + trailer()));
    QTRY_VERIFY(!f.controller.isTransferring());
    QCOMPARE(f.host.image, image);
    // The order matters: the list is filled from the stored image, so the image has to be set
    // first, and the old entries have to go before new ones are added.
    QCOMPARE(f.host.calls,
             (QStringList{QStringLiteral("setBlockImage(8007)"), QStringLiteral("clearTicketList"),
                          QStringLiteral("fillTicketListFromImage")}));
    QVERIFY(!f.controller.isPortOpen());
    QCOMPARE(f.host.message->text(), QString());
    QVERIFY(f.idleCommands());
    QVERIFY(f.host.downloadButton->isEnabled()); // the new list has tickets
}

// The two answers the host can give when Upload offers to save a changed ticket: go on, or stay.
void TestLink::uploadOffersToSaveBeforeOpening_data()
{
    QTest::addColumn<bool>("saveAnswer");
    QTest::newRow("saved or not changed") << true;
    QTest::newRow("cancelled") << false;
}

void TestLink::uploadOffersToSaveBeforeOpening()
{
    QFETCH(bool, saveAnswer);
    Fixture f;
    f.host.saveAnswer = saveAnswer;
    f.controller.Upload(); // empty list: no warning
    QVERIFY(f.dialogs.asked.isEmpty());
    // The offer is the one thing asked of the host at this point, whichever way it is answered.
    // Nothing is cleared yet.
    QCOMPARE(f.host.calls, QStringList{QStringLiteral("offerToSaveChangedTicket")});
    // A cancelled offer must end the command before the port is opened and before Abort appears.
    QCOMPARE(f.controller.isPortOpen(), saveAnswer);
    QCOMPARE(f.host.abort->isVisible(), saveAnswer);
}

void TestLink::abortWhileWaitingKeepsTheBlock()
{
    Fixture f;
    f.host.image = QStringLiteral(":kept");
    f.controller.Upload();
    f.host.abort->trigger();
    // The old block is given up when a new one begins to arrive, and none has.
    QCOMPARE(f.host.image, QStringLiteral(":kept"));
    QVERIFY(!f.host.calls.contains(QStringLiteral("clearTicketList")));
    QVERIFY(f.controller.blinkTimer().isActive()); // keeps the emptied label hidden
    QVERIFY(f.idleCommands());
    // Nothing arriving afterwards reaches the block.
    f.pty.write(":1234");
    QTest::qWait(50);
    QCOMPARE(f.host.image, QStringLiteral(":kept"));
}

void TestLink::abortWhileReceivingLeavesThePartialText()
{
    Fixture f;
    f.host.image = QStringLiteral(":old");
    f.controller.Upload();
    QVERIFY(f.pty.write("junk:0123456789"));
    QTRY_VERIFY(f.host.calls.contains(QStringLiteral("clearEditor")));
    // Eleven characters of more than 8000 are about 0.1 percent, shown as 0%. Waiting for this
    // text makes sure that the reception has begun before it is aborted.
    QTRY_COMPARE(f.host.message->text(), QStringLiteral("Receiving ticket buffer from K4750 ... 0%"));
    f.controller.Abort();
    // What had arrived stays in the block, without the junk in front of it, and the old text is
    // gone. The list is not rebuilt, because the block is incomplete.
    QCOMPARE(f.host.image, QStringLiteral(":0123456789"));
    QVERIFY(!f.host.calls.contains(QStringLiteral("fillTicketListFromImage")));
    QVERIFY(f.idleCommands());
}

// Opening the K4750 menu refreshes its commands from the ticket list. During a transfer that
// refresh must not enable sending, though the list still has tickets.
void TestLink::menuDuringUploadKeepsDownloadDisabled()
{
    Fixture f;
    f.host.tickets = 2;
    f.dialogs.answers << QMessageBox::Ok;
    f.controller.Upload();
    // The signal is emitted by hand, so the refresh runs without a menu popping up on the screen.
    emit f.host.k4750->aboutToShow();
    QVERIFY(!f.host.transmit->isEnabled());
    QVERIFY(!f.host.downloadButton->isEnabled());
    f.controller.Abort();
    emit f.host.k4750->aboutToShow();
    QVERIFY(f.host.transmit->isEnabled());
    QVERIFY(f.host.downloadButton->isEnabled());
    // The count changes without notice to the controller; the next opening of the menu is what
    // brings the command into line.
    f.host.tickets = 0;
    emit f.host.k4750->aboutToShow();
    QVERIFY(!f.host.transmit->isEnabled());
}

// An answer has the form "port:settings", where the port is a number or a device path. With a
// number the two halves are judged separately and one may be taken while the other is refused;
// with a device path it is both or neither.
void TestLink::serialPortConfiguration_data()
{
    QTest::addColumn<QVariant>("answer"); // QString, or nothing for Cancel
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("device"); // of COM1 afterwards
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("warning"); // part of the warning about the device; "" for none

    // What COM1 stands for while no device is mapped to it, and so the expected value in each row
    // that maps none.
    const QString ttyS0 = QStringLiteral("/dev/ttyS0");
    // What the answer sets, and what the port keeps when it sets nothing.
    const QString other = SettingsNotTheDefault(QStringLiteral("e,7,1"));
    const QString otherNoParity = SettingsNotTheDefault();
    const QString byDefault = DefaultSettingsText();
    // Choosing port 2 changes the current port and leaves COM1's device alone.
    QTest::newRow("port and settings")
        << QVariant("2:" + other) << 2 << other << ttyS0 << QStringList() << QString();
    // The whole answer is taken as settings, and they are accepted; the missing port part is still
    // reported and the port stays 1.
    QTest::newRow("no colon") << QVariant(otherNoParity) << 1 << otherNoParity << ttyS0
                              << QStringList{QStringLiteral("Invalid argument")} << QString();
    // The part before the colon has to be a number. "COM2" is not one and counts as 0, which is
    // refused, while the settings after it are taken.
    QTest::newRow("COM2 is port 0") << QVariant(QStringLiteral("COM2:9600,n,8,2")) << 1 << "9600,n,8,2"
                                    << ttyS0 << QStringList{QStringLiteral("there is no serial port 0")}
                                    << QString();
    // 2.5 lies halfway between 2 and 3 and goes to the even one, 2. Blanks around the number do no
    // harm.
    QTest::newRow("rounded half to even")
        << QVariant(" 2.5 :" + otherNoParity) << 2 << otherNoParity << ttyS0 << QStringList() << QString();
    // The reverse of the rows above: port 3 is accepted although the parity "z" is refused, and
    // the settings stay as they were.
    QTest::newRow("bad settings keep the old") << QVariant(QStringLiteral("3:9600,z,8,1")) << 3 << byDefault
                                               << ttyS0 << QStringList{QStringLiteral("parity")} << QString();
    // Two faults give two boxes, the one about the port first.
    QTest::newRow("both refused") << QVariant(QStringLiteral("0:fast")) << 1 << byDefault << ttyS0
                                  << QStringList{QStringLiteral("there is no serial port 0"),
                                                 QStringLiteral("separated by commas")}
                                  << QString();
    // A device path does not select another port: it becomes the device of the current one, COM1.
    // A device that is missing is accepted with a warning.
    QTest::newRow("device path") << QVariant("/dev/serial/by-id/usb-X-if00:" + otherNoParity) << 1
                                 << otherNoParity << "/dev/serial/by-id/usb-X-if00" << QStringList()
                                 << "/dev/serial/by-id/usb-X-if00 does not exist. COM1 names it all the same";
    const QString byPath = QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");
    // The path has colons of its own, so the answer has to be divided at its last one. Dividing at
    // the first would leave a device called "/dev/serial/by-path/pci-0000".
    QTest::newRow("device path with colons")
        << QVariant(byPath + u':' + otherNoParity) << 1 << otherNoParity << byPath << QStringList()
        << byPath + QStringLiteral(" does not exist");
    // With no settings added, the last colon is one of the path's own and "1.0-port0" is left as
    // the settings. They are refused, and COM1 must not be mapped to the shortened path.
    QTest::newRow("device path without settings")
        << QVariant(byPath) << 1 << byDefault << ttyS0 << QStringList{QStringLiteral("Invalid port settings")}
        << QString();
    // Nine data bits are refused, and the device with them, unlike the row with port 3, where the
    // good half was kept.
    QTest::newRow("device path, bad settings")
        << QVariant(byPath + QStringLiteral(":9600,n,9,1")) << 1 << byDefault << ttyS0
        << QStringList{QStringLiteral("data bits")} << QString();
    QTest::newRow("device path, no colon")
        << QVariant(QStringLiteral("/dev/ttyUSB0")) << 1 << byDefault << ttyS0
        << QStringList{QStringLiteral("Invalid argument")} << QString();
    // The same path as the file serialPortConfiguration creates; the two have to be changed
    // together.
    const QString file = QDir::temp().filePath(QStringLiteral("quillet-not-a-port.txt"));
    QTest::newRow("a regular file") << QVariant(file + u':' + otherNoParity) << 1 << otherNoParity << file
                                    << QStringList()
                                    << file + QStringLiteral(" is not a serial port (it is a regular file)");
    // An empty answer and Cancel both change nothing and bring up no error.
    QTest::newRow("empty") << QVariant(QString()) << 1 << byDefault << ttyS0 << QStringList() << QString();
    QTest::newRow("cancel") << QVariant() << 1 << byDefault << ttyS0 << QStringList() << QString();
}

void TestLink::serialPortConfiguration()
{
    QFETCH(QVariant, answer);
    QFETCH(int, port);
    QFETCH(QString, settings);
    QFETCH(QString, device);
    QFETCH(QStringList, errors);
    QFETCH(QString, warning);
    // Created anew for each row, though a single row names it, so that the warning there is about
    // the kind of file and not about a missing one.
    QFile regular(QDir::temp().filePath(QStringLiteral("quillet-not-a-port.txt")));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    ScriptedDialogs dialogs;
    // Built by hand because the rows expect the default settings and device, both of which Fixture
    // replaces.
    FakeLinkHost host;
    LinkController controller(host);
    LinkBinding binding(controller, host, host.controls());
    SetDeviceForPort(1, QString());
    // An invalid QVariant stands for Cancel and becomes nullopt. The "empty" row holds a valid but
    // empty string and so arrives as an answer.
    dialogs.inputs << (answer.isValid() ? std::optional<QString>(answer.toString()) : std::nullopt);
    host.serial->trigger();
    QCOMPARE(dialogs.asked[0].kind, QStringLiteral("input"));
    QCOMPARE(dialogs.asked[0].title, QStringLiteral("COM Port Parameters"));
    QCOMPARE(dialogs.asked[0].text,
             QStringLiteral("\n\n\nEnter PC's Serial Port Parameters\n(COM: BaudRate, Parity, "
                            "DataBits, StopBits)"));
    // For an input question this field holds the text the box starts with: the current port and
    // settings in the very form an answer takes.
    QCOMPARE(dialogs.asked[0].file.fileName, "1:" + DefaultSettingsText());
    QCOMPARE(controller.portNumber(), port);
    QCOMPARE(controller.portSettings(), settings);
    QCOMPARE(DeviceForPort(1), device);
    // The question itself, then one box for each error, then the warning if there is one. "both
    // refused" makes 1 + 2 + 0 = 3, "device path" 1 + 0 + 1 = 2.
    QCOMPARE(dialogs.asked.size(), 1 + errors.size() + (warning.isEmpty() ? 0 : 1));
    for (int i = 0; i < errors.size(); ++i) {
        const ScriptedDialogs::Asked& e = dialogs.asked[1 + i];
        QCOMPARE(e.title, QStringLiteral("ERROR"));
        QCOMPARE(e.icon, QMessageBox::Critical);
        QCOMPARE(e.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(e.text.contains(errors[i]), qPrintable(e.text));
    }
    // A device that is missing or no serial port is kept, and said at once.
    if (!warning.isEmpty()) {
        const ScriptedDialogs::Asked& w = dialogs.asked.last();
        QCOMPARE(w.title, QStringLiteral("Warning"));
        QCOMPARE(w.icon, QMessageBox::Warning);
        QVERIFY2(w.text.contains(warning), qPrintable(w.text));
    }
    regular.remove();
    SetDeviceForPort(1, QString());
}

namespace {
// A stable name as udev makes them, colons and all, linked to a pseudo-terminal.
QString linkWithColons(const QTemporaryDir& dir, const QString& name, const QString& target)
{
    // mkpath also succeeds when the folder is already there, so the function can be called
    // repeatedly for the same directory.
    QDir(dir.path()).mkpath(QStringLiteral("by-path"));
    const QString path = dir.filePath(QStringLiteral("by-path/") + name);
    // An empty result means that the link could not be made. Callers check for it, since an empty
    // device name would select the default device instead.
    return QFile::link(target, path) ? path : QString();
}
} // namespace

void TestLink::deviceNamesWithColons()
{
    PtyPair first, second;
    QTemporaryDir dir;
    const QString working =
        linkWithColons(dir, QStringLiteral("pci-0000:00:14.0-usb-0:1:1.0-port0"), first.slavePath());
    const QString other =
        linkWithColons(dir, QStringLiteral("pci-0000:00:14.0-usb-0:2:1.0-port0"), second.slavePath());
    QVERIFY(!working.isEmpty() && !other.isEmpty());
    ScriptedDialogs dialogs;
    FakeLinkHost host;
    LinkController controller(host);
    LinkBinding binding(controller, host, host.controls());
    host.image = sampleImage();
    host.tickets = 1;
    // Runs a download to its end and tells whether the given pseudo-terminal has received a block
    // up to its trailer. Reading within the wait keeps the line from filling up.
    const auto downloadTo = [&](PtyPair& pty) {
        dialogs.answers << QMessageBox::Ok;
        controller.Download();
        return QTest::qWaitFor([&] { return pty.read(), !controller.isTransferring(); }, 10000) &&
               (pty.read(), pty.received().endsWith(trailer()));
    };

    // The link's name contains colons and the settings follow after one more, so a complete
    // transfer proves that the name was taken whole.
    dialogs.inputs << working + u':' + FastSettings;
    host.serial->trigger();
    // The mapping keeps the link's own name, not the pseudo-terminal it leads to. That is the use
    // of such names: they still hold when the device behind them changes.
    QCOMPARE(DeviceForPort(1), working);
    QCOMPARE(controller.portSettings(), FastSettings);
    QVERIFY(downloadTo(first));

    // Refused answers, with and without settings, leave the working mapping alone.
    dialogs.inputs << other + QStringLiteral(":9600,x,8,1") << other;
    // Two questions, one for each queued answer: first the one with the parity "x", then the one
    // without settings.
    host.serial->trigger();
    host.serial->trigger();
    QCOMPARE(DeviceForPort(1), working);
    QCOMPARE(controller.portSettings(), FastSettings);
    // The untitled entry is the capture question of the first download. After it each refused
    // answer gives its question and a single error box.
    QCOMPARE(dialogs.titles(), (QStringList{QStringLiteral("COM Port Parameters"), QString(),
                                            QStringLiteral("COM Port Parameters"), QStringLiteral("ERROR"),
                                            QStringLiteral("COM Port Parameters"), QStringLiteral("ERROR")}));
    QVERIFY(downloadTo(first));
    // The refused device was not written to at any time.
    QVERIFY(second.read().isEmpty());
    SetDeviceForPort(1, QString());
}

void TestLink::portChooserOffersEveryPort()
{
    PtyPair mapped, linked;
    QTemporaryDir dir;
    // A device known by a link, next to one mapped by its plain name, so that the chooser is seen
    // to offer both under the names they were given.
    const QString stable =
        linkWithColons(dir, QStringLiteral("pci-0000:00:14.0-usb-0:3:1.0-port0"), linked.slavePath());
    QVERIFY(!stable.isEmpty());
    SetDeviceForPort(5, mapped.slavePath());
    SetDeviceForPort(6, stable);
    ScriptedDialogs dialogs;
    FakeLinkHost host;
    LinkController controller(host);
    LinkBinding binding(controller, host, host.controls());
    controller.setPortSettings(FastSettings);
    // Cancels the question: this first round is there to collect the choices offered.
    dialogs.inputs << std::nullopt;
    host.serial->trigger();
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked[0].kind, QStringLiteral("input"));
    QCOMPARE(dialogs.asked[0].file.fileName, QStringLiteral("1:") + FastSettings);
    QMap<QString, QString> offered; // answer -> text
    for (const InputChoice& c : dialogs.choicesOffered)
        offered.insert(c.answer, c.text);
    // The answer behind an entry is the port number with the settings now in force, so picking a
    // port does not change the settings.
    const QString five = QStringLiteral("5:") + FastSettings, six = QStringLiteral("6:") + FastSettings;
    QVERIFY2(offered.value(five).contains(QStringLiteral("COM5")) &&
                 offered.value(five).contains(mapped.slavePath()),
             qPrintable(offered.value(five)));
    QVERIFY2(offered.value(six).contains(QStringLiteral("COM6")) && offered.value(six).contains(stable),
             qPrintable(offered.value(six)));
    // The ports this computer has are there too, each with an answer that selects it.
    for (const FoundPort& port : FindSerialPorts()) {
        // Searched by text and not by answer, since the form of the answer depends on whether a
        // COM number stands for the device.
        const auto it = std::find_if(dialogs.choicesOffered.begin(), dialogs.choicesOffered.end(),
                                     [&](const InputChoice& c) { return c.text.contains(port.device); });
        QVERIFY2(it != dialogs.choicesOffered.end(), qPrintable(port.device));
        QVERIFY(it->answer.endsWith(u':' + FastSettings));
    }

    // The answer of an entry selects its port.
    dialogs.inputs << five;
    host.serial->trigger();
    QCOMPARE(controller.portNumber(), 5);
    host.image = sampleImage();
    host.tickets = 1;
    dialogs.answers << QMessageBox::Ok;
    controller.Download();
    QTRY_VERIFY_WITH_TIMEOUT((mapped.read(), !controller.isTransferring()), 10000);
    QVERIFY(mapped.received().endsWith(trailer()));
    // Mappings outlast the test, so both ports are given back their defaults.
    SetDeviceForPort(5, QString());
    SetDeviceForPort(6, QString());

    // With nothing to offer, the list says so and how to check the group membership.
    QVERIFY(PortChoices({}, FastSettings).isEmpty());
    // Linux distributions differ in the group that may open serial ports, dialout on some and uucp
    // on others, so the text has to name both, along with the command that lists the user's
    // groups.
    QVERIFY(NoPortsText().contains(QStringLiteral("dialout")) &&
            NoPortsText().contains(QStringLiteral("uucp")) &&
            NoPortsText().contains(QStringLiteral("id -nG")));
}

void TestLink::choiceBoxFillsTheAnswerAndTakesTyping()
{
    // Each choice has a long text for the list and a short answer. The box has to return the
    // answer even though the list shows the text.
    const QList<InputChoice> choices{
        {QStringLiteral("3:9600,n,8,1    COM3  /dev/ttyUSB0  FTDI, FT232R USB UART, serial A1"),
         QStringLiteral("3:9600,n,8,1")},
        {QStringLiteral("/dev/serial/by-id/usb-X:9600,n,8,1    /dev/ttyACM0"),
         QStringLiteral("/dev/serial/by-id/usb-X:9600,n,8,1")},
    };
    std::unique_ptr<QDialog> box =
        QtDialogs::choiceBox(nullptr, QStringLiteral("COM Port Parameters"), QStringLiteral("prompt"),
                             QStringLiteral("1:9600,n,8,1"), choices);
    // Shown with show and not exec, so the test keeps control and can send keys while the box is
    // open.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    auto* answer = box->findChild<QComboBox*>(QStringLiteral("Answer"));
    QVERIFY(answer && answer->isEditable());
    // The suggested answer is not among the choices, yet it has to stand in the box as it is, with
    // no entry selected.
    QCOMPARE(QtDialogs::choiceBoxAnswer(*box), QStringLiteral("1:9600,n,8,1"));
    QCOMPARE(answer->count(), 2);
    // With nothing selected yet, Down goes to the first entry, and its short answer takes the
    // place of the suggestion.
    QTest::keyClick(answer, Qt::Key_Down);
    QCOMPARE(QtDialogs::choiceBoxAnswer(*box), QStringLiteral("3:9600,n,8,1"));
    QTest::keyClick(answer, Qt::Key_Down);
    QCOMPARE(QtDialogs::choiceBoxAnswer(*box), QStringLiteral("/dev/serial/by-id/usb-X:9600,n,8,1"));
    // Typing over the choice still works, and Enter takes it.
    answer->lineEdit()->selectAll();
    QTest::keyClicks(answer->lineEdit(), QStringLiteral("2:4800,e,7,1"));
    QCOMPARE(QtDialogs::choiceBoxAnswer(*box), QStringLiteral("2:4800,e,7,1"));
    QTest::keyClick(answer->lineEdit(), Qt::Key_Return);
    QCOMPARE(box->result(), int(QDialog::Accepted));
    QCOMPARE(QtDialogs::choiceBoxAnswer(*box), QStringLiteral("2:4800,e,7,1"));
    // An editable combo box adds typed text to its list on Return unless told otherwise.
    QCOMPARE(answer->count(), 2); // nothing typed joins the list
}

void TestLink::choiceBoxAnswerIsNamedByItsQuestion()
{
    // Serial Port Configuration's question: a screen reader names the answer box by it.
    const QString prompt = QStringLiteral(
        "\n\n\nEnter PC's Serial Port Parameters\n(COM: BaudRate, Parity, DataBits, StopBits)");
    std::unique_ptr<QDialog> box = QtDialogs::choiceBox(nullptr, QStringLiteral("COM Port Parameters"),
                                                        prompt, QStringLiteral("1:9600,n,8,1"), {});
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // The names of the offending controls are joined into the failure text, so that a failed run
    // says which ones they are.
    const QStringList unnamed = Accessibility::unnamedControls(box.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    auto* answer = box->findChild<QComboBox*>(QStringLiteral("Answer"));
    QVERIFY(answer);
    // The combo box and the line edit inside it are separate objects to a screen reader, and the
    // cursor sits in the inner one, so both need the name.
    for (QWidget* part : {static_cast<QWidget*>(answer), static_cast<QWidget*>(answer->lineEdit())}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(part);
        QVERIFY(face);
        // The name is the first line of the prompt that is not blank, here the fourth. The
        // description is the whole prompt with its line breaks turned into blanks.
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Enter PC's Serial Port Parameters"));
        QCOMPARE(
            face->text(QAccessible::Description),
            QStringLiteral("Enter PC's Serial Port Parameters (COM: BaudRate, Parity, DataBits, StopBits)"));
    }
    // Still a combo box whose value is the answer.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(answer);
    // Naming the box must not cost it its role or value: a screen reader still has to announce
    // what kind of control it is and what it holds.
    QCOMPARE(face->role(), QAccessible::ComboBox);
    QCOMPARE(face->text(QAccessible::Value), QStringLiteral("1:9600,n,8,1"));
}

void TestLink::choiceBoxTakesTheFirstReturn()
{
    // An answer typed in full that begins like an entry is taken by the first Return.
    const QList<InputChoice> choices{
        {QStringLiteral("3:9600,n,8,1    COM3  /dev/ttyUSB0  FTDI, FT232R USB UART, serial A1"),
         QStringLiteral("3:9600,n,8,1")},
    };
    std::unique_ptr<QDialog> box =
        QtDialogs::choiceBox(nullptr, QStringLiteral("COM Port Parameters"), QStringLiteral("prompt"),
                             QStringLiteral("1:9600,n,8,1"), choices);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    auto* answer = box->findChild<QComboBox*>(QStringLiteral("Answer"));
    QVERIFY(answer);
    answer->lineEdit()->selectAll();
    // The typed text is exactly how the entry's own text begins, the case in which the combo box's
    // completion could step in and use up the first Return.
    QTest::keyClicks(answer->lineEdit(), QStringLiteral("3:9600,n,8,1"));
    QTest::keyClick(answer->lineEdit(), Qt::Key_Return);
    QCOMPARE(box->result(), int(QDialog::Accepted));
    QCOMPARE(QtDialogs::choiceBoxAnswer(*box), QStringLiteral("3:9600,n,8,1"));
}

void TestLink::cannotOpenAdvisesWhatTheWindowOffers()
{
    ScriptedDialogs dialogs;
    FakeLinkHost host;
    LinkController controller(host);
    LinkBinding binding(controller, host, host.controls());
    SetDeviceForPort(1, QStringLiteral("/nonexistent/ttyQ2"));
    host.image = sampleImage();
    host.tickets = 1;
    // In order: the capture question, Download's error, Upload's warning about the ticket in the
    // list, and Upload's error.
    dialogs.answers << QMessageBox::Ok << QMessageBox::Ok << QMessageBox::Ok << QMessageBox::Ok;
    controller.Download();
    // A failed opening leaves the window busy until Abort, so this comes before the next command.
    controller.Abort();
    controller.Upload();
    QCOMPARE(dialogs.titles(),
             (QStringList{QString(), QString(), QStringLiteral("Warning"), QStringLiteral("Error")}));
    // The two errors about opening the port. Both have to point to the command in the window; an
    // option such as --device is of use on a command line and not here.
    for (int i : {1, 3}) {
        const QString& text = dialogs.asked[i].text;
        QVERIFY2(text.contains(QStringLiteral("/nonexistent/ttyQ2")) &&
                     text.contains(QStringLiteral("does not exist")) &&
                     text.contains(QStringLiteral("Serial Port Configuration")) &&
                     !text.contains(QStringLiteral("--device")),
                 qPrintable(text));
    }
    SetDeviceForPort(1, QString());
}

void TestLink::errorBoxesStayOnTheScreen()
{
    // A missing by-path device and a long list of ports: no blanks to wrap at.
    QString text =
        QStringLiteral("Cannot open COM1 (/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"
                       "-with-a-long-name-as-some-hubs-give-them-0123456789): the device does not exist.");
    // Eight more lines without a blank, so the box is tested in height as well as width of text.
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("\n/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D_"
                               "ABCDEFGHIJKLMNOP%1-if00-port0")
                    .arg(i);
    std::unique_ptr<QMessageBox> box =
        QtDialogs::messageBox(nullptr, QString(), text, QMessageBox::Critical, QMessageBox::Ok);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QRect screen = box->screen()->availableGeometry();
    // The frame is measured and not just the contents, since the window's borders have to fit on
    // the screen too.
    QVERIFY2(box->frameGeometry().width() <= screen.width(), qPrintable(QString::number(box->width())));
    QVERIFY(!box->windowTitle().isEmpty()); // an empty title would be replaced by the program's name
    // The box was asked for with an empty title, and what it carries is blank but not empty.
    QVERIFY(box->windowTitle().trimmed().isEmpty());
}

// Opening the terminal during an upload hands the line over: the controller closes its port and
// the terminal opens its own, as a serial port has one holder at a time.
void TestLink::terminalTakesTheLineFromAnUpload()
{
    Fixture f;
    f.controller.Upload();
    QVERIFY(f.controller.isPortOpen());
    Terminal* terminal = f.controller.ensureTerminal();
    terminal->show();
    // Called directly, so the handover does not depend on the window system making the terminal
    // the active window.
    terminal->Form_Activate();
    QVERIFY(!f.controller.isPortOpen());
    QVERIFY(terminal->port().isOpen());
    QVERIFY(f.controller.isTransferring()); // busy until Abort
    QVERIFY(f.host.abort->isVisible());
    QVERIFY(f.pty.write(":0123"));
    // What arrives now belongs to the terminal. The text begins like a block, so an upload still
    // listening would have cleared the ticket list.
    QTRY_COMPARE(terminal->terminalLog()->toPlainText(), QStringLiteral(":0123"));
    QVERIFY(!f.host.calls.contains(QStringLiteral("clearTicketList"))); // the upload received nothing
    terminal->CloseTerminal();
    // The terminal took the line but did not end the upload, so the commands come back with Abort.
    f.controller.Abort();
    QVERIFY(f.idleCommands());
}

void TestLink::terminalCutsADownloadShort()
{
#ifndef K4750_SIM
    QSKIP("built without the simulator");
#else
    // The printer at 9600 baud takes nine seconds for a block: the terminal opens a second in.
    QTemporaryDir dir;
    // The simulator runs as a process of its own and prints the device to connect to as its first
    // line, which is read below.
    QProcess sim;
    sim.start(QStringLiteral(K4750_SIM), {QStringLiteral("--capture"), dir.filePath(QStringLiteral("c.K4B")),
                                          QStringLiteral("--settings"), QStringLiteral("9600,n,8,1")});
    QVERIFY(sim.waitForReadyRead(5000));
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY(device.startsWith(QLatin1String("/dev/")));
    ScriptedDialogs dialogs;
    FakeLinkHost host;
    LinkController controller(host);
    LinkBinding binding(controller, host, host.controls());
    SetDeviceForPort(1, device);
    host.image = sampleImage();
    host.tickets = 1;
    dialogs.answers << QMessageBox::Ok;
    controller.Download();
    // Ten bits to a character make 960 characters a second at 9600 baud, so a tenth of the 8369
    // has gone out after about 0.9 seconds and most of the block is still to come.
    QTRY_VERIFY_WITH_TIMEOUT(controller.progress() >= 10, 5000);
    Terminal* terminal = controller.ensureTerminal();
    terminal->show();
    terminal->Form_Activate();
    QVERIFY(terminal->port().isOpen());

    // Ended as Abort ends it, and said once.
    QVERIFY(!controller.isTransferring());
    QVERIFY(!host.abort->isVisible());
    QCOMPARE(host.message->text(), QString());
    // Two in all, the capture question and the report of the cut. The report may come from the
    // event loop a little later, so it is waited for.
    QTRY_COMPARE(dialogs.asked.size(), 2);
    const ScriptedDialogs::Asked& told = dialogs.asked[1];
    QCOMPARE(told.icon, QMessageBox::Critical);
    // 8369 is the whole transfer, 8007 characters of block and 362 of trailer.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("received only (\\d+) of 8369 characters")).match(told.text);
    QVERIFY2(m.hasMatch(), qPrintable(told.text));
    // The simulator counts what reached it once the line has been quiet for a while.
    QVERIFY(sim.waitForFinished(10000));
    const QString said = QString::fromLocal8Bit(sim.readAll());
    const QRegularExpressionMatch got =
        QRegularExpression(QStringLiteral("received (\\d+) characters")).match(said);
    QVERIFY2(got.hasMatch(), qPrintable(said));
    // The number told to the user has to be what reached the printer, not what had been handed to
    // the port: characters still waiting when the line was cut do not count.
    QCOMPARE(m.captured(1), got.captured(1));
    QVERIFY(m.captured(1).toInt() < 8369);
    terminal->CloseTerminal();
    SetDeviceForPort(1, QString());
#endif
}

// Supplies main with the QApplication that the widgets need. The moc file is included after it
// because a class with Q_OBJECT that is declared in a source file has its generated code compiled
// along with that file.
QTEST_MAIN(TestLink)
#include "tst_Link.moc"

// The terminal window's view and tools against real pseudo-terminals: the bounded scroll-back,
// long lines without line ends, hex view, timestamps, the log file, reconnecting after the
// device goes and comes back, and sending a file.
#include "HeldPort.h"
#include "TerminalFixture.h"
#include "TestFiles.h"
#include "terminal/TerminalView.h"
#include "ui/Twips.h"

#include <FaultyWorld.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <ScriptedDialogs.h>

#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

class TestTerminal : public QObject {
    Q_OBJECT
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_files;

private slots:
    void initTestCase() { useTemporarySettings(m_settingsDir); }
    void init() { QSettings().remove(QStringLiteral("Terminal")); }

    void sendsKeysAndShowsWhatArrives();
    void aPortThatCannotOpen_data();
    void aPortThatCannotOpen();
    void opensWhenTheAdapterIsPluggedInLater();
    void connectsOnceAnotherProgramLetsGoOfThePort_data();
    void connectsOnceAnotherProgramLetsGoOfThePort();
    void tooSmallCloses();
    void losingItsPortSaysSoOnceWithoutTheWatch();
    void endlessLineIsCutIntoBlocks();
    void scrollbackDropsTheOldestAndSaysSoOnce();
    void scrollbackNoteKeepsTheArrivingLineWhole_data();
    void scrollbackNoteKeepsTheArrivingLineWhole();
    void aFloodIsShownInPartCountedAndLoggedWhole();
    void hexViewShowsWhatCameBeforeAndAfter();
    void timestampsMarkLinesAndBurstsAfterAPause();
    void timestampsInTheHexView();
    void toolsAreKeptInTheSettings_data();
    void toolsAreKeptInTheSettings();
    void everyControlHasAName();
    void logFileHoldsEveryByte();
    void logFileAppends();
    void logFileIsAskedForAndChecked_data();
    void logFileIsAskedForAndChecked();
    void aLogFileThatIsNoFileIsNotResumed_data();
    void aLogFileThatIsNoFileIsNotResumed();
    void reconnectsWhenTheDeviceComesBack_data();
    void reconnectsWhenTheDeviceComesBack();
    void logFileOnAFullDiskSaysSo();
    void sendsAFileAtTheLinePace();
    void escStopsSendingAndLeavesTheWindowOpen();
    void whatSendFileSendsIsLogged_data();
    void whatSendFileSendsIsLogged();
    void aFileThatShrinksWhileSentStopsAndSaysSo();
    void onlyARegularFileIsSent();
};

void TestTerminal::sendsKeysAndShowsWhatArrives()
{
    Fixture f(FastSettings, QString(), false);
    Terminal* terminal = f.terminal;
    QCOMPARE(terminal->windowTitle(), QStringLiteral("Terminal Window"));
    QCOMPARE(terminal->terminalLog()->font().pointSizeF(), 9.75);
    QCOMPARE(terminal->clearButton()->text(), QStringLiteral("&Clear"));
    QCOMPARE(terminal->exitButton()->text(), QStringLiteral("&Exit"));
    terminal->show();
    terminal->Form_Activate();
    QVERIFY(terminal->port().isOpen());
    // The port and its settings are in the title.
    QCOMPARE(terminal->windowTitle(),
             QStringLiteral("Terminal Window - COM1 (%1) %2").arg(f.pty.slavePath(), FastSettings));

    QTest::keyClicks(terminal->terminalLog(), QStringLiteral("A1"));
    QTest::keyClick(terminal->terminalLog(), Qt::Key_Return);
    QTest::keyClick(terminal->terminalLog(), Qt::Key_Backspace);
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("A1\r\b"));
    QCOMPARE(terminal->terminalLog()->toPlainText(), QStringLiteral("A1"));

    // A key typed with the caret at the start of the log shows there; received text goes to
    // the end all the same, and the caret follows it: the next key shows at the end.
    QTest::mouseClick(terminal->terminalLog()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::keyClick(terminal->terminalLog(), Qt::Key_X);
    QCOMPARE(terminal->terminalLog()->toPlainText(), QStringLiteral("xA1"));
    QVERIFY(f.pty.write("hello\r\nK4750"));
    QTRY_COMPARE(terminal->terminalLog()->toPlainText(), QStringLiteral("xA1hello\nK4750"));
    QTest::keyClick(terminal->terminalLog(), Qt::Key_Exclam, Qt::NoModifier);
    QCOMPARE(terminal->terminalLog()->toPlainText(), QStringLiteral("xA1hello\nK4750!"));
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("A1\r\bx!"));

    terminal->clearButton()->click();
    QCOMPARE(terminal->terminalLog()->toPlainText(), QString());
    QVERIFY(terminal->port().isOpen());
    QVERIFY(f.pty.write("again"));
    QTRY_COMPARE(terminal->terminalLog()->toPlainText(), QStringLiteral("again"));

    terminal->exitButton()->click();
    QVERIFY(!terminal->isVisible());
    QVERIFY(!terminal->port().isOpen());
    terminal->show();
    terminal->Form_Activate();
    QCOMPARE(terminal->terminalLog()->toPlainText(), QStringLiteral("again")); // the log survives Exit
    QVERIFY(terminal->port().isOpen());
    terminal->close(); // the close box discards it
    QTRY_VERIFY(!f.terminal);
}

void TestTerminal::aPortThatCannotOpen_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<bool>("box");
    // An adapter not plugged in is waited for while the terminal watches for it: no box.
    QTest::newRow("missing, watched") << QStringLiteral("/nonexistent/ttyQ1") << true << false;
    QTest::newRow("missing, not watched") << QStringLiteral("/nonexistent/ttyQ1") << false << true;
    // A file that is there but no serial port needs the user: a box, watched or not.
    QTest::newRow("a regular file") << QStringLiteral("FILE") << true << true;
}

void TestTerminal::aPortThatCannotOpen()
{
    QFETCH(QString, device);
    QFETCH(bool, reconnect);
    QFETCH(bool, box);
    if (device == QLatin1String("FILE")) {
        device = m_files.filePath(QStringLiteral("not-a-port"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QSettings().setValue(QStringLiteral("Terminal/Reconnect"), reconnect);
    Fixture f(FastSettings, device);
    Terminal* terminal = f.terminal;
    terminal->Form_Activate(); // reactivated after the box: reported once
    QCOMPARE(f.dialogs.asked.size(), box ? 1 : 0);
    if (box) {
        QCOMPARE(f.dialogs.asked[0].icon, QMessageBox::Critical);
        QVERIFY2(f.dialogs.asked[0].text.contains(device), qPrintable(f.dialogs.asked[0].text));
    } else {
        QCOMPARE(f.log().count(QStringLiteral("the device does not exist")), 1);
        QVERIFY2(f.log().contains(QStringLiteral("The terminal connects when it is plugged in")),
                 qPrintable(f.log()));
    }
    QCOMPARE(terminal->isWatchingForDevice(), reconnect);
    QVERIFY(terminal->isVisible());
    QCOMPARE(terminal->windowTitle(),
             QStringLiteral("Terminal Window - COM1 (%1) %2 (not connected)").arg(device, FastSettings));
    // Typing is refused where it is typed, and said once.
    const QString before = f.log();
    QTest::keyClicks(terminal->terminalLog(), QStringLiteral("ok"));
    QTest::keyClick(terminal->terminalLog(), Qt::Key_Return);
    QVERIFY2(!f.log().contains(QStringLiteral("ok")), qPrintable(f.log()));
    QCOMPARE(f.log().count(QStringLiteral("Not connected: what you type is not sent")), 1);
    QVERIFY(f.log().startsWith(before));
    QCOMPARE(f.dialogs.asked.size(), box ? 1 : 0);
}

void TestTerminal::opensWhenTheAdapterIsPluggedInLater()
{
    // Opened while the adapter is unplugged: the name it will have is not there yet.
    const QString link = m_files.filePath(QStringLiteral("ttyLater"));
    QFile::remove(link);
    Fixture f(FastSettings, link);
    QVERIFY(!f.terminal->port().isOpen());
    QVERIFY(f.dialogs.asked.isEmpty());
    QTest::qWait(2 * ReconnectWatch::PollMs); // a poll or two while it is away

    PtyPair plugged;
    QVERIFY(QFile::link(plugged.slavePath(), link));
    QTRY_VERIFY(f.terminal->port().isOpen());
    QVERIFY2(f.log().contains(QStringLiteral("Connected to COM1 (%1)").arg(link)), qPrintable(f.log()));
    QCOMPARE(f.terminal->windowTitle(),
             QStringLiteral("Terminal Window - COM1 (%1) %2").arg(link, FastSettings));
    QVERIFY(!f.terminal->isWatchingForDevice());
    QTest::keyClicks(f.terminal->terminalLog(), QStringLiteral("hi"));
    QTRY_COMPARE((plugged.read(), plugged.received()), QByteArray("hi"));
    QVERIFY(plugged.write("there"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("hithere")));
    QVERIFY(f.dialogs.asked.isEmpty());
}

// A terminal opened while another program holds the port says so once, opens nothing while
// the port is held, and connects by itself once the holder has let go: a program with an
// flock that quits, a program holding the device in exclusive mode that closes it, a lock
// file whose process ends.
void TestTerminal::connectsOnceAnotherProgramLetsGoOfThePort_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("an flock") << "flock";
    QTest::newRow("exclusive mode") << "exclusive";
    QTest::newRow("a lock file") << "lock file";
}

void TestTerminal::connectsOnceAnotherProgramLetsGoOfThePort()
{
    QFETCH(QString, holder);
    Fixture f(FastSettings, QString(), false);
    const QString device = f.pty.slavePath();
    QProcess other;
    std::unique_ptr<ExclusiveHolder> exclusive;
    const QString lockFile = qEnvironmentVariable("QUILLET_LOCK_DIR", QStringLiteral("/var/lock")) +
                             QStringLiteral("/LCK..") + device.mid(5).replace(u'/', u'_');
    if (holder == QLatin1String("flock")) {
        other.start(QStringLiteral("flock"), {QStringLiteral("-n"), device, QStringLiteral("sh"),
                                              QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
        QVERIFY(other.waitForReadyRead(10000));
    } else if (holder == QLatin1String("exclusive")) {
        exclusive = std::make_unique<ExclusiveHolder>(device);
        QVERIFY(exclusive->ok());
    } else {
        other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(other.waitForStarted(10000));
        WriteFile(lockFile, QByteArray::number(other.processId()).rightJustified(10) + "\n");
    }

    f.terminal->show();
    f.terminal->Form_Activate();
    QVERIFY(!f.terminal->port().isOpen());
    QCOMPARE(f.dialogs.titles(), QStringList{QStringLiteral("Error")});
    const QString said = f.dialogs.asked[0].text;
    QVERIFY2(said.contains(QStringLiteral("the port is in use by another program")), qPrintable(said));
    QVERIFY2(said.endsWith(QStringLiteral("The terminal stays open and connects once the port is free; until "
                                          "then what you type is not sent.")),
             qPrintable(said));
    QVERIFY(f.terminal->isWatchingForDevice());
    QTest::qWait(3 * ReconnectWatch::PollMs); // a few polls while it is held: still held, nothing sent
    QVERIFY(!f.terminal->port().isOpen());
    QCOMPARE(f.pty.read(), QByteArray());

    // The holder lets go, as a terminal program does when the user quits it.
    if (holder == QLatin1String("flock")) {
        other.closeWriteChannel(); // cat ends, and flock with it
        QVERIFY(other.waitForFinished(10000));
    } else if (holder == QLatin1String("exclusive")) {
        exclusive->release();
    } else {
        other.kill(); // its lock file is stale from now on
        QVERIFY(other.waitForFinished(10000));
    }
    QTRY_VERIFY_WITH_TIMEOUT(f.terminal->port().isOpen(), 20000);
    QVERIFY2(f.log().contains(QStringLiteral("Connected to COM1 (%1)").arg(device)), qPrintable(f.log()));
    QCOMPARE(f.terminal->windowTitle(),
             QStringLiteral("Terminal Window - COM1 (%1) %2").arg(device, FastSettings));
    QTest::keyClick(f.terminal->terminalLog(), Qt::Key_Z);
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("z"));
    QVERIFY(f.pty.write("back"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("zback")));
    QCOMPARE(f.dialogs.asked.size(), 1); // said once
    QFile::remove(lockFile);
}

void TestTerminal::tooSmallCloses()
{
    Fixture f;
    Terminal* terminal = f.terminal;
    // Twips round to the nearest pixel, as everywhere in the program.
    QCOMPARE(terminal->terminalLog()->geometry(),
             QRect(8, 4, Twips::toPixels(320 * 15 + 120 - 345), Twips::toPixels(374 * 15 + 405 - 1140)));
    terminal->resize(300, 300);
    QCOMPARE(terminal->exitButton()->geometry().left(), Twips::toPixels(300 * 15 + 120 - 1100));
    QVERIFY(terminal->isVisible());
    terminal->resize(10, 300);
    QVERIFY(!terminal->isVisible());
    QVERIFY(!terminal->port().isOpen());
    QVERIFY(terminal->width() > 10); // shown again in its normal size
}

void TestTerminal::losingItsPortSaysSoOnceWithoutTheWatch()
{
    QSettings().setValue(QStringLiteral("Terminal/Reconnect"), false);
    Fixture f;
    Terminal* terminal = f.terminal;
    QVERIFY(terminal->port().isOpen());
    f.pty.closeMaster();
    QTRY_COMPARE(f.dialogs.asked.size(), 1);
    QVERIFY2(f.dialogs.asked[0].text.contains(QStringLiteral("lost")), qPrintable(f.dialogs.asked[0].text));
    terminal->Form_Activate(); // reactivated after the box
    QCOMPARE(f.dialogs.asked.size(), 1);
    QCOMPARE(f.log().count(QStringLiteral("was lost")), 1);
    QVERIFY(terminal->isVisible());
    QVERIFY(terminal->windowTitle().endsWith(QStringLiteral("(not connected)")));
    QVERIFY(!terminal->isWatchingForDevice());
}

void TestTerminal::endlessLineIsCutIntoBlocks()
{
    // About a second of 115200 without a line end, in the pieces a line delivers.
    Fixture f;
    const QByteArray stream = endlessLine(12000);
    writeInPieces(f.pty, stream);
    QTRY_COMPARE(f.log().size() - f.log().count(QLatin1Char('\n')), stream.size());
    const QStringList lines = f.log().split(QLatin1Char('\n'));
    QCOMPARE(lines.join(QString()), QString::fromLatin1(stream));
    for (const QString& line : lines)
        QVERIFY2(line.size() <= 1024, qPrintable(QString::number(line.size()))); // never one endless line
    // Typing still goes out and shows at the caret, at the end of the log.
    QTest::keyClick(f.terminal->terminalLog(), Qt::Key_Z);
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("z"));
    QVERIFY(f.log().endsWith(QLatin1Char('z')));
}

void TestTerminal::scrollbackDropsTheOldestAndSaysSoOnce()
{
    writeSettingsText(QStringLiteral("[Terminal]\nScrollback=5000\n"));
    Fixture f;
    QCOMPARE(f.terminal->view().scrollback(), qint64(5000));
    QByteArray sent;
    for (int line = 0; line < 600; ++line)
        sent += QByteArray("line ") + QByteArray::number(line) + "\r\n";
    QVERIFY(f.pty.write(sent));
    QTRY_VERIFY(f.log().contains(QStringLiteral("line 599\n")));
    QVERIFY(f.log().size() < 5000);
    QVERIFY(!f.log().contains(QStringLiteral("line 0\n")));
    const QString note = QStringLiteral("older text is dropped");
    QCOMPARE(f.log().count(note), 1);
    QVERIFY(f.pty.write(sent)); // keeps dropping, and does not say so again
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("\nline 599\n")) && !f.log().contains(note));
    // Clear starts a new log that will say it again.
    f.terminal->clearButton()->click();
    QCOMPARE(f.log(), QString());
}

void TestTerminal::scrollbackNoteKeepsTheArrivingLineWhole_data()
{
    QTest::addColumn<bool>("timestamps");
    QTest::addColumn<bool>("hex");
    QTest::newRow("text") << false << false;
    QTest::newRow("timestamps") << true << false;
    QTest::newRow("hex view") << false << true;
}

// The note that old text is dropped comes when a batch overfills the scroll-back, which is
// where a line happens to be when the batch ends: the note goes above that line, which goes on
// whole below it (its one time stamp, its 16 bytes in the hex view).
void TestTerminal::scrollbackNoteKeepsTheArrivingLineWhole()
{
    QFETCH(bool, timestamps);
    QFETCH(bool, hex);
    writeSettingsText(QStringLiteral("[Terminal]\nScrollback=4096\n"));
    Fixture f;
    if (timestamps)
        f.terminal->timestampsAction()->trigger();
    if (hex)
        f.terminal->hexViewAction()->trigger();
    const QString note = QStringLiteral("older text is dropped");
    // Just under the scroll-back: 61 full hex lines of 65 characters, or lines of text.
    QByteArray before;
    if (hex) {
        before = endlessLine(61 * 16);
        QVERIFY(f.pty.write(before));
        QTRY_VERIFY(f.textLog().endsWith(QString::fromLatin1(before.right(20))));
    }
    for (int line = 0; !hex && f.textLog().size() < 3950;) {
        QByteArray lines;
        for (const int last = line + 5; line < last; ++line)
            lines += QByteArray("line ") + QByteArray::number(line) + "\r\n";
        QVERIFY(f.pty.write(lines));
        QTRY_VERIFY(f.textLog().endsWith(QStringLiteral("line %1\n").arg(line - 1)));
        before += lines;
    }
    QVERIFY(!f.log().contains(note));
    // A line that overfills it in whatever batches it arrives, and has not ended yet.
    const QByteArray first = hex ? QByteArray("XXXXXXXXXXXXXXXX0123") : QByteArray(200, 'h');
    QVERIFY(f.pty.write(first));
    QTRY_VERIFY(f.log().contains(note));
    QStringList lines = f.log().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 2 && lines[lines.size() - 2].contains(note), qPrintable(lines.join('|')));
    const QByteArray rest = hex ? QByteArray("456789abcdef") : QByteArray("end");
    QVERIFY(f.pty.write(rest + (hex ? "" : "\r\n")));
    QTRY_VERIFY(f.log().endsWith(hex ? QStringLiteral("456789abcdef") : QStringLiteral("end\n")));
    lines = f.log().split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(lines.filter(note).value(0));
    QCOMPARE(lines.filter(note).size(), 1);
    QVERIFY(at >= 0 && at + 1 < lines.size());
    const QString whole = lines[at + 1];
    if (hex) {
        QCOMPARE(whole, TerminalView::hexLine("0123456789abcdef"));
        return;
    }
    const QString text = QString::fromLatin1(first + rest);
    if (timestamps)
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] ") + text + '$')
                     .match(whole)
                     .hasMatch(),
                 qPrintable(whole));
    else
        QCOMPARE(whole, text);
    // The lines above the note are whole too: the last of them is the last line sent before.
    QVERIFY2(lines[at - 1].endsWith(
                 QString::fromLatin1(before.split('\r').value(before.count('\r') - 1).trimmed())),
             qPrintable(lines[at - 1]));
}

// A device that delivers far faster than anyone can read: the log file gets every byte, the
// view shows what it has room for in the order it came, and says how many bytes it left out
// where it left them out, to the byte.
void TestTerminal::aFloodIsShownInPartCountedAndLoggedWhole()
{
    writeSettingsText(QStringLiteral("[Terminal]\nScrollback=9000000\n"));
    Fixture f;
    const QString path = m_files.filePath(QStringLiteral("flood.log"));
    QFile::remove(path);
    f.dialogs.files << path;
    f.terminal->logToFileAction()->trigger();
    QVERIFY(f.terminal->isLogging());
    const QByteArray stream = endlessLine(4 * 1024 * 1024);
    std::atomic<bool> written{false};
    // As fast as the pseudo-terminal takes them, from a thread of its own as a device would.
    std::thread feeder([&] {
        const int fd = f.pty.masterFd();
        for (qsizetype at = 0; at < stream.size();) {
            const ssize_t n =
                ::write(fd, stream.constData() + at, size_t(std::min<qsizetype>(stream.size() - at, 65536)));
            if (n > 0) {
                at += n;
                continue;
            }
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
        written = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(written && FileBytes(path).size() == stream.size(), 120000);
    feeder.join();
    QCOMPARE(FileBytes(path), stream);

    // The view: runs of the stream (cut into lines of 256) between notes that count the gaps.
    const QRegularExpression gap(QStringLiteral(
        "^--- (\\d+) bytes arrived faster than the log can show them and are not shown here \\(Log to File "
        "keeps every byte\\) ---$"));
    QTRY_VERIFY(f.log().endsWith(QString::fromLatin1(stream.right(16))));
    qint64 at = 0, shown = 0, left = 0;
    QString run;
    const auto checkRun = [&] {
        QCOMPARE(run, QString::fromLatin1(stream.mid(at, run.size())));
        at += run.size();
        shown += run.size();
        run.clear();
    };
    for (const QString& line : f.log().split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("--- Logging to ")))
            continue;
        const QRegularExpressionMatch m = gap.match(line);
        if (!m.hasMatch()) {
            QVERIFY2(line.size() <= TerminalView::CutWidth, qPrintable(line.left(80)));
            run += line;
            continue;
        }
        checkRun();
        at += m.captured(1).toLongLong();
        left += m.captured(1).toLongLong();
    }
    checkRun();
    QCOMPARE(at, stream.size());
    QVERIFY2(left > 0, "a flood that the view had room for is no flood");
    QVERIFY(shown > 0);
}

void TestTerminal::hexViewShowsWhatCameBeforeAndAfter()
{
    Fixture f;
    QVERIFY(f.pty.write(QByteArray("AB\r\n") + QByteArray("\x00\x01\x7f\xff", 4)));
    QTRY_VERIFY(f.log().startsWith(QStringLiteral("AB\n")));
    f.terminal->hexViewAction()->trigger();
    QVERIFY(f.terminal->view().hex());
    QVERIFY(f.terminal->terminalLog()->isReadOnly());
    QCOMPARE(f.log(), QStringLiteral("41 42 0D 0A 00 01 7F FF") + QString(8 * 3 + 2, QLatin1Char(' ')) +
                          QStringLiteral("AB......"));

    // More arrives while the hex view is shown: the unfinished line fills up, then a new one.
    QVERIFY(f.pty.write("0123456789"));
    QTRY_COMPARE(f.log(), QStringLiteral("41 42 0D 0A 00 01 7F FF 30 31 32 33 34 35 36 37  AB......01234567\n"
                                         "38 39") +
                              QString(14 * 3 + 2, QLatin1Char(' ')) + QStringLiteral("89"));
    // A key still goes out one by one and lands in the text log.
    QTest::keyClick(f.terminal->terminalLog(), 'K');
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("K"));

    f.terminal->hexViewAction()->trigger();
    QVERIFY(!f.terminal->terminalLog()->isReadOnly());
    QCOMPARE(f.log(), QStringLiteral("AB\n") + QChar(0) + QChar(1) + QChar(0x7F) + QChar(0xFF) +
                          QStringLiteral("0123456789K"));
    // Switching again rebuilds the same hex view from what was kept.
    f.terminal->hexViewAction()->trigger();
    QVERIFY(f.log().startsWith(
        QStringLiteral("41 42 0D 0A 00 01 7F FF 30 31 32 33 34 35 36 37  AB......01234567\n")));
}

void TestTerminal::timestampsMarkLinesAndBurstsAfterAPause()
{
    Fixture f;
    f.terminal->timestampsAction()->trigger();
    QVERIFY(f.pty.write("one\r\ntwo\r\nhalf"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("half")));
    QTest::qWait(int(TerminalView::PauseMs) + 100);
    QVERIFY(f.pty.write("way\r\n"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("way\n")));
    const QStringList lines = f.log().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5);
    const QRegularExpression stamped(QStringLiteral("^\\[(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\] (.*)$"));
    const QStringList texts = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("half"),
                               QStringLiteral("way")};
    for (int i = 0; i < texts.size(); ++i) {
        const QRegularExpressionMatch m = stamped.match(lines[i]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
        QCOMPARE(m.captured(2), texts[i]);
        const QTime at = QTime::fromString(m.captured(1), QStringLiteral("HH:mm:ss.zzz"));
        QVERIFY(qAbs(at.msecsTo(QTime::currentTime())) < 10000);
    }
    QCOMPARE(lines[4], QString());
}

void TestTerminal::timestampsInTheHexView()
{
    Fixture f;
    f.terminal->timestampsAction()->trigger();
    f.terminal->hexViewAction()->trigger();
    QVERIFY(f.pty.write("0123456789ABCDEFGHIJ")); // a full line and a part
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("GHIJ")));
    QTest::qWait(int(TerminalView::PauseMs) + 100);
    QVERIFY(f.pty.write("KL")); // after a pause: a line and a time of its own
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("KL")));
    const QRegularExpression stamped(
        QStringLiteral("^\\[(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\] ((?:[0-9A-F]{2} |   ){16}) (.*)$"));
    const auto check = [&](const QString& log) {
        const QStringList lines = log.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QList<QTime> times;
        const QStringList texts = {QStringLiteral("0123456789ABCDEF"), QStringLiteral("GHIJ"),
                                   QStringLiteral("KL")};
        for (int i = 0; i < 3; ++i) {
            const QRegularExpressionMatch m = stamped.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(m.captured(3), texts[i]);
            QCOMPARE(QByteArray::fromHex(m.captured(2).toLatin1()), texts[i].toLatin1());
            times << QTime::fromString(m.captured(1), QStringLiteral("HH:mm:ss.zzz"));
        }
        QVERIFY(qAbs(times[0].msecsTo(QTime::currentTime())) < 10000);
        QVERIFY(times[0].msecsTo(times[2]) >= TerminalView::PauseMs);
    };
    check(f.log());
    // Switched away and back, the hex view is built again from what was kept, stamps and all.
    f.terminal->hexViewAction()->trigger();
    f.terminal->hexViewAction()->trigger();
    check(f.log());
}

void TestTerminal::toolsAreKeptInTheSettings_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(Terminal::toggles().size()); ++row)
        QTest::newRow(Terminal::toggles()[row].key) << row;
}

// Every on-off choice of the Tools menu: its default, then changed from the menu, it is in the
// settings file by its key and comes back in the next terminal, switching what it switches.
void TestTerminal::toolsAreKeptInTheSettings()
{
    QFETCH(int, row);
    const Terminal::Toggle& toggle = Terminal::toggles()[row];
    const QString key = QString::fromLatin1(toggle.key);
    {
        Fixture f;
        QAction* action = f.terminal->toggleAction(toggle);
        QCOMPARE(action->text(), QString::fromLatin1(toggle.caption));
        QVERIFY(f.terminal->toolsButton()->menu()->actions().contains(action));
        QCOMPARE(action->isChecked(), toggle.byDefault); // Reconnect is on unless turned off
        QCOMPARE(((*f.terminal).*toggle.isSwitched)(), toggle.byDefault);
        action->trigger();
        // A choice that switches nothing fails here.
        QCOMPARE(((*f.terminal).*toggle.isSwitched)(), !toggle.byDefault);
    }
    QSettings().sync();
    const QString text = FileText(QSettings().fileName());
    QVERIFY2(text.contains(QStringLiteral("[Terminal]")), qPrintable(text));
    const QString stored =
        key.section(u'/', 1) + u'=' + (toggle.byDefault ? QLatin1String("false") : QLatin1String("true"));
    QVERIFY2(text.contains(stored), qPrintable(text));

    Fixture again;
    QCOMPARE(again.terminal->toggleAction(toggle)->isChecked(), !toggle.byDefault);
    QCOMPARE(((*again.terminal).*toggle.isSwitched)(), !toggle.byDefault);
}

void TestTerminal::everyControlHasAName()
{
    // At 9600 a 20000-byte file takes 20 s: its progress shows meanwhile.
    Fixture f(QStringLiteral("9600,n,8,1"));
    const QString path = m_files.filePath(QStringLiteral("named.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(endlessLine(20000));
    }
    f.dialogs.files << path;
    f.terminal->sendFileAction()->trigger();
    QVERIFY(f.terminal->sendProgress()->isVisible());
    QStringList nameless;
    int controls = 0;
    for (QWidget* w : f.terminal->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<TerminalEdit*>(w) ||
                             qobject_cast<QProgressBar*>(w);
        if (!control || !w->isVisibleTo(f.terminal) || qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        ++controls;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        if (name.remove(QLatin1Char('&')).trimmed().isEmpty())
            nameless << w->objectName() + QStringLiteral(" (") + w->metaObject()->className() +
                            QLatin1Char(')');
    }
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
    QCOMPARE(controls, 9); // the log, the send line's four, Clear, Tools, the progress and Exit
    f.terminal->CloseTerminal();
}

void TestTerminal::logFileHoldsEveryByte()
{
    writeSettingsText(QStringLiteral("[Terminal]\nScrollback=4096\n"));
    Fixture f;
    const QString path = m_files.filePath(QStringLiteral("every-byte.log"));
    QFile::remove(path);
    f.dialogs.files << path;
    f.terminal->logToFileAction()->trigger();
    QVERIFY(f.terminal->isLogging());
    QCOMPARE(f.dialogs.asked.last().kind, QStringLiteral("save"));

    // Far more than the scroll-back holds, every byte value, and CR LF split across writes.
    QByteArray expected = everyByte() + endlessLine(30000) + "\r";
    writeInPieces(f.pty, expected);
    QTRY_COMPARE(FileBytes(path), expected);
    QTest::keyClick(f.terminal->terminalLog(), Qt::Key_Q); // the user's typing is part of the session
    expected += "q";
    QVERIFY(f.pty.write("\n"));
    expected += "\n";
    QTRY_COMPARE(FileBytes(path), expected);

    f.terminal->logToFileAction()->trigger(); // stop
    QVERIFY(!f.terminal->isLogging());
    QVERIFY(f.log().contains(QStringLiteral("Logging to %1 stopped").arg(path)));
    QVERIFY(f.pty.write("after"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("after")));
    QCOMPARE(FileBytes(path), expected);
}

void TestTerminal::logFileAppends()
{
    const QString path = m_files.filePath(QStringLiteral("appended.log"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write("earlier session\n");
    }
    writeSettingsText(QStringLiteral("[Terminal]\nLogToFile=true\nLogFile=%1\n").arg(path));
    Fixture f; // logging goes on where it was left
    QVERIFY(f.terminal->isLogging());
    QVERIFY(f.terminal->logToFileAction()->isChecked());
    QVERIFY(f.pty.write("today"));
    QTRY_COMPARE(FileBytes(path), QByteArray("earlier session\ntoday"));
}

namespace {
// What a log file's name may stand for, made in folder: "new" (nothing there), "file" (a
// regular file holding "earlier\n"), "link to file", "FIFO", "link to FIFO", "device" (a
// node of the null device made here), "folder", "link loop". A FIFO comes with its
// watchdog, freeing a writer stuck opening it.
struct LogTarget {
    QString path;
    QString realFile; // where a regular file's bytes are
    std::unique_ptr<faulty::FifoWithWatchdog> fifo;
    bool ok = true;
};

LogTarget makeLogTarget(const QString& folder, const QString& kind)
{
    LogTarget target;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/earlier.log");
    target.path = folder + QStringLiteral("/session.log");
    target.realFile = target.path;
    const auto linkTo = [&](const QString& to) { target.ok = QFile::link(to, target.path); };
    if (kind == QLatin1String("file")) {
        WriteFile(target.path, "earlier\n");
    } else if (kind == QLatin1String("link to file")) {
        WriteFile(file, "earlier\n");
        linkTo(file);
        target.realFile = file;
    } else if (kind == QLatin1String("FIFO") || kind == QLatin1String("link to FIFO")) {
        const QString fifo = kind == QLatin1String("FIFO") ? target.path : folder + QStringLiteral("/pipe");
        target.fifo = std::make_unique<faulty::FifoWithWatchdog>(fifo, 5000, faulty::FifoEnd::Write);
        target.ok = target.fifo->ok();
        if (kind != QLatin1String("FIFO"))
            linkTo(fifo);
    } else if (kind == QLatin1String("device")) {
        target.ok = ::mknod(QFile::encodeName(target.path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    } else if (kind == QLatin1String("folder")) {
        target.ok = QDir().mkpath(target.path);
    } else if (kind == QLatin1String("link loop")) {
        target.ok = QFile::link(folder + QStringLiteral("/other.log"), target.path) &&
                    QFile::link(target.path, folder + QStringLiteral("/other.log"));
    }
    return target;
}
} // namespace

// Tools > Log to File... on every kind of name: a file that is there is asked about (append,
// replace or cancel); what is no regular file is refused with the reason, without a question
// and without being opened; the terminal stays connected throughout.
void TestTerminal::logFileIsAskedForAndChecked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");            // to "Existing File"; 0 when it must not be asked
    QTest::addColumn<QByteArray>("afterwards"); // the file's bytes; empty when refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a new file") << "new" << 0 << QByteArray("line") << "";
    QTest::newRow("a file, appended") << "file" << int(QMessageBox::Yes) << QByteArray("earlier\nline") << "";
    QTest::newRow("a file, replaced") << "file" << int(QMessageBox::No) << QByteArray("line") << "";
    QTest::newRow("a file, cancelled") << "file" << int(QMessageBox::Cancel) << QByteArray("earlier\n") << "";
    QTest::newRow("a link to a file, appended")
        << "link to file" << int(QMessageBox::Yes) << QByteArray("earlier\nline") << "";
    QTest::newRow("a link to a file, replaced")
        << "link to file" << int(QMessageBox::No) << QByteArray("line") << "";
    QTest::newRow("a FIFO") << "FIFO" << 0 << QByteArray() << "it is a FIFO (named pipe), not a file";
    QTest::newRow("a link to a FIFO")
        << "link to FIFO" << 0 << QByteArray() << "it is a FIFO (named pipe), not a file";
    QTest::newRow("a device") << "device" << 0 << QByteArray() << "it is a device, not a file";
    QTest::newRow("a folder") << "folder" << 0 << QByteArray() << "it is a folder";
    QTest::newRow("a loop of links") << "link loop" << 0 << QByteArray()
                                     << QString::fromLocal8Bit(std::strerror(ELOOP));
}

void TestTerminal::logFileIsAskedForAndChecked()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(QByteArray, afterwards);
    QFETCH(QString, refusal);
    LogTarget target = makeLogTarget(m_files.filePath(QStringLiteral("log-target")), kind);
    if (!target.ok && kind == QLatin1String("device"))
        QSKIP("making a device node needs root");
    QVERIFY(target.ok);
    Fixture f;
    f.dialogs.files << target.path;
    if (answer)
        f.dialogs.answers << QMessageBox::StandardButton(answer);
    f.terminal->logToFileAction()->trigger();

    QCOMPARE(f.dialogs.asked.first().kind, QStringLiteral("save"));
    QStringList titles = f.dialogs.titles();
    titles.removeFirst();
    const bool logging = refusal.isEmpty() && answer != QMessageBox::Cancel;
    QCOMPARE(f.terminal->isLogging(), logging);
    QCOMPARE(f.terminal->logToFileAction()->isChecked(), logging);
    QCOMPARE(QSettings().value(QStringLiteral("Terminal/LogToFile"), false).toBool(), logging);
    if (answer) {
        QCOMPARE(titles, QStringList{QStringLiteral("Existing File")});
        QCOMPARE(f.dialogs.asked[1].text,
                 QStringLiteral("\"session.log\" exists.\r\n\r\nYes adds this session to its end, No "
                                "replaces it."));
        QCOMPARE(f.dialogs.asked[1].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    } else if (!refusal.isEmpty()) {
        QCOMPARE(titles, QStringList{QStringLiteral("Error")});
        QCOMPARE(f.dialogs.asked[1].text,
                 QStringLiteral("Cannot write the log file %1: %2.").arg(target.path, refusal));
    } else {
        QCOMPARE(titles, QStringList());
    }

    // The terminal goes on as before, and the file holds the session, or what it held.
    QVERIFY(f.terminal->port().isOpen());
    QVERIFY(f.pty.write("line"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("line")));
    if (!afterwards.isEmpty())
        QTRY_COMPARE(FileBytes(target.realFile), afterwards);
    if (kind.startsWith(QLatin1String("link")))
        QVERIFY(QFileInfo(target.path).isSymLink()); // the link stays a link
    if (target.fifo)
        QVERIFY(!target.fifo->fired()); // never opened: nothing waited for a reader
    if (kind == QLatin1String("device"))
        QVERIFY(!QFileInfo(target.path).isFile()); // still the node, not a file put in its place
}

// A log file kept in the settings that has since become something else is not opened: the
// terminal opens and connects all the same, and says why it does not log.
void TestTerminal::aLogFileThatIsNoFileIsNotResumed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a FIFO") << "FIFO"
                            << "it is a FIFO (named pipe), not a file";
    QTest::newRow("a device") << "device"
                              << "it is a device, not a file";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder";
}

void TestTerminal::aLogFileThatIsNoFileIsNotResumed()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    LogTarget target = makeLogTarget(m_files.filePath(QStringLiteral("log-target")), kind);
    if (!target.ok && kind == QLatin1String("device"))
        QSKIP("making a device node needs root");
    QVERIFY(target.ok);
    writeSettingsText(QStringLiteral("[Terminal]\nLogToFile=true\nLogFile=%1\n").arg(target.path));
    Fixture f;
    QVERIFY(f.terminal->isVisible());
    QVERIFY(f.terminal->port().isOpen());
    QVERIFY(!f.terminal->isLogging());
    QVERIFY(!f.terminal->logToFileAction()->isChecked());
    QVERIFY2(f.log().contains(QStringLiteral("Cannot go on logging to %1: %2").arg(target.path, refusal)),
             qPrintable(f.log()));
    QTest::keyClick(f.terminal->terminalLog(), Qt::Key_K);
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("k"));
    if (target.fifo)
        QVERIFY(!target.fifo->fired());
}

void TestTerminal::reconnectsWhenTheDeviceComesBack_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("reconnect") << true;
    QTest::newRow("reconnect off") << false;
}

void TestTerminal::reconnectsWhenTheDeviceComesBack()
{
    QFETCH(bool, reconnect);
    // The adapter's stable name: a link that goes when it is pulled and comes back to a new device.
    const QString link = m_files.filePath(QStringLiteral("ttyK4750"));
    QFile::remove(link);
    auto first = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(first->slavePath(), link));
    Fixture f(FastSettings, link);
    f.terminal->reconnectAction()->setChecked(reconnect);
    QVERIFY(f.terminal->port().isOpen());
    QVERIFY(first->write("before the replug\r\n"));
    QTRY_VERIFY(f.log().contains(QStringLiteral("before the replug")));

    QVERIFY(QFile::remove(link));
    first.reset(); // the device is gone
    QTRY_VERIFY(!f.terminal->port().isOpen());
    QTRY_VERIFY(f.log().contains(QStringLiteral("was lost")));
    QVERIFY(f.terminal->windowTitle().endsWith(QStringLiteral("(not connected)")));
    // While the terminal watches for the device, no box stands in the way; without the watch
    // the user is told in one.
    QCOMPARE(f.dialogs.asked.size(), reconnect ? 0 : 1);
    QTest::qWait(700); // while it stays away nothing more is said
    QCOMPARE(f.log().count(QStringLiteral("was lost")), 1);
    // Keys typed meanwhile are refused where they are typed, not shown as if sent.
    QTest::keyClicks(f.terminal->terminalLog(), QStringLiteral("meanwhile"));
    QVERIFY2(!f.log().contains(QStringLiteral("meanwhile")), qPrintable(f.log()));
    QCOMPARE(f.log().count(QStringLiteral("Not connected: what you type is not sent")), 1);

    PtyPair second;
    QVERIFY(QFile::link(second.slavePath(), link));
    if (!reconnect) {
        QTest::qWait(1500);
        QVERIFY(!f.terminal->port().isOpen());
        return;
    }
    QTRY_VERIFY(f.terminal->port().isOpen());
    QVERIFY2(f.log().contains(QStringLiteral("Reconnected to COM1 (%1)").arg(link)), qPrintable(f.log()));
    QCOMPARE(f.terminal->windowTitle(),
             QStringLiteral("Terminal Window - COM1 (%1) %2").arg(link, FastSettings));
    QVERIFY(f.log().startsWith(QStringLiteral("before the replug\n"))); // the log is kept
    QVERIFY(second.write("after"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("after")));
    QTest::keyClick(f.terminal->terminalLog(), Qt::Key_Y);
    QTRY_COMPARE((second.read(), second.received()), QByteArray("y")); // nothing typed meanwhile
    QVERIFY(f.log().endsWith(QStringLiteral("aftery")));
    QVERIFY(f.dialogs.asked.isEmpty());
}

void TestTerminal::sendsAFileAtTheLinePace()
{
    Fixture f;
    const QString path = m_files.filePath(QStringLiteral("send.bin"));
    const QByteArray content = everyByte().repeated(8);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    f.dialogs.files << path;
    f.terminal->sendFileAction()->trigger();
    QVERIFY(f.terminal->isSending());
    QVERIFY(f.terminal->sendProgress()->isVisible());
    QTRY_VERIFY(!f.terminal->isSending());
    QTRY_COMPARE((f.pty.read(), f.pty.received()), content);
    QCOMPARE(f.terminal->sendProgress()->value(), 100);
    QVERIFY(!f.terminal->sendProgress()->isVisible());
    QVERIFY(f.log().contains(QStringLiteral("Sent %1 (2048 bytes)").arg(path)));
    QCOMPARE(QSettings().value(QStringLiteral("Terminal/SendFolder")).toString(), m_files.path());
}

void TestTerminal::escStopsSendingAndLeavesTheWindowOpen()
{
    // At 9600 a 20000-byte file takes 20 s: Esc comes long before the end.
    Fixture f(QStringLiteral("9600,n,8,1"));
    const QString path = m_files.filePath(QStringLiteral("long.txt"));
    const QByteArray content = endlessLine(20000);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    f.dialogs.files << path;
    f.terminal->sendFileAction()->trigger();
    QTRY_VERIFY(!(f.pty.read(), f.pty.received()).isEmpty());
    QTest::qWait(300);
    QTest::keyClick(f.terminal->terminalLog(), Qt::Key_Escape);
    QVERIFY(!f.terminal->isSending());
    QVERIFY(f.terminal->isVisible()); // the first Esc stops the sending, not the window
    QVERIFY(f.terminal->port().isOpen());
    QVERIFY(f.log().contains(QStringLiteral("Sending stopped after")));
    QTest::qWait(300);
    f.pty.read();
    const QByteArray sent = f.pty.received();
    QVERIFY2(sent.size() < content.size() / 4, qPrintable(QString::number(sent.size())));
    QVERIFY(content.startsWith(sent));
    QTest::qWait(200);
    QCOMPARE(f.pty.read(), QByteArray()); // nothing more goes out
    QTest::keyClick(f.terminal->terminalLog(), Qt::Key_Escape);
    QVERIFY(!f.terminal->isVisible()); // and the next is Exit
}

// The log holds what Send File put on the line, in its place among what arrived and what was
// typed: the whole file, or when Esc stops it, exactly what the far end got.
void TestTerminal::whatSendFileSendsIsLogged_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("sent to its end") << FastSettings << false;
    // At 9600 a 20000-byte file takes 20 s: Esc comes long before the end.
    QTest::newRow("stopped with Esc") << QStringLiteral("9600,n,8,1") << true;
}

void TestTerminal::whatSendFileSendsIsLogged()
{
    QFETCH(QString, settings);
    QFETCH(bool, stopped);
    Fixture f(settings);
    const QString logPath = m_files.filePath(QStringLiteral("sent-file.log"));
    QFile::remove(logPath);
    f.dialogs.files << logPath;
    f.terminal->logToFileAction()->trigger();
    QVERIFY(f.terminal->isLogging());
    const QString path = m_files.filePath(QStringLiteral("to-send.bin"));
    const QByteArray content = stopped ? endlessLine(20000) : everyByte().repeated(12);
    WriteFile(path, content);

    QVERIFY(f.pty.write("ready\r\n"));
    QTRY_COMPARE(FileBytes(logPath), QByteArray("ready\r\n"));
    // A key typed just before is on the line before the file, and is no byte of the file: the
    // sending still ends.
    QTest::keyClick(f.terminal->terminalLog(), Qt::Key_A);
    f.dialogs.files << path;
    f.terminal->sendFileAction()->trigger();
    QVERIFY(f.terminal->isSending());
    if (stopped) {
        QTRY_VERIFY((f.pty.read(), f.pty.received()).size() > 100);
        QTest::keyClick(f.terminal->terminalLog(), Qt::Key_Escape);
        QVERIFY(!f.terminal->isSending());
        // What the far end got, and not a byte more.
        QTRY_COMPARE(FileBytes(logPath), "ready\r\n" + (f.pty.read(), f.pty.received()));
        QVERIFY(f.pty.received().size() < 1 + 100 + content.size() / 4);
    } else {
        QTRY_COMPARE((f.pty.read(), f.pty.received()), "a" + content);
        QTRY_VERIFY(!f.terminal->isSending());
    }
    const QByteArray sent = f.pty.received();
    QTest::keyClick(f.terminal->terminalLog(), Qt::Key_B);
    QVERIFY(f.pty.write("done"));
    QTRY_COMPARE(FileBytes(logPath), "ready\r\n" + sent + "bdone");
    QVERIFY(sent.startsWith("a" + content.left(100)));
}

void TestTerminal::aFileThatShrinksWhileSentStopsAndSaysSo()
{
    // Another program cuts the file short while it is being sent.
    Fixture f(QStringLiteral("9600,n,8,1"));
    const QString path = m_files.filePath(QStringLiteral("shrinking.txt"));
    const QByteArray content = endlessLine(20000);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    f.dialogs.files << path;
    f.terminal->sendFileAction()->trigger();
    QTRY_VERIFY(!(f.pty.read(), f.pty.received()).isEmpty());
    QVERIFY(QFile::resize(path, 100));
    QTRY_VERIFY(!f.terminal->isSending());
    QVERIFY2(f.log().contains(QRegularExpression(QStringLiteral(
                 "Sending stopped after \\d+ of 20000 bytes: it ended after \\d+ of 20000 bytes"))),
             qPrintable(f.log()));
    QVERIFY(!f.log().contains(QStringLiteral("--- Sent ")));
    QVERIFY(!f.terminal->sendProgress()->isVisible());
    QTest::qWait(200);
    f.pty.read();
    QVERIFY(content.startsWith(f.pty.received()));
    QVERIFY(f.terminal->port().isOpen());
}

void TestTerminal::onlyARegularFileIsSent()
{
    Fixture f;
    const QString path = m_files.filePath(QStringLiteral("a-fifo"));
    faulty::FifoWithWatchdog fifo(path);
    QVERIFY(fifo.ok());
    f.dialogs.files << path;
    f.terminal->sendFileAction()->trigger();
    QVERIFY(!f.terminal->isSending());
    QCOMPARE(f.dialogs.asked.size(), 2); // the file dialog, then the refusal
    QCOMPARE(f.dialogs.asked[1].text, QStringLiteral("Cannot send %1: it is not a regular file.").arg(path));
    QVERIFY(!fifo.fired()); // never opened: nothing waited for a writer
}

void TestTerminal::logFileOnAFullDiskSaysSo()
{
    // A terminal in a child process whose files may not grow past 4096 bytes, as on a full disk.
    PtyPair pty;
    const QString path = m_files.filePath(QStringLiteral("full-disk.log"));
    QFile::remove(path);
    QProcess child;
    child.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--log-helper"), pty.slavePath(), path});
    QVERIFY(child.waitForReadyRead(10000)); // "open" once logging
    QCOMPARE(child.readLine().trimmed(), QByteArray("open"));
    const QByteArray stream = endlessLine(10000);
    writeInPieces(pty, stream);
    QVERIFY(child.waitForFinished(15000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit); // not killed by SIGXFSZ
    const QString log = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(log.contains(QStringLiteral("stopped, the file could not be written")), qPrintable(log));
    QCOMPARE(FileBytes(path), stream.left(4096)); // everything up to the full disk, in order
}

// The child of logFileOnAFullDiskSaysSo: logs a terminal session to a file until the file
// cannot be written, then prints the log.
static int runLogHelper(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    useTemporarySettings(settingsDir);
    QSettings().setValue(QStringLiteral("Terminal/LogToFile"), true);
    QSettings().setValue(QStringLiteral("Terminal/LogFile"), QString::fromLocal8Bit(argv[3]));
    QSettings().sync();
    ScriptedDialogs dialogs;
    SerialLink mainPort(8092);
    mainPort.setDevice(QString::fromLocal8Bit(argv[2]));
    mainPort.setSettings(FastSettings);
    Terminal terminal(mainPort);
    terminal.show();
    terminal.Form_Activate();
    if (!terminal.isLogging() || !terminal.port().isOpen())
        return 1;
    std::printf("open\n");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    while (terminal.isLogging() && clock.elapsed() < 10000)
        QTest::qWait(20);
    QTest::qWait(100);
    std::printf("%s\n", qPrintable(terminal.view().textLog()));
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--log-helper") == 0)
        return runLogHelper(argc, argv);
    QApplication app(argc, argv);
    TestTerminal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Terminal.moc"

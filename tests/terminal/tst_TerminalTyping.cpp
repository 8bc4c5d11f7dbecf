// What the user sends, against real pseudo-terminals: pasting (an empty clipboard too), the
// send line with its history, text or hexadecimal bytes and line ends, and typing that is
// refused while the port is not open.
#include "Ser2netRun.h"
#include "TerminalFixture.h"
#include "TestFiles.h"
#include "terminal/SendLine.h"
#include "terminal/SendText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

namespace {
// The clipboard as other programs leave it.
void setClipboard(const QString& state)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (state == QLatin1String("no data")) {
        clipboard->clear();
    } else if (state == QLatin1String("no formats")) {
        clipboard->setMimeData(new QMimeData); // what a desktop clipboard with no owner gives
    } else if (state == QLatin1String("an image only")) {
        // The clipboard takes ownership of the data handed to setMimeData, so nothing here deletes
        // it.
        auto* data = new QMimeData;
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        clipboard->setMimeData(data);
    } else if (state == QLatin1String("empty text")) {
        // Unlike "no formats", text is set here, but it has no characters, so a paste that only
        // asks whether there is text still has an empty string to deal with.
        auto* data = new QMimeData;
        data->setText(QString());
        clipboard->setMimeData(data);
    } else {
        clipboard->setText(state);
    }
}

// The three ways a user pastes into the log.
void pasteBy(const QString& way, TerminalEdit* log)
{
    // The two key ways go through the log's own key handling; another name, "menu" among them,
    // falls through to paste(). A misspelt name would therefore still paste and hide that its key
    // was not tried.
    if (way == QLatin1String("Ctrl+V"))
        QTest::keyClick(log, Qt::Key_V, Qt::ControlModifier);
    else if (way == QLatin1String("Shift+Insert"))
        QTest::keyClick(log, Qt::Key_Insert, Qt::ShiftModifier);
    else
        log->paste(); // what the log's context menu does
}

// The names must match the strings pasteBy compares with. They serve both as loop values and as
// parts of data row names.
const QStringList PasteWays = {QStringLiteral("Ctrl+V"), QStringLiteral("Shift+Insert"),
                               QStringLiteral("menu")};
} // namespace

// Drives the log and the send line as a user would and compares the bytes that reach the other end
// of a pseudo-terminal with those expected. The test slots build their own Fixture, so the windows
// and ports of one do not reach the next; what outlives a Fixture is the settings, the clipboard
// and the files in the temporary directories. Slots ending in _data supply the rows for the slot
// of the same name, which runs once per row.
class TestTerminalTyping : public QObject {
    Q_OBJECT
    QTemporaryDir m_settingsDir;
    // Holds the log file written by sendLineSendsHexBytes, apart from the settings; the directory
    // goes when the test object does.
    QTemporaryDir m_files;

private slots:
    // Runs once, ahead of init(), which deletes a settings group: the settings must point at the
    // temporary directory by then.
    void initTestCase() { useTemporarySettings(m_settingsDir); }
    // Runs before each test and each data row. The send line's mode and line end are kept in this
    // group, and tests count key presses from the defaults: with LF left over, the one Up meant to
    // reach None would stop at CR.
    void init() { QSettings().remove(QStringLiteral("Terminal")); }

    void whatIsTypedGoesOutAtOnce_data();
    void whatIsTypedGoesOutAtOnce();
    void pastingNothingDoesNothing_data();
    void pastingNothingDoesNothing();
    void pastedTextGoesOutAsTyped_data();
    void pastedTextGoesOutAsTyped();
    void pastingWhileNotConnectedIsRefused();
    void controlKeysInTheLog_data();
    void controlKeysInTheLog();

    void sendLineSendsTextWithItsLineEnd_data();
    void sendLineSendsTextWithItsLineEnd();
    void sendLineSendsHexBytes();
    void byte255BothWaysOverRfc2217();
    void sendLineRefusesWhatIsNoBytes_data();
    void sendLineRefusesWhatIsNoBytes();
    void sendLineHistory();
    void sendLineWhileNotConnectedKeepsTheText();
    void sendLineChoicesAreKeptInTheSettings();
    void hexBytes_data();
    void hexBytes();
};

// Enter is a CR on the line, not LF, and a pasted "AT\n" has its line end turned into the same CR.
// The send line adds its default line end, CR too.
void TestTerminalTyping::whatIsTypedGoesOutAtOnce_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a key") << QStringLiteral("key") << QByteArray("k");
    QTest::newRow("Enter") << QStringLiteral("Enter") << QByteArray("\r");
    QTest::newRow("a paste") << QStringLiteral("Ctrl+V") << QByteArray("AT\r");
    QTest::newRow("the send line") << QStringLiteral("send line") << QByteArray("ATZ\r");
}

void TestTerminalTyping::whatIsTypedGoesOutAtOnce()
{
    QFETCH(QString, way);
    QFETCH(QByteArray, bytes);
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    if (way == QLatin1String("key")) {
        QTest::keyClick(log, Qt::Key_K);
    } else if (way == QLatin1String("Enter")) {
        QTest::keyClick(log, Qt::Key_Return);
    } else if (way == QLatin1String("Ctrl+V")) {
        setClipboard(QStringLiteral("AT\n"));
        pasteBy(way, log);
    } else {
        f.terminal->sendLine()->textEdit()->setText(QStringLiteral("ATZ"));
        QTest::keyClick(f.terminal->sendLine()->textEdit(), Qt::Key_Return);
    }
    // On the line before the event loop has run again: nothing waits for its next turn.
    QByteArray arrived;
    // Reads the pseudo-terminal directly, up to 20 times 100 ms, and stops once enough bytes are
    // in. QTRY_COMPARE would not do here: it runs the event loop while it waits, so bytes put off
    // to a later turn would pass as sent at once.
    for (int i = 0; i < 20 && arrived.size() < bytes.size(); ++i)
        arrived += f.pty.readWithin(100);
    QCOMPARE(arrived, bytes);
}

// Ctrl and a letter goes out as its control character, as on any terminal, and Ctrl+A and
// Ctrl+C then also select all and copy, as in a text box; Ctrl+Shift and the letter (and
// Ctrl+Insert) copy, paste and select all without sending anything. The keys come as X gives
// them: Ctrl+Shift+C carries the text 0x03 too.
void TestTerminalTyping::controlKeysInTheLog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The text the key event carries, given by hand because QTest::keyClick would make up its own
    // from the key.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("effect"); // "copy", "select all", "paste" or ""
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << "\x01" << QByteArray("\x01") << "select all";
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << "\x03" << QByteArray("\x03") << "copy";
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << "\x18" << QByteArray("\x18") << "";
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << "\x1a" << QByteArray("\x1a") << "";
    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << ctrl << "\x0c" << QByteArray("\x0c") << "";
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << ctrl << "\x04" << QByteArray("\x04") << "";
    // The text is 0x03 as for Ctrl+C, yet nothing may go out, so Shift has to be looked at before
    // the text is sent.
    QTest::newRow("Ctrl+Shift+C") << int(Qt::Key_C) << ctrlShift << "\x03" << QByteArray() << "copy";
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << "" << QByteArray() << "copy";
    QTest::newRow("Ctrl+Shift+A") << int(Qt::Key_A) << ctrlShift << "\x01" << QByteArray() << "select all";
    // The bytes sent come from the clipboard, which the test fills with "AT\n"; the 0x16 of the
    // key itself must not be among them.
    QTest::newRow("Ctrl+Shift+V") << int(Qt::Key_V) << ctrlShift << "\x16" << QByteArray("AT\r") << "paste";
}

void TestTerminalTyping::controlKeysInTheLog()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    QFETCH(QString, effect);
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    QVERIFY(f.pty.write("hello world\r\nOK"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("OK")));
    log->select({0, 6}, {0, 11}); // "world"
    // Differs from the selected text on purpose, so the clipboard tells afterwards whether the key
    // copied: "world" if it did, "AT\n" if it did not.
    setClipboard(QStringLiteral("AT\n"));
    QTest::sendKeyEvent(QTest::Click, log, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QByteArray arrived;
    // For a row that sends nothing the condition is false from the start (0 < 0) and the loop is
    // skipped.
    for (int i = 0; i < 10 && arrived.size() < sent.size(); ++i)
        arrived += f.pty.readWithin(100);
    // Looks for bytes too many. Where nothing should go out, this is the first read, so it waits
    // 200 ms to give a stray byte time to arrive; otherwise it takes what is already there.
    arrived += f.pty.readWithin(sent.isEmpty() ? 200 : 0);
    QCOMPARE(arrived, sent);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             effect == QLatin1String("copy") ? QStringLiteral("world") : QStringLiteral("AT\n"));
    // Copying must leave "world" selected and selecting all must cover the whole log. The other
    // rows accept whatever selection is left.
    QCOMPARE(log->selectedText(), effect == QLatin1String("select all") ? f.log()
                                  : effect == QLatin1String("copy")     ? QStringLiteral("world")
                                                                        : log->selectedText());
    // A control key types nothing into the log; a paste shows there as typed.
    QCOMPARE(f.log(), effect == QLatin1String("paste") ? QStringLiteral("hello worldAT\n\nOK")
                                                       : QStringLiteral("hello world\nOK"));
}

// Four clipboards, port open or not, two views: 16 rows, and the test tries the three ways of
// pasting in each.
void TestTerminalTyping::pastingNothingDoesNothing_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("hex");
    for (const char* clipboard : {"no data", "no formats", "an image only", "empty text"})
        for (const bool connected : {true, false})
            for (const bool hex : {false, true})
                QTest::addRow("%s, %s, %s", clipboard, connected ? "connected" : "not connected",
                              hex ? "hex view" : "text view")
                    << QString::fromLatin1(clipboard) << connected << hex;
}

void TestTerminalTyping::pastingNothingDoesNothing()
{
    QFETCH(QString, clipboard);
    QFETCH(bool, connected);
    QFETCH(bool, hex);
    // A path that names no device makes opening fail, which is how these tests get a terminal that
    // is not connected.
    Fixture f(FastSettings, connected ? QString() : QStringLiteral("/nonexistent/ttyQ2"));
    QCOMPARE(f.terminal->port().isOpen(), connected);
    if (connected) {
        // Leaves an unfinished line in the log, so that even a lone line end added by a paste
        // would change it.
        QVERIFY(f.pty.write("line\r\nhalf"));
        QTRY_VERIFY(f.textLog().endsWith(QStringLiteral("half")));
    }
    if (hex)
        f.terminal->hexViewAction()->trigger();
    // Taken after the view is switched, because log() gives what the current view shows, while
    // textLog() gives the text in either view. Both are compared, as a change to the text would
    // not show in the hex view.
    const QString before = f.log();
    const QString textBefore = f.textLog();
    for (const QString& way : PasteWays) {
        setClipboard(clipboard);
        pasteBy(way, f.terminal->terminalLog());
        // On a closed port this also means that an empty paste does not bring up the "Not
        // connected" notice that pasting real text does.
        QCOMPARE(f.log(), before);
        QCOMPARE(f.textLog(), textBefore);
    }
    // Lets the event loop run first; a read straight away could find nothing merely because it
    // came too early.
    QTest::qWait(50);
    QCOMPARE(f.pty.read(), QByteArray());
    QVERIFY(f.dialogs.asked.isEmpty());
    QVERIFY(f.terminal->isVisible());
}

void TestTerminalTyping::pastedTextGoesOutAsTyped_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("hex");
    for (const QString& way : PasteWays)
        for (const bool hex : {false, true})
            QTest::addRow("%s, %s", qPrintable(way), hex ? "hex view" : "text view") << way << hex;
}

void TestTerminalTyping::pastedTextGoesOutAsTyped()
{
    QFETCH(QString, way);
    QFETCH(bool, hex);
    Fixture f;
    // Typed before the view changes, so the paste has text in front of it: the "ab" that begins
    // both expected values below.
    QTest::keyClicks(f.terminal->terminalLog(), QStringLiteral("ab"));
    if (hex)
        f.terminal->hexViewAction()->trigger();
    // Line ends of any kind go out as Enter does; every character as its key would.
    setClipboard(QStringLiteral("AT\r\nZ\nq\xe9"));
    pasteBy(way, f.terminal->terminalLog());
    // read() is called for its effect: on each retry it moves what has arrived into received(),
    // which keeps everything since the start, "ab" included. The CR LF pair becomes one CR, not
    // two, the lone LF becomes one as well, and U+00E9 goes out as the single byte E9.
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("abAT\rZ\rq\xe9"));
    QCOMPARE(f.textLog(), QStringLiteral("abAT\nZ\nq\xe9"));
    if (hex)
        QCOMPARE(f.log(), QString()); // the hex view shows what arrives
    // Text the line cannot carry is refused, and said; nothing of it goes out.
    setClipboard(QStringLiteral("x\u2192y"));
    pasteBy(way, f.terminal->terminalLog());
    QVERIFY2(f.textLog().contains(QStringLiteral("Not sent: \"\u2192\" has no code")),
             qPrintable(f.textLog()));
    QTest::qWait(50);
    // read() returns only what came since the last call, so the earlier bytes do not count. The x
    // before the arrow has a code of its own; that it is missing too shows the whole text is
    // checked before its first byte is sent.
    QCOMPARE(f.pty.read(), QByteArray());
    QVERIFY(f.dialogs.asked.isEmpty());
}

void TestTerminalTyping::pastingWhileNotConnectedIsRefused()
{
    Fixture f(FastSettings, QStringLiteral("/nonexistent/ttyQ3"));
    QVERIFY(!f.terminal->port().isOpen());
    for (const QString& way : PasteWays) {
        setClipboard(QStringLiteral("hello"));
        pasteBy(way, f.terminal->terminalLog());
    }
    QVERIFY2(!f.log().contains(QStringLiteral("hello")), qPrintable(f.log()));
    // Three pastes, one notice: it is not repeated for each refusal.
    QCOMPARE(f.log().count(QStringLiteral("Not connected: what you type is not sent")), 1);
}

void TestTerminalTyping::sendLineSendsTextWithItsLineEnd_data()
{
    QTest::addColumn<int>("downs"); // from the default, CR
    QTest::addColumn<QByteArray>("end");
    // The box lists None, CR, LF and CR LF in that order, so from CR a step of -1 is one Up to
    // None and 2 is two Downs to CR LF.
    QTest::newRow("None") << -1 << QByteArray();
    QTest::newRow("CR") << 0 << QByteArray("\r");
    QTest::newRow("LF") << 1 << QByteArray("\n");
    QTest::newRow("CR LF") << 2 << QByteArray("\r\n");
}

void TestTerminalTyping::sendLineSendsTextWithItsLineEnd()
{
    QFETCH(int, downs);
    QFETCH(QByteArray, end);
    Fixture f;
    SendLine* line = f.terminal->sendLine();
    QVERIFY(line->isVisible());
    for (int i = 0; i < std::abs(downs); ++i)
        QTest::keyClick(line->lineEndBox(), downs > 0 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClicks(line->textEdit(), QStringLiteral("AT+X="));
    QTest::sendKeyEvent(QTest::Click, line->textEdit(), Qt::Key_Eacute, QStringLiteral("\xe9"),
                        Qt::NoModifier);
    QTest::qWait(50);
    QCOMPARE(f.pty.read(), QByteArray()); // nothing goes out while the line is written
    QTest::keyClick(line->textEdit(), Qt::Key_Return);
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("AT+X=\xe9") + end);
    QCOMPARE(line->textEdit()->text(), QString());
    QVERIFY(f.terminal->isVisible()); // Return belongs to the line, not to a button of the window
    // The log shows one newline for a line end of one byte or two, and none when no line end is
    // sent.
    QCOMPARE(f.textLog(), QStringLiteral("AT+X=\xe9") + (end.isEmpty() ? QString() : QStringLiteral("\n")));
    // The Send button sends the same way; an empty line sends its line end alone.
    line->sendButton()->click();
    // The box was emptied by the first send, so the click adds just one more line end. For None
    // that is no bytes, and the expected value stays as it was.
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("AT+X=\xe9") + end + end);
}

void TestTerminalTyping::sendLineSendsHexBytes()
{
    Fixture f;
    SendLine* line = f.terminal->sendLine();
    QTest::keyClick(line->modeBox(), Qt::Key_Down);
    QCOMPARE(line->mode(), SendMode::Hex);
    QVERIFY(!line->lineEndBox()->isEnabled()); // hex bytes are sent as written
    QTest::keyClicks(line->textEdit(), QStringLiteral("02 41 0d ff 00"));
    QTest::keyClick(line->textEdit(), Qt::Key_Enter);
    // The length 5 is needed because the bytes end in 00, where a QByteArray made from a plain
    // literal would stop.
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("\x02\x41\x0d\xff\x00", 5));
    // The log file gets what went out, exactly.
    const QString path = m_files.filePath(QStringLiteral("hex.log"));
    QFile::remove(path);
    // The answer for the file dialog has to be queued before the action that asks for it is
    // triggered.
    f.dialogs.files << path;
    f.terminal->logToFileAction()->trigger();
    QTest::keyClicks(line->textEdit(), QStringLiteral("1B5B41"));
    QTest::keyClick(line->textEdit(), Qt::Key_Return);
    // mid(5) skips the five bytes of the first send. "1B5B41" without blanks is read as three
    // bytes, 1B 5B 41, which is ESC, "[" and "A".
    QTRY_COMPARE((f.pty.read(), f.pty.received().mid(5)), QByteArray("\x1b[A"));
    // Holds just the second send, because logging began after the first.
    QCOMPARE(FileBytes(path), QByteArray("\x1b[A"));
}

// A printer behind an RFC 2217 server, where 255 is Telnet's escape on the wire: the hex send
// and the hex view still carry exactly the bytes of the line, 255 among them.
void TestTerminalTyping::byte255BothWaysOverRfc2217()
{
    // The false keeps the fixture from bringing up the terminal yet: the device's address contains
    // the server's port number, known only once the server runs. The test therefore sets the
    // device first and then shows and activates the terminal itself.
    Fixture f(FastSettings, QString(), false);
    Ser2netRun server;
    QVERIFY(server.start(f.pty.slavePath(), QStringLiteral("telnet(rfc2217),tcp")));
    SetDeviceForPort(1, QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port()));
    f.terminal->show();
    f.terminal->Form_Activate();
    QTRY_VERIFY_WITH_TIMEOUT(f.terminal->windowTitle().contains(QLatin1String("rfc2217://")), 10000);
    SendLine* line = f.terminal->sendLine();
    QTest::keyClick(line->modeBox(), Qt::Key_Down);
    QCOMPARE(line->mode(), SendMode::Hex);
    // Two FF in a row are the telling case: Telnet sends a data byte 255 doubled, so these two
    // travel as four, and a side that failed to double or to halve them would change the count.
    // The 00 and the FE, itself a Telnet command code after 255, must come through as plain data.
    QTest::keyClicks(line->textEdit(), QStringLiteral("ff ff 41 ff 00 fe"));
    QTest::keyClick(line->textEdit(), Qt::Key_Enter);
    QTRY_COMPARE_WITH_TIMEOUT((f.pty.read(), f.pty.received()), QByteArray("\xff\xff\x41\xff\x00\xfe", 6),
                              10000);

    f.terminal->hexViewAction()->trigger();
    QVERIFY(f.pty.write(QByteArray("\xff\x42\xff\xff\x00\xfd", 6)));
    // Six bytes of two digits with five blanks between them make 17 characters; whatever the hex
    // view puts after them on the row is left out.
    QTRY_COMPARE_WITH_TIMEOUT(f.log().left(17), QStringLiteral("FF 42 FF FF 00 FD"), 10000);
}

void TestTerminalTyping::sendLineRefusesWhatIsNoBytes_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    // The 02 is a good byte, but the test expects nothing on the line: one bad word refuses the
    // whole text.
    QTest::newRow("not a hex digit") << true << QStringLiteral("02 4G")
                                     << QStringLiteral("\"4G\" is not a hexadecimal byte");
    QTest::newRow("odd digits") << true << QStringLiteral("410")
                                << QStringLiteral("odd number of hexadecimal digits");
    QTest::newRow("no such character")
        << false << QStringLiteral("a\u2192b") << QStringLiteral("\"\u2192\" has no code");
}

void TestTerminalTyping::sendLineRefusesWhatIsNoBytes()
{
    QFETCH(bool, hex);
    QFETCH(QString, text);
    QFETCH(QString, said);
    Fixture f;
    SendLine* line = f.terminal->sendLine();
    line->setMode(hex ? SendMode::Hex : SendMode::Text);
    line->textEdit()->setText(text);
    QTest::keyClick(line->textEdit(), Qt::Key_Return);
    QVERIFY2(f.textLog().contains(QStringLiteral("--- Not sent: ")) && f.textLog().contains(said),
             qPrintable(f.textLog()));
    QCOMPARE(line->textEdit()->text(), text); // kept, to be mended
    QTest::qWait(50);
    QCOMPARE(f.pty.read(), QByteArray());
    // Refused text does not enter the history; it is still in the box.
    QVERIFY(line->history().entries().isEmpty());
}

void TestTerminalTyping::sendLineHistory()
{
    Fixture f;
    SendLine* line = f.terminal->sendLine();
    QLineEdit* edit = line->textEdit();
    for (const QString& text :
         {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("two"), QStringLiteral("three")}) {
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // 18 bytes in all: 4 for "one" with its CR, 4 for each "two" and 6 for "three". The repeated
    // "two" is sent both times, although the history keeps it once.
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("one\rtwo\rtwo\rthree\r"));
    QTest::keyClicks(edit, QStringLiteral("dr")); // a draft, kept while browsing
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("three"));
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("two")); // a repeat is one entry
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("one"));
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("one")); // the oldest stays
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(edit->text(), QStringLiteral("two"));
    // The first Down goes from "two" to "three", the second goes past the newest entry and back to
    // the draft.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(edit->text(), QStringLiteral("dr"));
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Return); // a recalled line is sent again
    // mid(18) skips the four lines sent before. Two Ups from the draft pass "three" and reach
    // "two", and the draft is not sent with it.
    QTRY_COMPARE((f.pty.read(), f.pty.received().mid(18)), QByteArray("two\r"));
    // "two" is in the list again because "three" came between: a line is left out only when it
    // repeats the entry just before it.
    QCOMPARE(line->history().entries(), (QStringList{QStringLiteral("one"), QStringLiteral("two"),
                                                     QStringLiteral("three"), QStringLiteral("two")}));
}

// A send on a closed port gives the notice and changes nothing else: the text stays in the box to
// be sent later, and neither the log nor the history takes it.
void TestTerminalTyping::sendLineWhileNotConnectedKeepsTheText()
{
    Fixture f(FastSettings, QStringLiteral("/nonexistent/ttyQ4"));
    SendLine* line = f.terminal->sendLine();
    QTest::keyClicks(line->textEdit(), QStringLiteral("ATZ"));
    QTest::keyClick(line->textEdit(), Qt::Key_Return);
    QCOMPARE(line->textEdit()->text(), QStringLiteral("ATZ"));
    QCOMPARE(f.log().count(QStringLiteral("Not connected: what you type is not sent")), 1);
    QVERIFY(!f.log().contains(QStringLiteral("ATZ")));
    QVERIFY(line->history().entries().isEmpty());
}

void TestTerminalTyping::sendLineChoicesAreKeptInTheSettings()
{
    {
        // The inner block destroys this terminal before the settings are read back, so the next
        // one can have its choices only from the settings.
        Fixture f;
        QTest::keyClick(f.terminal->sendLine()->lineEndBox(), Qt::Key_Down);
        QTest::keyClick(f.terminal->sendLine()->modeBox(), Qt::Key_Down);
    }
    // QSettings may hold changes in memory; they must be in the file before it is read as plain
    // text.
    QSettings().sync();
    const QString text = QString::fromUtf8(FileBytes(QSettings().fileName()));
    QVERIFY2(text.contains(QStringLiteral("SendAs=Hex")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("LineEnd=LF")), qPrintable(text));
    {
        Fixture again;
        QCOMPARE(again.terminal->sendLine()->mode(), SendMode::Hex);
        QCOMPARE(again.terminal->sendLine()->lineEnd(), LineEnd::Lf);
    }
    // As a person writes them in the file; what cannot be read leaves the default.
    writeSettingsText(QStringLiteral("[Terminal]\nSendAs=hex\nLineEnd=crlf\n"));
    {
        // The program itself writes "Hex" and "LF"; small letters are read as well.
        Fixture edited;
        QCOMPARE(edited.terminal->sendLine()->mode(), SendMode::Hex);
        QCOMPARE(edited.terminal->sendLine()->lineEnd(), LineEnd::CrLf);
    }
    writeSettingsText(QStringLiteral("[Terminal]\nSendAs=binary\nLineEnd=NL\n"));
    // Built after the file is written, as a terminal takes up its choices when it is made. Neither
    // "binary" nor "NL" is a known value, so Text and CR stand.
    Fixture unreadable;
    QCOMPARE(unreadable.terminal->sendLine()->mode(), SendMode::Text);
    QCOMPARE(unreadable.terminal->sendLine()->lineEnd(), LineEnd::Cr);
}

void TestTerminalTyping::hexBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // what the refusal names, when there is one
    QTest::newRow("blanks") << QStringLiteral(" 02 41  0D ") << QByteArray("\x02\x41\x0d") << QString();
    QTest::newRow("commas and case") << QStringLiteral("02,41,0d,Ff") << QByteArray("\x02\x41\x0d\xff")
                                     << QString();
    QTest::newRow("run together") << QStringLiteral("02410D") << QByteArray("\x02\x41\x0d") << QString();
    QTest::newRow("0x") << QStringLiteral("0x02 0X41") << QByteArray("\x02\x41") << QString();
    // A digit alone is a whole byte, so "2" is 02 and "A" is 0A, and a tab separates as a blank
    // does. The length 3 keeps the final 00.
    QTest::newRow("lone digits") << QStringLiteral("2 A\t0") << QByteArray("\x02\x0a\x00", 3) << QString();
    // Blanks alone are valid and give no bytes, which is not the same as a refusal: the result
    // holds an empty array.
    QTest::newRow("nothing") << QStringLiteral("   ") << QByteArray() << QString();
    QTest::newRow("letter") << QStringLiteral("02 4G") << QByteArray() << QStringLiteral("\"4G\"");
    // One digit alone would pass, but three cannot be split into pairs without guessing, so the
    // word is refused and named.
    QTest::newRow("odd") << QStringLiteral("02 410") << QByteArray() << QStringLiteral("\"410\"");
    QTest::newRow("bare 0x") << QStringLiteral("0x") << QByteArray() << QStringLiteral("\"0x\"");
    QTest::newRow("minus") << QStringLiteral("-1") << QByteArray() << QStringLiteral("\"-1\"");
}

void TestTerminalTyping::hexBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QString said;
    // The result is empty on a refusal, and the reason is then in said. An empty error column
    // means the text must parse.
    const std::optional<QByteArray> parsed = ParseHexBytes(text, &said);
    if (error.isEmpty()) {
        QVERIFY2(parsed, qPrintable(said));
        QCOMPARE(*parsed, bytes);
    } else {
        QVERIFY(!parsed);
        // Besides naming the word at fault, each refusal must show how bytes are written, with "02
        // 41 0D" as the example.
        QVERIFY2(said.contains(error) && said.contains(QStringLiteral("02 41 0D")), qPrintable(said));
    }
}

// Creates the QApplication that the widgets and the clipboard need, then runs the slots. The moc
// output is included below because a class with Q_OBJECT is defined in this source file, not in a
// header.
QTEST_MAIN(TestTerminalTyping)
#include "tst_TerminalTyping.moc"

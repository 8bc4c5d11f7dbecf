// The serial layer without widgets: settings strings, port mapping, open errors, and the
// download and upload engines against a real pseudo-terminal.
#include "LinkTestSupport.h"
#include "PtyPair.h"
#include "block/BlockImage.h"
#include "link/DownloadEngine.h"
#include "link/OpenError.h"
#include "link/PacedWriter.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"
#include "link/TransferSession.h"
#include "link/UploadCollector.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs the serial code against pseudo-terminals: the test holds the master end as the printer or
// adapter would, and the code under test opens the slave path as its port. The early tests check
// parsing, port naming and error texts, several of them without opening anything. The transfer
// tests then start an engine, collector or session on an open link and turn the event loop until a
// signal or state arrives, draining the far end as they poll. Port mappings go through QSettings,
// so the settings setup has to run before any test that stores one. Tests that compare whole
// transfers share the same sample image and trailer.
class TestLinkCore : public QObject {
    Q_OBJECT
    QTemporaryDir m_settingsDir;

private slots:
    // Qt Test calls a slot of this name once, before the first test. The directory is a member so
    // that it lasts as long as the test object; as a local it would be deleted when this slot
    // returned, with the later tests still to run.
    void initTestCase() { useTemporarySettings(m_settingsDir); }

    // Qt Test runs a slot ending in _data first and then calls the slot without that ending once
    // per row, so the two names must stay matched and the column names must agree with the QFETCH
    // names.
    void settingsStrings_data();
    void settingsStrings();
    void refusedSettingsKeepTheOldValue();
    void portNumbers();

    void portMapping();
    void stableNames();
    void missingDeviceListsExistingPorts();
    void busyDevice();
    void permissionText();
    void permissionAdviceFollowsTheMode_data();
    void permissionAdviceFollowsTheMode();

    void downloadSendsExactBytesAndEachPercentOnce();
    void shortImageHasNoProgress();
    void stoppedDownloadWritesNothingMore();
    void pacedWriterNeverRunsAheadOfTheFarEnd();
    void farEndClosingEndsTheSession();
    void notASerialPort_data();
    void notASerialPort();
    void refusedLineSettingsSaySo_data();
    void refusedLineSettingsSaySo();
    void unpluggedAdapterWasRemoved();

    void uploadBatches_data();
    void uploadBatches();
    void uploadCollectorRules_data();
    void uploadCollectorRules();

    void sessionTellsHowItEnded_data();
    void sessionTellsHowItEnded();
};

// The bits column counts the start bit, the data bits, a parity bit when there is parity, and the
// stop bits. For "300,m,5,1.5" that is 1 + 5 + 1 + 1.5 = 8.5, and for "9600,n,8,1" it is 1 + 8 + 0
// + 1 = 10. Refused rows carry 0 and 0.0 as fillers that the test does not fetch.
void TestLinkCore::settingsStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<double>("bits"); // bits per character on the line
    QTest::addColumn<QString>("complaint");

    QTest::newRow("default") << "9600,n,8,1" << true << 9600 << 10.0 << "";
    QTest::newRow("even 7 data") << "19200,e,7,1" << true << 19200 << 10.0 << "";
    QTest::newRow("upper case, 2 stop") << "115200,O,8,2" << true << 115200 << 12.0 << "";
    QTest::newRow("mark 5 data 1.5 stop") << "300,m,5,1.5" << true << 300 << 8.5 << "";
    // Blanks around the fields are dropped before they are read, and the sum is 1 + 6 + 1 + 1 = 9.
    QTest::newRow("space parity, blanks") << " 2400 , s , 6 , 1 " << true << 2400 << 9.0 << "";
    QTest::newRow("odd baud") << "31250,n,8,1" << true << 31250 << 10.0 << "";
    QTest::newRow("empty") << "" << false << 0 << 0.0 << "separated by commas";
    QTest::newRow("three fields") << "9600,n,8" << false << 0 << 0.0 << "separated by commas";
    QTest::newRow("five fields") << "9600,n,8,1,x" << false << 0 << 0.0 << "separated by commas";
    QTest::newRow("zero baud") << "0,n,8,1" << false << 0 << 0.0 << "baud rate";
    QTest::newRow("negative baud") << "-9600,n,8,1" << false << 0 << 0.0 << "baud rate";
    QTest::newRow("fraction baud") << "9600.5,n,8,1" << false << 0 << 0.0 << "baud rate";
    QTest::newRow("word baud") << "fast,n,8,1" << false << 0 << 0.0 << "baud rate";
    // The baud rate is held in an int, so 2147483647 is the last value that fits. The next row is
    // one higher and has to be refused with the limit named, not wrapped to a negative rate.
    QTest::newRow("largest baud") << "2147483647,n,8,1" << true << 2147483647 << 10.0 << "";
    QTest::newRow("baud one too large")
        << "2147483648,n,8,1" << false << 0 << 0.0 << "is too large (at most 2147483647)";
    // Twenty digits overflow 64 bits as well, so parsing into a wider integer and then comparing
    // would not be enough to reach this complaint.
    QTest::newRow("baud far too large")
        << "99999999999999999999,n,8,1" << false << 0 << 0.0 << "is too large";
    // A string of zeros is made of digits and fits an int, so it must fall under the complaint
    // about positive numbers and not the one about size.
    QTest::newRow("zeros baud") << "0000,n,8,1" << false << 0 << 0.0 << "not a positive whole number";
    QTest::newRow("parity x") << "9600,x,8,1" << false << 0 << 0.0 << "parity";
    QTest::newRow("parity none spelled") << "9600,none,8,1" << false << 0 << 0.0 << "parity";
    QTest::newRow("4 data bits") << "9600,n,4,1" << false << 0 << 0.0 << "data bits";
    QTest::newRow("9 data bits") << "9600,n,9,1" << false << 0 << 0.0 << "data bits";
    QTest::newRow("3 stop bits") << "9600,n,8,3" << false << 0 << 0.0 << "stop bits";
    QTest::newRow("0 stop bits") << "9600,n,8,0" << false << 0 << 0.0 << "stop bits";
}

// Checks a row in one of two ways: an accepted string by the values it gives and an error left
// empty, a refused one by its complaint.
void TestLinkCore::settingsStrings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    SerialSettings parsed;
    QString error;
    QCOMPARE(ParseSerialSettings(text, &parsed, &error), valid);
    if (valid) {
        QFETCH(int, baud);
        QFETCH(double, bits);
        QCOMPARE(parsed.baudRate, baud);
        // The expected values are whole or half numbers, which a double holds exactly.
        QCOMPARE(parsed.bitsPerCharacter(), bits);
        QVERIFY(error.isEmpty());
    } else {
        QFETCH(QString, complaint);
        QVERIFY2(error.contains(complaint), qPrintable(error));
        // The message must quote the full text as it was typed, not just the field at fault; for
        // the empty string that means a bare pair of quotation marks.
        QVERIFY2(error.contains(QLatin1Char('"') + text + QLatin1Char('"')), qPrintable(error));
    }
}

// A refused string must change nothing: both the text that settings() returns and the parsed
// values must still be those of the last accepted string. Checking the parity as well catches a
// parser that writes into the live settings before it has seen the whole string.
void TestLinkCore::refusedSettingsKeepTheOldValue()
{
    SerialLink port(1024);
    QVERIFY(port.setSettings(QStringLiteral("19200,e,7,1")));
    QString error;
    QVERIFY(!port.setSettings(QStringLiteral("19200,q,7,1"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(port.settings(), QStringLiteral("19200,e,7,1"));
    QCOMPARE(port.lineSettings().parity, QSerialPort::EvenParity);
}

// Port numbers run from 1 to 65535, and a refused number leaves the last accepted one in place,
// which is why 3 is set before the refusals and read back after them.
void TestLinkCore::portNumbers()
{
    SerialLink port(1024);
    QString error;
    QVERIFY(port.setPortNumber(65535, &error));
    QVERIFY(port.setPortNumber(3, &error));
    // What a saturated 99999999999 becomes is refused as 0 is.
    for (int refused : {0, -1, 65536, 2147483647}) {
        QVERIFY(!port.setPortNumber(refused, &error));
        QVERIFY2(error.contains(QStringLiteral("there is no serial port %1").arg(refused)),
                 qPrintable(error));
    }
    QCOMPARE(port.portNumber(), 3);
}

// Without a stored mapping, port n stands for /dev/ttyS(n-1), so COM4 is /dev/ttyS3. A stored
// device takes precedence, and storing an empty string brings the default back, as COM2 shows by
// returning to /dev/ttyS1.
void TestLinkCore::portMapping()
{
    QCOMPARE(DeviceForPort(1), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(DeviceForPort(4), QStringLiteral("/dev/ttyS3"));
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    SetDeviceForPort(2, byId);
    QCOMPARE(DeviceForPort(2), byId);
    // Reads the stored key directly, because mappings saved under one key name would be lost to
    // users if that name changed.
    QCOMPARE(QSettings().value(QStringLiteral("Ports/COM2")).toString(), byId);
    QCOMPARE(PortLabel(2, byId), QStringLiteral("COM2 (%1)").arg(byId));
    SetDeviceForPort(2, QString());
    QCOMPARE(DeviceForPort(2), QStringLiteral("/dev/ttyS1"));
}

// A by-id name is its own stable name; a device that is not there has none (a dangling by-id
// link must not pass for it).
void TestLinkCore::stableNames()
{
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    QCOMPARE(StableNameOf(byId), byId);
    QTemporaryDir dir;
    QCOMPARE(StableNameOf(dir.filePath(QStringLiteral("ttyUSB9"))), QString());
    PtyPair pty;
    QCOMPARE(StableNameOf(pty.slavePath()), QString()); // a pseudo-terminal has no by-id name
}

void TestLinkCore::missingDeviceListsExistingPorts()
{
    // One port has every detail and one has nothing but its device path, so the list is tried with
    // and without the optional parts.
    const QList<FoundPort> existing = {
        {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/serial/by-id/usb-FTDI_A1-if00-port0"),
         QStringLiteral("FTDI FT232R USB UART"), QStringLiteral("FTDI"), QStringLiteral("FT232R USB UART"),
         QStringLiteral("A1")},
        {QStringLiteral("/dev/ttyS0"), QString(), QString(), QString(), QString(), QString()},
    };
    // The found ports are passed in as an argument, so the wording can be tested with no adapter
    // attached.
    const QString text =
        OpenErrorText(QStringLiteral("COM7 (/dev/ttyS6-missing)"), QStringLiteral("/nonexistent/tty"),
                      QSerialPort::DeviceNotFoundError, QStringLiteral("No such file"), existing);
    QVERIFY2(text.contains(QStringLiteral("COM7 (/dev/ttyS6-missing)")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("does not exist")), qPrintable(text));
    // A full entry reads as the device, its stable name in parentheses, then the description after
    // a comma.
    QVERIFY2(text.contains(QStringLiteral(
                 "/dev/ttyUSB0 (/dev/serial/by-id/usb-FTDI_A1-if00-port0), FTDI FT232R USB UART")),
             qPrintable(text));
    // The newline before the path shows that the entry starts a line of its own.
    QVERIFY2(text.contains(QStringLiteral("\n/dev/ttyS0")), qPrintable(text));
    // With no ports to list, the text has to say so and not end in an empty list.
    const QString none = OpenErrorText(QStringLiteral("COM7"), QStringLiteral("/nonexistent/tty"),
                                       QSerialPort::DeviceNotFoundError, QString(), {});
    QVERIFY2(none.contains(QStringLiteral("No serial ports were found")), qPrintable(none));

    // Through a real open, the text names the port and the device.
    SerialLink port(1024);
    port.setDevice(QStringLiteral("/nonexistent/ttyQ9"));
    QString error;
    QVERIFY(!port.open(&error));
    QVERIFY2(error.contains(QStringLiteral("/nonexistent/ttyQ9")) &&
                 error.contains(QStringLiteral("does not exist")),
             qPrintable(error));
}

// A second QSerialPort in this process plays the other program: QSerialPort opens a port for
// exclusive use, so the link's open fails while it holds the slave end. Once it closes, the same
// link must open, which shows that a failed attempt leaves nothing behind that blocks the next
// one.
void TestLinkCore::busyDevice()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    QSerialPort other; // another program holding the port
    other.setPortName(pty.slavePath());
    QVERIFY(other.open(QIODevice::ReadWrite));
    SerialLink port(1024);
    port.setDevice(pty.slavePath());
    QString error;
    QVERIFY(!port.open(&error));
    QVERIFY2(error.contains(pty.slavePath()) && error.contains(QStringLiteral("in use by another program")),
             qPrintable(error));
    other.close();
    QVERIFY2(port.open(&error), qPrintable(error));
    // A second open of the same link is refused while the first session lasts.
    QVERIFY(!port.open(&error));
    QVERIFY2(error.contains(QStringLiteral("already open")), qPrintable(error));
}

void TestLinkCore::permissionText()
{
    // Running as root opens anything, so the text is checked for a device we can name.
    const QString text = OpenErrorText(QStringLiteral("COM1 (/dev/null)"), QStringLiteral("/dev/null"),
                                       QSerialPort::PermissionError, QStringLiteral("Permission denied"), {});
    // Qt reports PermissionError both for missing rights and for a port that is already held, so
    // the text has to find out which it is. Root is not short of rights on /dev/null, which leaves
    // the port being in use.
    if (::geteuid() == 0) {
        QVERIFY2(text.contains(QStringLiteral("in use by another program")), qPrintable(text));
        QSKIP("the permission text needs a user who may not open the device");
    }
    QVERIFY2(text.contains(QStringLiteral("permission denied")), qPrintable(text));
}

namespace {
// A group other than root that this process may give a file: its own where that is not root,
// else one that exists on every Debian system.
gid_t otherGroup()
{
    // A process without root rights may give its own files only to groups it belongs to, so its
    // own group is the one sure to work.
    if (::getegid() != 0)
        return ::getegid();
    // getgrnam returns null for a group this system does not have, and the next name is then
    // tried.
    for (const char* name : {"dialout", "uucp", "nogroup"})
        if (const group* g = ::getgrnam(name))
            return g->gr_gid;
    return 65534;
}
} // namespace

// Joining the device's group helps only if the group may both read and write, so 0640 and 0620
// each fail for the bit they lack. A device owned by group root gets the other advice even at
// 0660, since joining root would grant far more than a serial port.
void TestLinkCore::permissionAdviceFollowsTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("rootGroup");
    QTest::addColumn<bool>("joinGroup"); // the advice is to join the device's group
    QTest::newRow("-rw-rw---- dialout") << 0660 << false << true;
    // The bits for others do not change the advice: it follows the group bits, which are the same
    // here as in the row above.
    QTest::newRow("-rw-rw-rw- dialout") << 0666 << false << true;
    QTest::newRow("-rw-rw---- root") << 0660 << true << false;
    QTest::newRow("-rw------- dialout") << 0600 << false << false;
    QTest::newRow("-rw-r----- dialout") << 0640 << false << false;
    QTest::newRow("-rw--w---- dialout") << 0620 << false << false;
}

// Builds a plain file with the group and mode of the row, since the advice is drawn from those and
// not from the device being a terminal.
void TestLinkCore::permissionAdviceFollowsTheMode()
{
    QFETCH(int, mode);
    QFETCH(bool, rootGroup);
    QFETCH(bool, joinGroup);
    const gid_t gid = rootGroup ? 0 : otherGroup();
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile file(device);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray path = QFile::encodeName(device);
    // An owner of -1 leaves the owner as it is. Without root rights the change to group root
    // fails, and the row is skipped, not failed.
    if (::chown(path.constData(), uid_t(-1), gid) != 0)
        QSKIP("this user cannot give a file that group");
    // The mode is set explicitly because the one given at creation is narrowed by the process's
    // umask.
    QVERIFY(::chmod(path.constData(), mode_t(mode)) == 0);
    const group* g = ::getgrgid(gid);
    // A group id need not have a name; the text is then expected to show the number.
    const QString name = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);

    const QString text = PermissionText(QStringLiteral("COM1 (%1)").arg(device), device);
    QVERIFY2(text.startsWith(QStringLiteral("Cannot open COM1 (%1): permission denied.").arg(device)),
             qPrintable(text));
    // Holds for both kinds of advice, so it stands outside the branch.
    QVERIFY2(!text.contains(QStringLiteral("-aG root")), qPrintable(text));
    if (joinGroup) {
        QVERIFY2(text.contains(QStringLiteral("\"%1\"").arg(name)), qPrintable(text));
        // Either wording passes. A user may already be listed in the group while the running login
        // does not have it yet, since new membership takes effect at the next login.
        QVERIFY2(text.contains(QStringLiteral("usermod -aG %1").arg(name)) ||
                     text.contains(QStringLiteral("Log out")),
                 qPrintable(text));
        // The two kinds of advice exclude each other: this branch must not mention udev, and the
        // other must not mention usermod.
        QVERIFY2(!text.contains(QStringLiteral("udev")), qPrintable(text));
    } else {
        QVERIFY2(!text.contains(QStringLiteral("usermod")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("udev rule")) &&
                     text.contains(QStringLiteral("sudo chmod 660 ") + device),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(", group %1)").arg(name)), qPrintable(text));
    }
}

namespace {
// Holds both ends of one download and records what the engine reports. The engine is a child of
// the link, which deletes it, and the link is declared after the pseudo-terminal so that it is
// destroyed first. The connected lambdas capture this, so an object must stay where it was made
// once start() has run.
struct Download {
    PtyPair pty;
    SerialLink link{8092};
    QList<int> percents;
    bool finished = false;
    DownloadEngine* engine = nullptr;

    bool start(const QString& image, const QString& settings = FastSettings)
    {
        link.setDevice(pty.slavePath());
        QString error;
        // Settings come before the open, which applies them to the device. On failure engine stays
        // null, so a test must check the result of start() before using it.
        if (!link.setSettings(settings, &error) || !link.open(&error)) {
            qWarning() << error;
            return false;
        }
        // The engine is given the session of the open link, so it can be made only after the open
        // has succeeded. Its rate comes from the same settings the line runs on.
        engine = new DownloadEngine(link.session(), image, link.lineSettings().charactersPerSecond(), &link);
        QObject::connect(engine, &DownloadEngine::progress, [this](int p) { percents << p; });
        QObject::connect(engine, &DownloadEngine::finished, [this] { finished = true; });
        // Started after both connections are made, so that no early percentage is missed.
        engine->start();
        return true;
    }
};
} // namespace

// Compares the whole byte stream at the far end with the image followed by the trailer, and the
// reported percentages with 1 to 100 in order. A repeat, a gap or a reported 0 would make the
// lists differ.
void TestLinkCore::downloadSendsExactBytesAndEachPercentOnce()
{
    Download d;
    const QString image = sampleImage();
    QVERIFY(d.start(image));
    // The comma expression drains the far end on each poll before it looks at the flag; a
    // terminal's buffer is finite, and a full one would hold the sender up. The outer parentheses
    // keep the macro from taking the comma as the start of its next argument.
    QTRY_VERIFY_WITH_TIMEOUT((d.pty.read(), d.finished), 10000);
    d.pty.read();
    // 8007 characters of image and 362 of trailer make 8369.
    QCOMPARE(d.pty.received().size(), 8369);
    QCOMPARE(d.pty.received(), image.toLatin1() + trailer());
    QList<int> expected;
    for (int p = 1; p <= 100; ++p)
        expected << p;
    QCOMPARE(d.percents, expected);
    // Percentages step every 80 characters, one past the multiple: 81 gives 1 and 161 gives 2.
    // Carried on, that would reach 100 at 8001, yet 8006 must still give 99, so 100 is kept for
    // the complete image of 8007.
    QCOMPARE(DownloadEngine::percentFor(80), 0);
    QCOMPARE(DownloadEngine::percentFor(81), 1);
    QCOMPARE(DownloadEngine::percentFor(161), 2);
    QCOMPARE(DownloadEngine::percentFor(8006), 99);
    QCOMPARE(DownloadEngine::percentFor(8007), 100);
}

void TestLinkCore::shortImageHasNoProgress()
{
    Download d;
    // One colon and 79 letters make 80 characters, the longest image for which percentFor still
    // gives 0.
    const QString image = QStringLiteral(":") + QString(79, QLatin1Char('A')); // 80 characters
    QVERIFY(d.start(image));
    QTRY_VERIFY_WITH_TIMEOUT((d.pty.read(), d.finished), 5000);
    d.pty.read();
    QCOMPARE(d.pty.received(), image.toLatin1() + trailer());
    QVERIFY(d.percents.isEmpty());
}

void TestLinkCore::pacedWriterNeverRunsAheadOfTheFarEnd()
{
    // A file, as the terminal sends one: every progress step has reached the far end, only a
    // short stretch is ever queued ahead of it, and the end comes when the far end has it all.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("send.bin")));
    QByteArray content;
    // 31 is odd, so i * 31 passes through all 256 byte values before it repeats, and i / 256
    // shifts each such run by one. A block that is lost, doubled or swapped therefore shows in the
    // comparison, which a plain repeating pattern could hide.
    for (int i = 0; i < 9000; ++i)
        content += char(i * 31 + i / 256);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.write(content);
    file.seek(0);
    PtyPair pty;
    SerialLink link(8092);
    link.setDevice(pty.slavePath());
    QString error;
    QVERIFY2(link.setSettings(QStringLiteral("115200,n,8,1"), &error) && link.open(&error),
             qPrintable(error));
    const double perSecond = link.lineSettings().charactersPerSecond();
    // At 115200 baud and 10 bits a character the line carries 11520 characters a second, so 50 ms
    // of it is 576. The floor of 64 matters for slow lines, where 50 ms would be a handful of
    // characters.
    const qint64 window = std::max<qint64>(64, qint64(perSecond * 0.05));
    PacedWriter writer(link.session(), perSecond);
    qint64 last = 0;
    int steps = 0;
    bool ahead = false, behind = false, finished = false;
    QByteArray atFinish;
    connect(&writer, &PacedWriter::advanced, this, [&](qint64 sent) {
        // Drains the terminal first and counts afterwards, so that arrived includes what has come
        // in up to this signal.
        const qint64 arrived = (pty.read(), pty.received().size());
        // The flags are gathered here and judged after the transfer, so one bad step is remembered
        // even if later ones are right. A step is behind if it repeats or goes back, or if it
        // reports characters the far end does not have yet.
        behind = behind || sent <= last || arrived < sent;
        ahead = ahead || arrived - sent > window;
        last = sent;
        ++steps;
    });
    connect(&writer, &PacedWriter::finished, this, [&] {
        finished = true;
        // Takes a copy at the moment of the signal; reading after the wait would also accept a
        // writer that reports the end too early.
        atFinish = (pty.read(), pty.received());
        // A failing QCOMPARE returns from the lambda alone. It still marks the test as failed, but
        // the test function goes on.
        QCOMPARE(link.session()->bytesToWrite(), 0);
    });
    writer.start(&file, content.size());
    QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
    QCOMPARE(atFinish, content);
    QCOMPARE(last, qint64(content.size()));
    QVERIFY(!behind); // each step is new, and already at the far end
    QVERIFY(!ahead);  // never more than about 50 ms of the line queued
    // 9000 characters in stretches of at most 576 take at least 16 steps, so more than 10 shows
    // that the file was not handed over in a few large pieces.
    QVERIFY2(steps > 10, qPrintable(QString::number(steps)));
}

void TestLinkCore::stoppedDownloadWritesNothingMore()
{
    Download d;
    // At this rate the image takes about 0.7 seconds (8007 / 11520), which leaves time to stop it
    // halfway.
    QVERIFY(d.start(sampleImage(), QStringLiteral("115200,n,8,1")));
    QTRY_VERIFY_WITH_TIMEOUT((d.pty.read(), !d.percents.isEmpty() && d.percents.last() >= 40), 5000);
    d.engine->stop();
    d.link.close();
    const qsizetype atStop = d.pty.read().size() + d.pty.received().size();
    // An engine still running would send some 3400 characters in this time, so a stop that did not
    // take hold would show clearly.
    QTest::qWait(300);
    d.pty.read();
    QCOMPARE(d.pty.received().size(), atStop);
    // The stop must fall inside the image; otherwise the test would show no more than that a
    // finished download is quiet.
    QVERIFY2(atStop < 8007, qPrintable(QString::number(atStop)));
    QVERIFY(!d.finished);
    QVERIFY(d.percents.last() < 100);
}

// Closing the master end hangs up the slave, as pulling an adapter does. The link must report the
// loss once, name the device and close itself, and the engine must not report the download as
// finished.
void TestLinkCore::farEndClosingEndsTheSession()
{
    Download d;
    QVERIFY(d.start(sampleImage(), QStringLiteral("115200,n,8,1")));
    QSignalSpy lost(&d.link, &SerialLink::lost);
    // Waits for the first percentage so that the line is lost in the middle of a transfer and not
    // before it has begun.
    QTRY_VERIFY_WITH_TIMEOUT((d.pty.read(), !d.percents.isEmpty()), 5000);
    d.pty.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 5000);
    const QString message = lost.first().first().toString();
    QVERIFY2(message.contains(d.pty.slavePath()) && message.contains(QStringLiteral("lost")),
             qPrintable(message));
    QVERIFY(!d.link.isOpen());
    QVERIFY(!d.finished);
}

void TestLinkCore::notASerialPort_data()
{
    QTest::addColumn<QString>("device"); // "file" for a regular file made here
    QTest::newRow("/dev/null") << "/dev/null";
    QTest::newRow("regular file") << "file";
}

void TestLinkCore::notASerialPort()
{
    QFETCH(QString, device);
    QTemporaryDir dir;
    if (device == QLatin1String("file")) {
        // QFETCH makes a local copy, so putting the real path in its place leaves the row
        // unchanged. The file has to exist, or the error would be about a missing device.
        device = dir.filePath(QStringLiteral("ticket.K4B"));
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    SerialLink port(1024);
    port.setDevice(device);
    QString error;
    QVERIFY(!port.open(&error));
    QVERIFY2(error.contains(device + QStringLiteral(" is not a serial port")), qPrintable(error));
}

// Settings are read back from the device once they are set, and those it does not run are
// refused, naming the setting: a pseudo-terminal runs 8 data bits without parity whatever it is
// told, and Linux has 1.5 stop bits only with 5 data bits. What it does run is taken.
void TestLinkCore::refusedLineSettingsSaySo_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("named"); // how the refusal names the setting; empty when it opens
    // The pseudo-terminal keeps neither the 7 data bits nor the parity of this row, and the
    // refusal is expected to name the data bits.
    QTest::newRow("even parity, 7 data bits") << "19200,e,7,1"
                                              << "it runs 8 data bits, not 7";
    QTest::newRow("5 data bits") << "9600,n,5,1"
                                 << "it runs 8 data bits, not 5";
    QTest::newRow("even parity") << "9600,e,8,1"
                                 << "it runs no parity, not even parity";
    QTest::newRow("odd parity") << "9600,o,8,1"
                                << "it runs no parity, not odd parity";
    QTest::newRow("mark parity") << "9600,m,8,1"
                                 << "it runs no parity, not mark parity";
    QTest::newRow("space parity") << "9600,s,8,1"
                                  << "it runs no parity, not space parity";
    // With 8 data bits the stop bits are at fault. The next row has the 5 data bits that 1.5 stop
    // bits need, and so it is refused for the data bits the terminal does not keep.
    QTest::newRow("1.5 stop bits, 8 data bits") << "9600,n,8,1.5"
                                                << "1.5 stop bits exist only with 5 data bits on Linux";
    QTest::newRow("1.5 stop bits, 5 data bits") << "9600,n,5,1.5"
                                                << "it runs 8 data bits, not 5";
    QTest::newRow("2 stop bits") << "9600,n,8,2"
                                 << "";
    QTest::newRow("an unusual rate") << "31250,n,8,1"
                                     << "";
}

void TestLinkCore::refusedLineSettingsSaySo()
{
    QFETCH(QString, settings);
    QFETCH(QString, named);
    PtyPair pty;
    SerialLink port(1024);
    port.setDevice(pty.slavePath());
    // Succeeds in every row, because the strings are well formed. Whether the device runs them is
    // not known until the open.
    QVERIFY(port.setSettings(settings));
    QString error;
    if (named.isEmpty()) {
        QVERIFY2(port.open(&error), qPrintable(error));
        return;
    }
    QVERIFY(!port.open(&error));
    QVERIFY2(error.contains(QStringLiteral("Cannot use the settings %1").arg(settings)) &&
                 error.contains(named),
             qPrintable(error));
    // The refusal comes after the device has been opened and set, so the link has to close it
    // again. A device left open would make the next open fail.
    QVERIFY(!port.isOpen());
    // The line is free again at once for settings it does keep.
    QVERIFY(port.setSettings(QStringLiteral("9600,n,8,1")));
    QVERIFY2(port.open(&error), qPrintable(error));
}

void TestLinkCore::unpluggedAdapterWasRemoved()
{
    // udev removes the adapter's stable name with the adapter.
    PtyPair pty;
    QTemporaryDir dir;
    const QString stable = dir.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
    // A symbolic link to the slave end plays the by-id name that udev makes, so the link is opened
    // under a name that can disappear.
    QVERIFY(QFile::link(pty.slavePath(), stable));
    SerialLink port(1024);
    port.setDevice(stable);
    QString error;
    QVERIFY2(port.open(&error), qPrintable(error));
    QSignalSpy lost(&port, &SerialLink::lost);
    // The name goes before the hang-up, so that it is already missing when the loss is noticed and
    // the text can tell a removed device from a lost line.
    QVERIFY(QFile::remove(stable));
    pty.closeMaster();
    QTRY_COMPARE(lost.size(), 1);
    const QString text = lost.first().first().toString();
    QVERIFY2(text.contains(QStringLiteral("the device was removed")), qPrintable(text));
    // The user should read what happened to the device, not the wording of the failed system call.
    QVERIFY2(!text.contains(QStringLiteral("ioctl")) && !text.contains(QStringLiteral("error")),
             qPrintable(text));
}

// A batch of 1 puts every boundary between two characters, 7 cuts the colons and the end of the
// image at odd places, and 4096 can bring the false start and the real one in a single piece.
void TestLinkCore::uploadBatches_data()
{
    QTest::addColumn<int>("batchSize");
    QTest::newRow("1") << 1;
    QTest::newRow("7") << 7;
    QTest::newRow("4096") << 4096;
}

// Through a real port: noise first, a false start cut by a second colon, then the block and
// the trailer, in batches of the given size.
void TestLinkCore::uploadBatches()
{
    QFETCH(int, batchSize);
    PtyPair pty;
    SerialLink link(8092);
    link.setDevice(pty.slavePath());
    QString error;
    QVERIFY2(link.setSettings(FastSettings) && link.open(&error), qPrintable(error));
    UploadCollector collector;
    int restarts = 0;
    // Feeds whatever has arrived, so the collector's batches need not match the writes: several
    // small writes may be read as one.
    QObject::connect(&link, &SerialLink::received, [&] {
        const UploadCollector::Step step = collector.feed(link.session()->readAll());
        restarts += step.restarted ? 1 : 0;
    });
    const QString image = sampleImage();
    // The ":AB" at the end comes after the image is complete and must neither begin a new block
    // nor be added to the old one.
    const QByteArray stream =
        QByteArray("\r\nnoise 12AB\r\n:0123456789") + image.toLatin1() + trailer() + ":AB";
    for (qsizetype i = 0; i < stream.size(); i += batchSize) {
        QVERIFY(pty.write(stream.mid(i, batchSize)));
        // Small batches let the event loop run after every 64th write, which is every 64
        // characters for a batch of 1 and every 448 for a batch of 7. The largest batch lets it
        // run after each write.
        if (batchSize < 4096 && (i / batchSize) % 64 != 0)
            continue;
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(collector.complete(), 10000);
    // Without the restart at the second colon the false start would lead the image.
    QCOMPARE(collector.image(), image);
    // The count depends on how the reads fall. If both colons arrive in one read there is a single
    // restarted step, otherwise there may be two, so an exact number cannot be asked for.
    QVERIFY(restarts >= 1);
}

void TestLinkCore::uploadCollectorRules_data()
{
    QTest::addColumn<QStringList>("batches");
    QTest::addColumn<QString>("image"); // what is collected
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("restarts"); // per batch: 1 when it began the block again

    const QString full = sampleImage();
    // The first colon counts as a restart too, since it begins the block, and the characters
    // before it are dropped.
    QTest::newRow("xyz:0123") << QStringList{QStringLiteral("xyz:0123")} << ":0123" << false << "1";
    QTest::newRow("noise only") << QStringList{QStringLiteral("garbage"), QStringLiteral("\r\n")} << ""
                                << false << "00";
    QTest::newRow("exactly the image, nothing more") << QStringList{full} << full << true << "1";
    QTest::newRow("image and trailer in one batch")
        << QStringList{full + QString::fromLatin1(trailer())} << full << true << "1";
    // The second batch continues the block, so its flag is 0, and the characters beyond the end of
    // the image are dropped.
    QTest::newRow("image split, trailer dropped")
        << QStringList{full.left(5000), full.mid(5000) + QStringLiteral("FFFF")} << full << true << "10";
    // The colon in "67:" takes the place of the image's own first character, so the copy goes on
    // from index 1 for 100 characters and the last batch from index 101. The "67" still belongs to
    // the false start and goes with it.
    QTest::newRow("second colon restarts")
        << QStringList{QStringLiteral(":12345"), QStringLiteral("67:") + full.mid(1, 100), full.mid(101)}
        << full << true << "110";
    QTest::newRow("colon after completion is dropped")
        << QStringList{full + QStringLiteral(":0000")} << full << true << "1";
}

// Feeds the batches straight to a collector, without a port, so that the batch boundaries are
// exactly those of the row.
void TestLinkCore::uploadCollectorRules()
{
    QFETCH(QStringList, batches);
    QFETCH(QString, image);
    QFETCH(bool, complete);
    QFETCH(QString, restarts);
    UploadCollector collector;
    QString seen;
    for (const QString& batch : batches)
        seen += collector.feed(batch.toLatin1()).restarted ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(seen, restarts);
    QCOMPARE(collector.image(), image);
    QCOMPARE(collector.complete(), complete);
    // receiving() stays true after the image is complete; it tells that a block has begun, not
    // that more is expected.
    QCOMPARE(collector.receiving(), !image.isEmpty());
}

namespace {
// Answers as given, and counts what was asked.
struct Answers : TransferQuestions {
    bool yes = true;
    int asked = 0;
    // Counts before it answers, so a refused question is counted as well.
    bool startCapture() override { return ++asked, yes; }
    bool startUpload() override { return ++asked, yes; }
};
} // namespace

// One session for both front ends: it asks before it touches the line, runs the transfer,
// checks what arrived, and tells how it ended with what the front ends report.
void TestLinkCore::sessionTellsHowItEnded_data()
{
    using R = TransferOutcome::Result;
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QByteArray>("peer"); // what the printer sends for an upload
    QTest::addColumn<QString>("end");     // "", "abort", "vanish" or "timeout" once the peer has sent
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("characters");
    const QByteArray whole = SealBlockImage(QStringLiteral("08C8004110008000")).toLatin1();
    QByteArray noisy = whole;
    // The change keeps the length, so the upload still runs to its full 8007 characters and is
    // judged damaged afterwards. Index 500 is character 501 in the message, which counts from 1.
    noisy[500] = 'g';
    QTest::newRow("download cancelled") << true << false << QByteArray() << "" << int(R::Cancelled) << 0;
    // A download counts the trailer as well, 8007 + 362. The uploads below count the image alone,
    // without the noise before it or the trailer after it.
    QTest::newRow("download") << true << true << QByteArray() << "" << int(R::Done) << 8369;
    QTest::newRow("upload cancelled") << false << false << QByteArray() << "" << int(R::Cancelled) << 0;
    QTest::newRow("upload") << false << true << "noise" + whole + trailer() << "" << int(R::Done) << 8007;
    QTest::newRow("upload damaged") << false << true << noisy << "" << int(R::Damaged) << 8007;
    QTest::newRow("upload aborted") << false << true << QByteArray(":0123") << "abort" << int(R::Aborted)
                                    << 5;
    QTest::newRow("upload, printer vanishes")
        << false << true << QByteArray(":0123") << "vanish" << int(R::Lost) << 5;
    // No colon comes, so no block begins and the count stays 0 although five characters have
    // arrived.
    QTest::newRow("upload times out waiting")
        << false << true << QByteArray("noise") << "timeout" << int(R::TimedOut) << 0;
}

void TestLinkCore::sessionTellsHowItEnded()
{
    QFETCH(bool, download);
    QFETCH(bool, yes);
    QFETCH(QByteArray, peer);
    QFETCH(QString, end);
    QFETCH(int, result);
    QFETCH(int, characters);
    PtyPair pty;
    // The session asks this very object, as the count read from it later shows, so it is declared
    // first and outlives the session.
    Answers answers;
    answers.yes = yes;
    TransferSession session(answers);
    session.port().setDevice(pty.slavePath());
    QVERIFY(session.port().setSettings(FastSettings));
    session.setTimeout(end == QLatin1String("timeout") ? 1 : 0);
    QList<TransferOutcome> outcomes;
    connect(&session, &TransferSession::finished, this, [&](const TransferOutcome& o) { outcomes << o; });
    const bool started = download ? session.download(sampleImage()) : session.upload();
    QCOMPARE(answers.asked, 1);
    QCOMPARE(started, yes);
    // The question comes before the open: after a refusal the port has not been left open, and the
    // start returns false.
    QCOMPARE(session.port().isOpen(), yes);
    if (yes && !download) {
        QCOMPARE(session.state(), TransferSession::State::UploadWaiting);
        QVERIFY(pty.write(peer));
        if (end == QLatin1String("abort") || end == QLatin1String("vanish")) {
            // Waits until all five characters are counted before it ends the transfer. Ending it
            // sooner would make the count in the outcome depend on timing.
            QTRY_COMPARE(session.state(), TransferSession::State::UploadReceiving);
            QTRY_COMPARE(session.characters(), qint64(characters));
            if (end == QLatin1String("abort"))
                session.abort();
            else
                pty.closeMaster();
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT((pty.read(), !outcomes.isEmpty()), 10000);
    // A refused start also reports through the signal, so each row gives exactly one outcome.
    QCOMPARE(outcomes.size(), 1);
    const TransferOutcome& o = outcomes.first();
    QCOMPARE(int(o.result), result);
    QCOMPARE(o.characters, qint64(characters));
    QCOMPARE(o.ok(), o.result == TransferOutcome::Result::Done);
    QVERIFY(!session.isBusy());
    QVERIFY(!session.port().isOpen());
    QCOMPARE(session.message(), QString());
    if (download) {
        pty.read();
        // After a refused download nothing at all may have reached the far end.
        QCOMPARE(pty.received(), yes ? sampleImage().toLatin1() + trailer() : QByteArray());
        return;
    }
    if (!yes)
        return;
    QCOMPARE(o.blockBegan, characters > 0);
    // The image is what the peer sent from its colon on, cut to the counted length: for "noise"
    // and a whole block that is 8007 characters from index 5. With no colon indexOf gives -1 and
    // the length is 0, which yields an empty array.
    QCOMPARE(o.image, QString::fromLatin1(peer.mid(peer.indexOf(':'), characters)));
    if (o.result == TransferOutcome::Result::Damaged)
        QVERIFY2(o.damage.contains(QStringLiteral("character 501 is 'g'")), qPrintable(o.damage));
    if (o.result == TransferOutcome::Result::Lost)
        QVERIFY2(o.message.contains(QStringLiteral("lost")), qPrintable(o.message));
    if (o.result == TransferOutcome::Result::TimedOut)
        QCOMPARE(o.timeoutSeconds, 1);
}

// This main makes a QCoreApplication, which gives the tests their event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestLinkCore)
#include "tst_LinkCore.moc"

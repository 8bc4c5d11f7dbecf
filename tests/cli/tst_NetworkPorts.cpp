// Printers behind a serial device server: quillet-cli and the link against a real ser2net on
// 127.0.0.1 in front of a pseudo-terminal or the simulator's, and the network's faults.
#include "LineSettings.h"
#include "ProgramRun.h"
#include "PtyPair.h"
#include "Ser2netRun.h"
#include "SimulatorRun.h"
#include "TestFiles.h"
#include "block/BlockImage.h"
#include "link/ConfigurationAnswer.h"
#include "link/DevicePath.h"
#include "link/DownloadEngine.h"
#include "link/NetworkAddress.h"
#include "link/SerialLink.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The two accepters in ser2net's own notation, read from the right: a TCP listener, and over it a
// Telnet layer that also speaks RFC 2217. Only with that layer can a client ask for a baud rate;
// with RawTcp the bytes pass as they are and the line stays as the server was started.
const QString Rfc2217 = QStringLiteral("telnet(rfc2217),tcp");
const QString RawTcp = QStringLiteral("tcp");

// Besides being the argument of --device, this text is compared with what the program prints back
// in its tables and messages, so it has to match them character for character.
QString url(const QString& scheme, quint16 port)
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port);
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Returns only when the program has ended, so it suits runs where another process reads the
// printer's end or where no data is to arrive. A test that must read a PtyPair while the download
// goes starts a QProcess itself.
Run cli(const QStringList& args)
{
    ProgramRunOptions options;
    options.timeoutMs = 60000;
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    return {ran.status, ran.outText(), ran.errText()};
}

// The file name is fixed, so a second call with the same folder replaces the first block. The CR
// LF after the image is part of what the tests later expect in captured and uploaded files.
QString writeBlock(const QTemporaryDir& dir, const QString& image)
{
    const QString path = dir.filePath(QStringLiteral("block.K4B"));
    WriteFile(path, image.toLatin1() + "\r\n");
    return path;
}

// The line as the device runs it now, read on the device itself: "57600,8,n,1".
QString lineOf(const QString& device)
{
    // The line settings belong to the terminal device and not to a descriptor, so this second open
    // sees what ser2net has set. O_NOCTTY keeps the device from becoming the test's controlling
    // terminal, and O_NONBLOCK keeps the open from waiting for a carrier.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QStringLiteral("cannot open %1").arg(device);
    termios t{};
    const bool read = ::tcgetattr(fd, &t) == 0;
    ::close(fd);
    // The descriptor is closed before the result is looked at, so both outcomes release it. A
    // failure comes back as text, which then shows up in the failed comparison.
    if (!read)
        return QStringLiteral("cannot read %1").arg(device);
    const speed_t speed = ::cfgetospeed(&t);
    // speed_t values are codes to be compared with the B constants, not to be printed as numbers.
    // A rate outside these four reads as -1 and matches no expected line.
    const int rate = speed == B9600     ? 9600
                     : speed == B19200  ? 19200
                     : speed == B57600  ? 57600
                     : speed == B115200 ? 115200
                                        : -1;
    // CSIZE covers a field of several bits, so it is masked out and compared whole. Five and six
    // bits both read as 0.
    const int bits = (t.c_cflag & CSIZE) == CS8 ? 8 : (t.c_cflag & CSIZE) == CS7 ? 7 : 0;
    // PARODD has a meaning only while PARENB is set, hence the order: no parity first, then odd or
    // even.
    const QChar parity = !(t.c_cflag & PARENB) ? u'n' : (t.c_cflag & PARODD) ? u'o' : u'e';
    const int stop = (t.c_cflag & CSTOPB) ? 2 : 1;
    const bool flow = t.c_cflag & CRTSCTS;
    // Data bits come before parity here, the other way round from the settings the program takes:
    // 57600,n,8,1 asked of the program reads back as 57600,8,n,1. Hardware flow control adds a
    // fifth field, so an expected line of four fields also says that it is off.
    return QStringLiteral("%1,%2,%3,%4%5")
        .arg(rate)
        .arg(bits)
        .arg(parity)
        .arg(stop)
        .arg(flow ? ",rtscts" : "");
}
} // namespace

class TestNetworkPorts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and data row. The variables are inherited by
    // the programs started later and are also seen by the SerialLink that some tests open in this
    // process, so neither touches the user's own settings or locks.
    void init()
    {
        QVERIFY(m_home.isValid() && m_locks.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        qputenv("QUILLET_LOCK_DIR", m_locks.path().toLocal8Bit());
    }
    void addressesAreReadAsTerminalsWriteThem_data();
    void addressesAreReadAsTerminalsWriteThem();
    void portOfTheSettingsOnAServer();
    void twentyNetworkPrintersAtOnce();
    void downloadSetsTheLineAndArrivesExactly_data();
    void downloadSetsTheLineAndArrivesExactly();
    void blockReceivedOverTheNetwork_data();
    void blockReceivedOverTheNetwork();
    void networkAndLocalPrintersInOneDownload();
    void everyByteBothWaysThroughTheLink();
    void settingsTheServerCannotRun();
    void faultsSayWhatHappened_data();
    void faultsSayWhatHappened();
    void serverKilledMidTransferIsLost();

private:
    // Both folders live as long as the test object, not one test function: the quillet.conf that
    // portOfTheSettingsOnAServer writes is not removed between functions.
    QTemporaryDir m_home;
    QTemporaryDir m_locks;
};

// rfc2217:// and socket:// with host names, IPv4 and bracketed IPv6, as --device, the Ports
// section and the configuration answer give them; anything else is refused with the reason.
void TestNetworkPorts::addressesAreReadAsTerminalsWriteThem_data()
{
    QTest::addColumn<QString>("answer"); // a Serial Port Configuration answer
    QTest::addColumn<QString>("device"); // what it names, empty when it is no port at all
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("shown"); // host and port as the messages show them, or the problem
    QTest::newRow("rfc2217 IPv4") << "rfc2217://10.1.2.3:4001:9600,n,8,1"
                                  << "rfc2217://10.1.2.3:4001"
                                  << "9600,n,8,1"
                                  << "10.1.2.3:4001";
    QTest::newRow("socket host name") << "socket://printer-7.example.org:23:19200,e,7,1"
                                      << "socket://printer-7.example.org:23"
                                      << "19200,e,7,1"
                                      << "printer-7.example.org:23";
    // The device keeps the scheme in the capitals it was written with, while the shown text drops
    // the scheme and keeps the brackets, without which the port would run into the address.
    QTest::newRow("IPv6 in brackets") << "RFC2217://[::1]:4001:9600,n,8,1"
                                      << "RFC2217://[::1]:4001"
                                      << "9600,n,8,1"
                                      << "[::1]:4001";
    // The 9600 here is the baud rate and must not be taken for the port. The answer still counts
    // as a device with settings; only reading the address fails.
    QTest::newRow("no port") << "rfc2217://10.1.2.3:9600,n,8,1"
                             << "rfc2217://10.1.2.3"
                             << "9600,n,8,1"
                             << "it has no port";
    // 0 and 65536 lie just outside the range on either side. Cut to 16 bits, 65536 would become 0,
    // so the message has to quote the number as it was written.
    QTest::newRow("port 0") << "socket://host:0:9600,n,8,1"
                            << "socket://host:0"
                            << "9600,n,8,1"
                            << "the port 0 is not a number from 1 to 65535";
    QTest::newRow("port too big") << "socket://host:65536:9600,n,8,1"
                                  << "socket://host:65536"
                                  << "9600,n,8,1"
                                  << "the port 65536 is not a number";
    // Without brackets ::1:4001 can be read as one longer IPv6 address as well as an address and a
    // port, so it is refused and not guessed at.
    QTest::newRow("IPv6 bare") << "socket://::1:4001:9600,n,8,1"
                               << "socket://::1:4001"
                               << "9600,n,8,1"
                               << "an IPv6 address is written in brackets";
    QTest::newRow("IPv6 unclosed") << "socket://[::1:4001:9600,n,8,1"
                                   << "socket://[::1:4001"
                                   << "9600,n,8,1"
                                   << "no closing ]";
    QTest::newRow("not an IPv6 address") << "socket://[printer]:4001:9600,n,8,1"
                                         << "socket://[printer]:4001"
                                         << "9600,n,8,1"
                                         << "printer is not an IPv6 address";
    QTest::newRow("a slash in the host") << "socket://a/b:4001:9600,n,8,1"
                                         << "socket://a/b:4001"
                                         << "9600,n,8,1"
                                         << "a/b is not a host name";
}

void TestNetworkPorts::addressesAreReadAsTerminalsWriteThem()
{
    QFETCH(QString, answer);
    QFETCH(QString, device);
    QFETCH(QString, settings);
    QFETCH(QString, shown);
    const ConfigurationAnswer parsed = ParseConfigurationAnswer(answer);
    QCOMPARE(parsed.kind, ConfigurationAnswer::Kind::Device);
    QCOMPARE(parsed.device, device);
    QCOMPARE(parsed.settings, settings);
    // Even a malformed address must be recognised as a network one, so that it gets the network
    // parser's reason instead of being tried as a local device name.
    QVERIFY(LooksLikeNetworkAddress(device));
    QString problem;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(device, &problem);
    // The parser's result picks the branch. A good address must give exactly the shown text and no
    // warning; for a bad one the shown text need only be part of the problem, but the device
    // warning must repeat that problem word for word.
    if (address) {
        QCOMPARE(address->text(), shown);
        QCOMPARE(DeviceWarning(device), QString());
    } else {
        QVERIFY2(problem.contains(shown), qPrintable(problem));
        QCOMPARE(DeviceWarning(device), problem);
    }
}

// A COM number whose Ports entry, written in the settings file, names a port on a server.
void TestNetworkPorts::portOfTheSettingsOnAServer()
{
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    SimulatorRun sim;
    // The simulator comes first because the server needs the name of its device: the block travels
    // from quillet-cli over TCP to ser2net, then through the pseudo-terminal to the simulator,
    // which writes the captured file.
    QVERIFY(sim.start(QStringLiteral(K4750_SIM), {QStringLiteral("--capture"), dir.filePath("captured.K4B")},
                      QStringLiteral("115200,n,8,1")));
    Ser2netRun server;
    QVERIFY(server.start(sim.device, Rfc2217));
    const QString address = url("rfc2217", server.port());
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("quillet")));
    // Written before the first cli() call, at the place XDG_CONFIG_HOME points to since init().
    // COM5 gets only an address here, so its settings have to come from the Communications
    // section, as the listing below shows.
    WriteFile(m_home.filePath("quillet/quillet.conf"),
              "[Communications]\nSettings=115200,n,8,1\n[Ports]\nCOM5=" + address.toUtf8() + "\n");
    const Run ports = cli({QStringLiteral("ports")});
    QVERIFY2(ports.out.contains(QStringLiteral("5:115200,n,8,1    COM5  %1\n").arg(address)),
             qPrintable(ports.out));
    // The port is chosen by number alone and no settings are given, so both the address and the
    // line come from the file.
    const Run run = cli({QStringLiteral("download"), writeBlock(dir, image), QStringLiteral("--port"), "5"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2((run.out + run.err).contains(QStringLiteral("to COM5 (%1): 8369 characters").arg(address)),
             qPrintable(run.out + run.err));
    // The simulator ends by itself once it has its block. Its exit is awaited before the captured
    // file is read, since until then the file could be incomplete.
    QVERIFY(sim.process.waitForFinished(10000));
    QCOMPARE(FileBytes(dir.filePath("captured.K4B")), image.toLatin1() + "\r\n");
}

// Twenty printers, each behind its own server, in one download: every block arrives whole and
// the closing table has a row for each.
void TestNetworkPorts::twentyNetworkPrintersAtOnce()
{
    constexpr int Count = 20;
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    const QByteArray stream = DownloadEngine::streamFor(image);
    // Declared before the servers and so destroyed after them: no pseudo-terminal goes away under
    // a ser2net that still has it open.
    PtyPair printers[Count];
    Ser2netRun servers[Count];
    QStringList args{QStringLiteral("download"), writeBlock(dir, image), QStringLiteral("--settings"),
                     QStringLiteral("115200,n,8,1")};
    // The order of the --device arguments is also the order of the rows checked below, where
    // printers[i] is matched with table[i + 1].
    for (int i = 0; i < Count; ++i) {
        QVERIFY(printers[i].ok());
        QVERIFY(servers[i].start(printers[i].slavePath(), Rfc2217));
        args << QStringLiteral("--device") << url("rfc2217", servers[i].port());
    }
    QProcess p;
    p.start(QStringLiteral(QUILLET_CLI), args);
    QVERIFY(p.waitForStarted(10000));
    // A pseudo-terminal holds only a limited amount unread, and a full one stalls its server and
    // in turn the download. So every poll empties all twenty before asking whether the program has
    // ended.
    const auto readAll = [&] {
        for (PtyPair& printer : printers)
            printer.read();
        return p.state() == QProcess::NotRunning;
    };
    QTRY_VERIFY_WITH_TIMEOUT(readAll(), 120000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromLocal8Bit(p.readAllStandardError()) + out));
    const QStringList table = out.split(u'\n', Qt::SkipEmptyParts);
    // One heading and a row for each printer: 21 lines for 20 printers.
    QCOMPARE(table.size(), Count + 1);
    for (int i = 0; i < Count; ++i) {
        // The columns are padded with spaces. simplified() makes each run of them a single one, so
        // the comparison does not depend on column widths.
        QVERIFY2(table[i + 1].simplified().startsWith(url("rfc2217", servers[i].port()) + " sent 8369 "),
                 qPrintable(out));
        // The program may end while the last characters are still in the server or the
        // pseudo-terminal, so reading goes on. The comma expression reads first and then tests the
        // size, at every poll.
        QTRY_VERIFY_WITH_TIMEOUT((printers[i].read(), printers[i].received().size() >= stream.size()), 30000);
        QCOMPARE(printers[i].received(), stream);
    }
}

// The block reaches the printer byte for byte; over rfc2217:// the server's line is what was
// asked (read back on the device while the block goes), over socket:// the server's own.
void TestNetworkPorts::downloadSetsTheLineAndArrivesExactly_data()
{
    QTest::addColumn<QString>("accepter");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("line"); // on the device during the transfer
    // The server is started at 9600 and the program asks for 57600. Only RFC 2217 can carry that
    // request, so the first row reads 57600 on the device and the second still 9600.
    QTest::newRow("rfc2217") << Rfc2217 << "rfc2217"
                             << "57600,8,n,1";
    QTest::newRow("socket") << RawTcp << "socket"
                            << "9600,8,n,1";
}

void TestNetworkPorts::downloadSetsTheLineAndArrivesExactly()
{
    QFETCH(QString, accepter);
    QFETCH(QString, scheme);
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    PtyPair printer;
    QVERIFY(printer.ok());
    Ser2netRun server;
    QVERIFY(server.start(printer.slavePath(), accepter, QStringLiteral("9600n81")));
    QProcess p;
    p.start(QStringLiteral(QUILLET_CLI),
            {QStringLiteral("download"), writeBlock(dir, image), QStringLiteral("--device"),
             url(scheme, server.port()), QStringLiteral("--settings"), QStringLiteral("57600,n,8,1")});
    QVERIFY(p.waitForStarted(10000));
    // 200 of the 8369 characters show that the transfer has begun while most of it is still to
    // come, so the line is read during the download and not after the server has let go of the
    // device.
    QTRY_VERIFY_WITH_TIMEOUT((printer.read(), printer.received().size() >= 200), 30000);
    QCOMPARE(lineOf(printer.slavePath()), line);
    // The printer goes on reading, as a printer does, until the download has ended.
    QTRY_VERIFY_WITH_TIMEOUT((printer.read(), p.state() == QProcess::NotRunning), 60000);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    printer.read();
    QTRY_VERIFY_WITH_TIMEOUT((printer.read(), printer.received().size() >= 8369), 30000);
    QCOMPARE(printer.received(), DownloadEngine::streamFor(image));
    // socket:// leaves the line to the server, and says so once.
    const QString notice = QStringLiteral("the line settings are the device server's own");
    QCOMPARE(err.count(notice), scheme == QLatin1String("socket") ? 1 : 0);
}

// A block received from a printer behind a server, by upload and by diff, over both kinds.
void TestNetworkPorts::blockReceivedOverTheNetwork_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("accepter");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("upload rfc2217") << "upload" << Rfc2217 << "rfc2217";
    QTest::newRow("upload socket") << "upload" << RawTcp << "socket";
    QTest::newRow("diff rfc2217") << "diff" << Rfc2217 << "rfc2217";
}

void TestNetworkPorts::blockReceivedOverTheNetwork()
{
    QFETCH(QString, verb);
    QFETCH(QString, accepter);
    QFETCH(QString, scheme);
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C9004210008000"));
    const QString block = writeBlock(dir, image);
    SimulatorRun sim;
    QVERIFY(sim.start(QStringLiteral(K4750_SIM), {QStringLiteral("--transmit"), block},
                      QStringLiteral("115200,n,8,1")));
    Ser2netRun server;
    QVERIFY(server.start(sim.device, accepter, QStringLiteral("115200n81")));
    const QString out = dir.filePath(QStringLiteral("uploaded.K4B"));
    // The file argument changes its role with the verb. Upload writes to it and the result is
    // compared below; diff reads it, and as it is the very block the simulator transmits, exit
    // status 0 is the check. The 30 seconds given to --timeout stay below the 60 that cli()
    // allows.
    const Run run = cli({verb, verb == QLatin1String("upload") ? out : block, QStringLiteral("--device"),
                         url(scheme, server.port()), QStringLiteral("--settings"),
                         QStringLiteral("115200,n,8,1"), QStringLiteral("--timeout"), QStringLiteral("30")});
    QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
    if (verb == QLatin1String("upload"))
        QCOMPARE(FileBytes(out), image.toLatin1() + "\r\n");
    QVERIFY(sim.process.waitForFinished(10000));
}

// One download to a printer behind a server and one on a local port: one closing table.
void TestNetworkPorts::networkAndLocalPrintersInOneDownload()
{
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    SimulatorRun remote;
    SimulatorRun local;
    const QString settings = QStringLiteral("115200,n,8,1");
    QVERIFY(remote.start(QStringLiteral(K4750_SIM), {QStringLiteral("--capture"), dir.filePath("remote.K4B")},
                         settings));
    QVERIFY(local.start(QStringLiteral(K4750_SIM), {QStringLiteral("--capture"), dir.filePath("local.K4B")},
                        settings));
    Ser2netRun server;
    QVERIFY(server.start(remote.device, Rfc2217));
    const QString address = url("rfc2217", server.port());
    const Run run =
        cli({QStringLiteral("download"), writeBlock(dir, image), QStringLiteral("--device"), address,
             QStringLiteral("--device"), local.device, QStringLiteral("--settings"), settings});
    QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
    const QStringList table = run.out.split(u'\n', Qt::SkipEmptyParts);
    // A heading and two rows. The network printer was named first, so its row is table[1] and the
    // local one table[2].
    QCOMPARE(table.size(), 3);
    QVERIFY2(table[1].simplified().startsWith(address + QStringLiteral(" sent 8369 ")), qPrintable(run.out));
    QVERIFY2(table[2].simplified().startsWith(local.device + QStringLiteral(" sent 8369 ")),
             qPrintable(run.out));
    // Both simulators must have ended, and ended well, before their captured files are compared.
    for (SimulatorRun* sim : {&remote, &local}) {
        QVERIFY(sim->process.waitForFinished(10000));
        QCOMPARE(sim->process.exitCode(), 0);
    }
    QCOMPARE(FileBytes(dir.filePath("remote.K4B")), image.toLatin1() + "\r\n");
    QCOMPARE(FileBytes(dir.filePath("local.K4B")), image.toLatin1() + "\r\n");
}

// Every byte value, 255 among them, goes out and comes back as it is: the Telnet escape of 255
// is the link's business, never the printer's (what the terminal's hex send and binary receive
// rely on).
void TestNetworkPorts::everyByteBothWaysThroughTheLink()
{
    PtyPair printer;
    QVERIFY(printer.ok());
    Ser2netRun server;
    QVERIFY(server.start(printer.slavePath(), Rfc2217));
    SerialLink link(4096);
    link.setDevice(url("rfc2217", server.port()));
    QVERIFY(link.setSettings(QStringLiteral("19200,n,8,1")));
    QString error;
    QVERIFY2(link.open(&error), qPrintable(error));
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // 256 + 3 + 256 = 515 bytes. The first run of values ends in 255 and three more follow, so
    // four stand together. Telnet doubles each on the wire, and a side that doubled or undoubled
    // wrongly would change the length.
    const QByteArray sent = all + QByteArray(3, char(255)) + all;
    // The link reports the caller's bytes, 515, and not the larger number that the escapes make of
    // them on the wire.
    QCOMPARE(link.session()->write(sent), sent.size());
    link.session()->flush();
    QTRY_VERIFY_WITH_TIMEOUT((printer.read(), printer.received().size() >= sent.size()), 30000);
    QCOMPARE(printer.received(), sent);

    QVERIFY(printer.write(sent));
    QByteArray got;
    // Data arrives in pieces of unforeseeable size, so each poll appends what is there. readAll()
    // must give the bytes with the Telnet escapes already taken out.
    QTRY_VERIFY_WITH_TIMEOUT((got += link.readAll(), got.size() >= sent.size()), 30000);
    QCOMPARE(got, sent);
    link.close();
}

// A server that answers it runs another line than the one asked (ser2net confirms whatever it
// is asked, so a server is scripted here): the port is refused, as a local port that does not
// take its settings, and nothing of the printer's is sent.
void TestNetworkPorts::settingsTheServerCannotRun()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray heard;
    QTcpSocket* client = nullptr;
    // The server lives in the test's own thread, so it can accept and answer only while events are
    // handled, which here happens inside link.open().
    connect(&server, &QTcpServer::newConnection, this, [&] {
        client = server.nextPendingConnection();
        connect(client, &QTcpSocket::readyRead, client, [&, client] {
            // The scripted answer goes out once, at the first bytes heard; later ones are only
            // recorded. In RFC 2217 a server's reply carries the command's number plus 100, so 65
            // hex (101) answers the baud rate command 1, and its value 00002580 hex is 9600.
            const bool first = heard.isEmpty();
            heard += client->readAll();
            if (!first)
                return;
            // DO COM-PORT-OPTION, then 9600 baud, 8 data bits, no parity, 1 stop bit.
            client->write(QByteArray::fromHex("fffd2c"
                                              "fffa2c6500002580fff0"
                                              "fffa2c6608fff0"
                                              "fffa2c6701fff0"
                                              "fffa2c6801fff0"));
        });
    });
    SerialLink link(4096);
    link.setDevice(url("rfc2217", server.serverPort()));
    QVERIFY(link.setSettings(QStringLiteral("19200,n,8,1")));
    QString error;
    QVERIFY(!link.open(&error));
    QVERIFY2(error.contains(QStringLiteral("cannot run 19200 baud (it runs 9600)")), qPrintable(error));
    QVERIFY(!link.isOpen());
    // Shows that the link did offer the option, so the refusal comes from the server's answer and
    // not from a negotiation that never began.
    QVERIFY2(heard.contains(QByteArray::fromHex("fffb2c")),
             heard.toHex().constData()); // WILL COM-PORT-OPTION
}

// Each way the network fails is said in words, with the exit status of a local port's failure.
void TestNetworkPorts::faultsSayWhatHappened_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    // The rows differ in how far the connection gets: refused by TCP, accepted without a
    // negotiation, closed straight after being accepted, or given up over the address before any
    // connection is tried.
    QTest::newRow("nobody listens") << "nobody"
                                    << "was refused: nothing listens on that port";
    QTest::newRow("nobody listens on IPv6") << "nobody6"
                                            << "was refused: nothing listens on that port";
    QTest::newRow("accepts and says nothing") << "silent"
                                              << "did not answer the RFC 2217 negotiation";
    QTest::newRow("another client holds it") << "held"
                                             << "closed the connection at once";
    QTest::newRow("bad address") << "address"
                                 << "is not a network port: the port 99999";
}

void TestNetworkPorts::faultsSayWhatHappened()
{
    QFETCH(QString, fault);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString block = writeBlock(dir, SealBlockImage(QStringLiteral("08C8004110008000")));
    PtyPair printer;
    QVERIFY(printer.ok());
    // The server and both sockets are declared outside the branches because whatever a row sets up
    // has to stay in place while cli() runs.
    Ser2netRun server;
    QTcpServer silent; // listens and never accepts: the kernel completes the connection
    QTcpSocket other;
    QString address;
    int status = 1;
    if (fault == QLatin1String("nobody")) {
        address = url("rfc2217", Ser2netRun::FreePort());
    } else if (fault == QLatin1String("nobody6")) {
        // The port number has to be read before close(), since a server that no longer listens
        // reports 0. Once closed, a connection to that port is refused.
        QTcpServer probe; // a port free on ::1 just now
        QVERIFY(probe.listen(QHostAddress::LocalHostIPv6));
        address = QStringLiteral("socket://[::1]:%1").arg(probe.serverPort());
        probe.close();
    } else if (fault == QLatin1String("silent")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        address = url("rfc2217", silent.serverPort());
    } else if (fault == QLatin1String("held")) {
        QVERIFY(server.start(printer.slavePath(), Rfc2217));
        other.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(other.waitForConnected(10000));
        // The server has the first client once it has opened the device and set its line.
        QTRY_VERIFY_WITH_TIMEOUT(lineOf(printer.slavePath()).startsWith(QLatin1String("9600,")), 10000);
        // The other socket stays connected until the test ends, so quillet-cli is the second
        // client of a device that is already taken.
        address = url("rfc2217", server.port());
    } else {
        address = QStringLiteral("rfc2217://127.0.0.1:99999");
    }
    const Run run = cli({QStringLiteral("download"), block, QStringLiteral("--device"), address});
    QVERIFY2(run.status == status, qPrintable(run.err));
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    // The message has to name the address as it was given, so that the failing printer can be told
    // from others in one download.
    QVERIFY2(run.err.contains(address), qPrintable(run.err));
}

// A server that goes away mid-download: that printer's transfer ends as lost, counting at least
// what reached the printer and less than the whole, while a local printer beside it goes on.
void TestNetworkPorts::serverKilledMidTransferIsLost()
{
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    const QByteArray stream = DownloadEngine::streamFor(image);
    PtyPair printer;
    PtyPair local;
    QVERIFY(printer.ok() && local.ok());
    Ser2netRun server;
    QVERIFY(server.start(printer.slavePath(), Rfc2217));
    const QString address = url("rfc2217", server.port());
    QProcess p;
    p.start(QStringLiteral(QUILLET_CLI),
            {QStringLiteral("download"), writeBlock(dir, image), QStringLiteral("--device"), address,
             QStringLiteral("--device"), local.slavePath(), QStringLiteral("--settings"),
             QStringLiteral("19200,n,8,1")});
    QVERIFY(p.waitForStarted(10000));
    // Both ends are read at every poll, as the two transfers run side by side. At 300 characters
    // the network printer has part of the block but far from all 8369, which is when the server is
    // killed.
    QTRY_VERIFY_WITH_TIMEOUT((local.read(), printer.read(), printer.received().size() >= 300), 30000);
    server.kill();
    // Takes in what had reached the pseudo-terminal before the kill. Nothing reads this printer
    // afterwards, so its count is settled for the comparison below.
    printer.read();
    QTRY_VERIFY_WITH_TIMEOUT((local.read(), p.state() == QProcess::NotRunning), 60000);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // One lost printer is enough for exit status 1, although the other got its whole block.
    QVERIFY2(p.exitCode() == 1, qPrintable(err + out));
    QVERIFY2(err.contains(QStringLiteral("The connection to %1 was lost").arg(address)), qPrintable(err));
    const QStringList table = out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(table.size() == 3, qPrintable(err + out));
    const QStringList row = table[1].simplified().split(u' ');
    QVERIFY2(row.size() == 6 && row[0] == address && row[1] == QLatin1String("line") &&
                 row[2] == QLatin1String("lost"),
             qPrintable(out));
    // A field that is no number gives 0 here and fails the next check, because at least 300
    // characters were read from the printer.
    const qint64 counted = row[3].toLongLong();
    // The count may exceed what the printer got, as characters can be lost between the link and
    // the device. It must never be less, nor reach the full 8369.
    QVERIFY2(counted >= printer.received().size() && counted < stream.size(),
             qPrintable(QStringLiteral("%1 counted, %2 read").arg(counted).arg(printer.received().size())));
    QVERIFY2(table[2].simplified().startsWith(local.slavePath() + QStringLiteral(" sent 8369 ")),
             qPrintable(out));
    QTRY_VERIFY_WITH_TIMEOUT((local.read(), local.received().size() >= stream.size()), 30000);
    QCOMPARE(local.received(), stream);
}

// Runs on a QCoreApplication: no display is needed, yet the sockets, processes and timed polls
// have the event handling they rely on.
QTEST_GUILESS_MAIN(TestNetworkPorts)
#include "tst_NetworkPorts.moc"

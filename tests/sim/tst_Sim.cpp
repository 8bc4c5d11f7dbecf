// The simulator: its check of a captured download, and the program itself on its
// pseudo-terminal in both modes.
#include "LineSettings.h"
#include "ProgramRun.h"
#include "SimulatorRun.h"
#include "TestFiles.h"
#include "block/BlockImage.h"
#include "sim/DownloadCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
const QString Fast = FastSettings;

QByteArray trailer()
{
    // 181 pairs make 362 characters; with the 8007 of a block image the whole stream is 8369.
    return QByteArray("FF").repeated(181);
}

// A block with some data in it, sealed with its check word.
QString sealedImage()
{
    // In words of four digits: 08C8 starts ticket 200 (0x0800 + 200), 0041 is its content and 1000
    // its end. 8000 then closes the tickets, and of the four key words after it the second, 00C8,
    // names ticket 200.
    return SealBlockImage(QStringLiteral("08C8004110008000000000C800000000"));
}

// The simulator as the other tests start it; with no settings, at its own default.
bool startSimulator(SimulatorRun& sim, const QStringList& args, QString* device)
{
    const bool started = sim.start(QStringLiteral(K4750_SIM), args, QString());
    *device = sim.device;
    return started;
}

bool openLine(QSerialPort& port, const QString& device)
{
    port.setPortName(device);
    port.setBaudRate(921600);
    return port.open(QIODevice::ReadWrite);
}

// Output is appended, so what a test has already read from the simulator stays in front. It is
// collected even when the simulator has not ended within ten seconds, for use in a failure
// message.
bool finish(SimulatorRun& sim, QByteArray* output)
{
    const bool ended = sim.process.waitForFinished(10000);
    *output += sim.process.readAll();
    return ended;
}
} // namespace

// Each test that runs the simulator has a temporary folder of its own, declared before the
// SimulatorRun so that the folder outlives it.
class TestSim : public QObject {
    Q_OBJECT
private slots:
    void checkDownload_data();
    void checkDownload();
    void captureSavesAGoodDownload();
    void captureRefusesAMalformedDownload();
    void transmitSendsImageAndTrailer();
    void transmitWaitsForAFarEndThatReadsLate();
    void linkNeverReplacesAFile();
};

void TestSim::checkDownload_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("finding");
    const QByteArray image = sealedImage().toLatin1();
    QByteArray badWord = image;
    // Index 8006 is the last character of the image, a digit of the check word. Swapping between 0
    // and 1 makes sure that it changes and is still a hex digit.
    badWord[8006] = badWord[8006] == '0' ? '1' : '0';
    QByteArray notHex = image;
    // G is no hex digit. The finding counts characters from one, so index 100 is reported as
    // character 101.
    notHex[100] = 'G';
    QTest::newRow("good") << image + trailer() << true << "check word";
    // Only the image is in lower case here; the trailer keeps its capitals.
    QTest::newRow("lower-case digits") << image.toLower() + trailer() << true << "trailer";
    QTest::newRow("no colon") << image.mid(1) + trailer() << false << "does not begin";
    QTest::newRow("cut short") << image.left(4000) << false << "cut short at 4000";
    QTest::newRow("not hex") << notHex + trailer() << false << "character 101";
    QTest::newRow("check word wrong") << badWord + trailer() << false << "does not match";
    // This row and the next stand on either side of the exact length: one pair too few, then one
    // too many.
    QTest::newRow("180 FF") << image + QByteArray("FF").repeated(180) << false << "trailer is not";
    QTest::newRow("extra characters") << image + trailer() + "FF" << false << "trailer is not";
}

void TestSim::checkDownload()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, ok);
    QFETCH(QString, finding);
    const DownloadCheck check = CheckDownload(stream);
    QCOMPARE(check.ok, ok);
    // The findings are joined because the expected words may be in any of them; the full text is
    // shown on failure.
    const QString all = check.findings.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(finding), qPrintable(all));
}

void TestSim::captureSavesAGoodDownload()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("captured.K4B"));
    SimulatorRun sim;
    QString device;
    QVERIFY(
        startSimulator(sim, {QStringLiteral("--capture"), out, QStringLiteral("--settings"), Fast}, &device));
    QSerialPort port;
    QVERIFY(openLine(port, device));
    const QString image = sealedImage();
    port.write(image.toLatin1() + trailer());
    // write() only fills the port's buffer, and finish() blocks without running this program's
    // event loop, so the characters have to be pushed out here.
    QVERIFY(port.waitForBytesWritten(5000));
    QByteArray output;
    QVERIFY(finish(sim, &output));
    QCOMPARE(sim.process.exitCode(), 0);
    QVERIFY2(output.contains("capture complete"), output.constData());
    QFile saved(out);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file holds the image and a line end; the trailer belongs to the line and is not saved.
    QCOMPARE(saved.readAll(), image.toLatin1() + "\r\n");
}

void TestSim::captureRefusesAMalformedDownload()
{
    QTemporaryDir dir;
    SimulatorRun sim;
    QString device;
    QVERIFY(startSimulator(sim,
                           {QStringLiteral("--capture"), dir.filePath(QStringLiteral("x.K4B")),
                            QStringLiteral("--settings"), Fast},
                           &device));
    QSerialPort port;
    QVERIFY(openLine(port, device));
    QByteArray image = sealedImage().toLatin1();
    // The new character is still a hex digit, so length, digits and trailer all pass and only the
    // check word can give the change away.
    image[50] = image[50] == 'A' ? 'B' : 'A'; // data changed, check word not
    port.write(image + trailer());
    QVERIFY(port.waitForBytesWritten(5000));
    QByteArray output;
    QVERIFY(finish(sim, &output));
    QVERIFY(sim.process.exitCode() != 0);
    QVERIFY2(output.contains("does not match") && output.contains("malformed"), output.constData());
}

void TestSim::transmitSendsImageAndTrailer()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("block.K4B"));
    const QString image = sealedImage();
    WriteFile(file, image.toLatin1() + "\r\n");
    SimulatorRun sim;
    QString device;
    QVERIFY(startSimulator(sim, {QStringLiteral("--transmit"), file, QStringLiteral("--settings"), Fast},
                           &device));
    QTest::qWait(100); // nothing is sent before the port is opened
    QSerialPort port;
    QVERIFY(openLine(port, device));
    QByteArray received;
    // The stream arrives in pieces of any size. The loop ends at 8007 + 362 = 8369 characters, or
    // after three seconds of silence, and then the comparison shows what is missing.
    while (received.size() < 8369 && port.waitForReadyRead(3000))
        received += port.readAll();
    QCOMPARE(received, image.toLatin1() + trailer());
    port.close(); // done with the line, as the programs are after an upload
    QByteArray output;
    QVERIFY(finish(sim, &output));
    QCOMPARE(sim.process.exitCode(), 0);
}

// On a busy machine the far end may not read for a while after the last character went: the
// line stays until it has read everything and closes the port.
void TestSim::transmitWaitsForAFarEndThatReadsLate()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("block.K4B"));
    const QString image = sealedImage();
    WriteFile(file, image.toLatin1() + "\r\n");
    SimulatorRun sim;
    QString device;
    QVERIFY(startSimulator(sim, {QStringLiteral("--transmit"), file, QStringLiteral("--settings"), Fast},
                           &device));
    QSerialPort port;
    QVERIFY(openLine(port, device));
    QByteArray output;
    // Long after the whole stream went, and after the simulator says so.
    while (!output.contains("sent ") && sim.process.waitForReadyRead(5000))
        output += sim.process.readAll();
    QVERIFY2(output.contains("sent 8369 characters"), output.constData());
    // Busy elsewhere: nothing is read meanwhile, not even by the port's notifier.
    QThread::msleep(1500);
    // The port is still open and unread, so the simulator must not have ended, although it has
    // reported everything sent.
    QCOMPARE(sim.process.state(), QProcess::Running);
    QByteArray received = port.readAll();
    while (received.size() < 8369 && port.waitForReadyRead(3000))
        received += port.readAll();
    QCOMPARE(received, image.toLatin1() + trailer());
    port.close();
    QVERIFY(finish(sim, &output));
    QCOMPARE(sim.process.exitCode(), 0);
}

// Tests both sides of --link: a path taken by an ordinary file is refused and the file left alone,
// while a free path gets a symbolic link to the device that lasts as long as the simulator.
void TestSim::linkNeverReplacesAFile()
{
    QTemporaryDir dir;
    const QString taken = dir.filePath(QStringLiteral("ttyK4750"));
    QFile file(taken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    // Closing writes the buffered text to disk before the simulator meets the file, and lets the
    // same object be reopened for reading.
    file.close();
    const ProgramRun refused =
        RunProgram(QStringLiteral(K4750_SIM), {QStringLiteral("--capture"), dir.filePath(QStringLiteral("x")),
                                               QStringLiteral("--link"), taken});
    QVERIFY(refused.status > 0); // ended, refusing
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));

    const QString link = dir.filePath(QStringLiteral("ttyK4750-link"));
    SimulatorRun sim;
    QString device;
    QVERIFY(startSimulator(
        sim, {QStringLiteral("--capture"), dir.filePath(QStringLiteral("x")), QStringLiteral("--link"), link},
        &device));
    // The link may appear a moment after the device name is known, so the comparison is repeated
    // until it holds or times out.
    QTRY_COMPARE(QFileInfo(link).symLinkTarget(), device);
    // terminate() sends SIGTERM, which a program can handle and tidy up after; kill() would leave
    // it no chance to remove the link.
    sim.process.terminate();
    QVERIFY(sim.process.waitForFinished(5000));
    QVERIFY(!QFileInfo(link).isSymLink()); // removed at exit
}

QTEST_GUILESS_MAIN(TestSim)
#include "tst_Sim.moc"

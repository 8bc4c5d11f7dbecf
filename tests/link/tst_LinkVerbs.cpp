// quillet-cli's link verbs against the simulator: what the window's commands do, from a shell.
#include "BlockImage.h"
#include "SimulatorRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Both ends use this setting: SimulatorRun gets it when it starts, and the tests hand it to
// quillet-cli with --settings. The rows of settingsWrittenByHand_data spell out the same values in
// their configuration files, so a change here has to be made there too.
const QString Fast = QStringLiteral("921600,n,8,1");

// The simulator of these tests, at their fast line rate.
struct Simulator : SimulatorRun {
    // Hides the base class's start and fills in the program and the line settings, so a test gives
    // only the mode and its file. K4750_SIM has to be a string literal, as QStringLiteral accepts
    // nothing else.
    bool start(const QStringList& args) { return SimulatorRun::start(QStringLiteral(K4750_SIM), args, Fast); }
};

// The status stays -1 unless the program ended in time, which keeps a failed start or a hang apart
// from the exit codes 0, 1 and 2 that the tests expect.
struct Run {
    int status = -1;
    QByteArray output;
};

// Runs quillet-cli to its end and returns both output channels as one text, for tests that don't
// care which channel a message took. After 20 seconds it gives up with status -1 and whatever
// output had arrived; the QProcess destructor then kills the program.
Run cli(const QStringList& args)
{
    QProcess p;
    // The channel mode counts from the next start, so it has to be set before it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QUILLET_CLI), args);
    Run r;
    if (p.waitForFinished(20000))
        r.status = p.exitCode();
    r.output = p.readAll();
    return r;
}

// The counterpart of Run for tests that check which channel a text went to; here too -1 means the
// program did not start or did not end in time.
struct SeparateRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Standard output and standard error apart (neither a terminal), with the bytes on standard input.
SeparateRun cliApart(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(QUILLET_CLI), args);
    SeparateRun r;
    // Without a running program there is nothing to take the input, so the result goes back with
    // status -1 and both outputs empty.
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    // Ends standard input once the written bytes have gone out. A download from "-" needs this end
    // of file to know that the block is complete; with empty input the program meets the end at
    // once.
    p.closeWriteChannel();
    if (p.waitForFinished(20000))
        r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Writes the image as Latin-1 with a closing CR LF, the form in which the tests expect the block
// back. The name is fixed, so a second call with the same folder replaces the first block. The
// path is good only while the caller's QTemporaryDir lives.
QString writeBlock(const QTemporaryDir& dir, const QString& image)
{
    const QString path = dir.filePath(QStringLiteral("block.K4B"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(image.toLatin1() + "\r\n");
    return path;
}

// A file that cannot be opened reads as empty, so comparing it with an expected block fails
// instead of needing a check of its own.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Every test that needs a simulator starts its own and works in its own temporary folder. What the
// tests share is the configuration folder m_home, so a test that writes quillet.conf there removes
// it again before its first check on the result: a failing QVERIFY returns at once and would leave
// the file to the next test.
class TestLinkVerbs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The variable is inherited by
    // the programs started afterwards, which keeps the settings of the user who runs the tests out
    // of the results.
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
    }
    void downloadReachesTheSimulator();
    void uploadSavesTheBlock();
    void uploadTimesOutWithoutSaving();
    void progressOptions_data();
    void progressOptions();
    void refusals_data();
    void refusals();
    void portsListsWhatTheChooserOffers();
    void settingsWrittenByHand_data();
    void settingsWrittenByHand();

private:
    // Lives as long as the test object, so files written here last from one test to the next until
    // removed.
    QTemporaryDir m_home;
};

void TestLinkVerbs::downloadReachesTheSimulator()
{
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    const QString captured = dir.filePath(QStringLiteral("captured.K4B"));
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--capture"), captured}));
    // The device name can be read only once the simulator has started, so this follows the check
    // on start.
    const Run run = cli({QStringLiteral("download"), writeBlock(dir, image), QStringLiteral("--device"),
                         sim.device, QStringLiteral("--settings"), Fast});
    QVERIFY2(run.status == 0, run.output.constData());
    QVERIFY2(run.output.contains("8369 characters"), run.output.constData());
    // The simulator ends by itself after taking the block. Waiting for that comes before reading
    // the captured file, which could otherwise be incomplete.
    QVERIFY(sim.process.waitForFinished(10000));
    QCOMPARE(sim.process.exitCode(), 0);
    QCOMPARE(readAll(captured), image.toLatin1() + "\r\n");
}

// The other direction: the simulator transmits the block file, and quillet-cli has to save the
// same bytes, closing CR LF included.
void TestLinkVerbs::uploadSavesTheBlock()
{
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C9004210008000"));
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--transmit"), writeBlock(dir, image)}));
    const QString out = dir.filePath(QStringLiteral("uploaded.K4B"));
    // The 15 seconds are shorter than the 20 that cli waits, so a block that never comes shows up
    // as quillet-cli's own message and not as a bare status of -1.
    const Run run =
        cli({QStringLiteral("upload"), out, QStringLiteral("--device"), sim.device,
             QStringLiteral("--settings"), Fast, QStringLiteral("--timeout"), QStringLiteral("15")});
    QVERIFY2(run.status == 0, run.output.constData());
    QCOMPARE(readAll(out), image.toLatin1() + "\r\n");
    QVERIFY(sim.process.waitForFinished(10000));
}

void TestLinkVerbs::uploadTimesOutWithoutSaving()
{
    QTemporaryDir dir;
    Simulator sim; // in capture, so it sends nothing
    QVERIFY(sim.start({QStringLiteral("--capture"), dir.filePath(QStringLiteral("unused"))}));
    const QString out = dir.filePath(QStringLiteral("uploaded.K4B"));
    const Run run = cli({QStringLiteral("upload"), out, QStringLiteral("--device"), sim.device,
                         QStringLiteral("--timeout"), QStringLiteral("1")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.output.contains("no block arrived within 1 s"), run.output.constData());
    // After a timeout there must be no file at all, not even an empty one.
    QVERIFY(!QFile::exists(out));
    // No block came, so the simulator is still waiting for one and has to be stopped from here.
    sim.process.terminate();
    sim.process.waitForFinished(5000);
}

// -q, -v and "-" on the link verbs: what goes to standard output and standard error, and the
// block that arrives. Off a terminal there is no bar; -v reports progress as lines.
void TestLinkVerbs::progressOptions_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("standardStream"); // the block file is "-"
    QTest::addColumn<QString>("out");         // a part of standard output; "" means none at all
    QTest::addColumn<QStringList>("err");     // parts of standard error; none means none at all
    QTest::newRow("download") << "download" << QStringList{} << false << "Sent " << QStringList{};
    QTest::newRow("download -q") << "download" << QStringList{"-q"} << false << "" << QStringList{};
    // The line breaks around "sending: 10%" and "sending: 100%" demand a whole line each, so
    // progress drawn in place on one line would not match.
    QTest::newRow("download --verbose") << "download" << QStringList{"--verbose"} << false << "Sent "
                                        << QStringList{"Using ", "\nsending: 10%\n", "\nsending: 100%\n"};
    QTest::newRow("download - --quiet")
        << "download" << QStringList{"--quiet"} << true << "" << QStringList{};
    QTest::newRow("download -") << "download" << QStringList{} << true << "Sent standard input to "
                                << QStringList{};
    // The waiting message goes to standard error even without -v; the -q rows expect it gone.
    QTest::newRow("upload") << "upload" << QStringList{} << false << "Received a block from "
                            << QStringList{"Waiting for the block on "};
    QTest::newRow("upload -q") << "upload" << QStringList{"-q"} << false << "" << QStringList{};
    QTest::newRow("upload -v") << "upload" << QStringList{"-v"} << false << "Received a block from "
                               << QStringList{"Using ", "Waiting for the block", "\nreceiving: 100%\n"};
    // Standard output carries the block here, so the closing message moves to standard error. The
    // ":" is only a first look at the block; progressOptions compares all its bytes at the end.
    QTest::newRow("upload -") << "upload" << QStringList{} << true << ":"
                              << QStringList{"Waiting for the block", "; written to standard output.\n"};
    QTest::newRow("upload - -q") << "upload" << QStringList{"-q"} << true << ":" << QStringList{};
}

void TestLinkVerbs::progressOptions()
{
    QFETCH(QString, verb);
    QFETCH(QStringList, options);
    QFETCH(bool, standardStream);
    QFETCH(QString, out);
    QFETCH(QStringList, err);
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08CA004310008000"));
    const QByteArray bytes = image.toLatin1() + "\r\n";
    const QString block = writeBlock(dir, image);
    // Where the block should arrive: the simulator's capture file in a download, the file
    // quillet-cli saves in an upload.
    const QString other = dir.filePath(QStringLiteral("other.K4B"));
    Simulator sim;
    const bool download = verb == QLatin1String("download");
    QVERIFY(sim.start(download ? QStringList{QStringLiteral("--capture"), other}
                               : QStringList{QStringLiteral("--transmit"), block}));
    const QString file = standardStream ? QStringLiteral("-") : download ? block : other;
    // Only a download from "-" is fed the block on standard input. The other rows get empty input
    // that is closed at once.
    const SeparateRun run = cliApart(
        QStringList{verb, QStringLiteral("--device"), sim.device, QStringLiteral("--settings"), Fast} +
            options + QStringList{file},
        download && standardStream ? bytes : QByteArray());
    QVERIFY2(run.status == 0, run.err.constData());
    // Every text contains the empty string, so an expectation of silence needs an exact
    // comparison. The same holds for an empty list of parts below, where the loop would check
    // nothing.
    if (out.isEmpty())
        QCOMPARE(run.out, QByteArray());
    else
        QVERIFY2(run.out.contains(out.toLatin1()), run.out.constData());
    if (err.isEmpty())
        QCOMPARE(run.err, QByteArray());
    for (const QString& part : err)
        QVERIFY2(run.err.contains(part.toLatin1()), run.err.constData());
    QVERIFY(!run.err.contains('\r')); // no bar off a terminal
    // As above, the capture file is complete only when the simulator has ended.
    QVERIFY(sim.process.waitForFinished(10000));
    // The block went where it was meant to, byte for byte.
    if (!download && standardStream)
        QCOMPARE(run.out, bytes);
    else
        QCOMPARE(readAll(other), bytes);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("-"))));
}

// The rows tell two exit codes apart. Status 2 stands for options that contradict each other or a
// timeout below zero; status 1 for a device, port, line setting or block file that cannot be used.
// None of them needs a simulator.
void TestLinkVerbs::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString missing = QStringLiteral("/nonexistent/ttyQ3");
    QTest::newRow("missing device") << QStringList{QStringLiteral("upload"), QStringLiteral("x.K4B"),
                                                   QStringLiteral("--device"), missing}
                                    << 1 << "does not exist";
    QTest::newRow("port 0") << QStringList{QStringLiteral("upload"), QStringLiteral("x.K4B"),
                                           QStringLiteral("--port"), QStringLiteral("0")}
                            << 1 << "there is no serial port 0";
    // The device is missing as well, yet the clash of the two options is what must be reported,
    // with status 2 and not 1.
    QTest::newRow("port and device") << QStringList{QStringLiteral("download"), QStringLiteral("x.K4B"),
                                                    QStringLiteral("--port"),   QStringLiteral("2"),
                                                    QStringLiteral("--device"), missing}
                                     << 2 << "not both";
    QTest::newRow("bad settings") << QStringList{QStringLiteral("download"), QStringLiteral("x.K4B"),
                                                 QStringLiteral("--settings"), QStringLiteral("9600,n,9,1")}
                                  << 1 << "data bits";
    // Neither the file nor the device exists. The message has to name the file, so the block is
    // looked at before the device.
    QTest::newRow("no block file") << QStringList{QStringLiteral("download"),
                                                  QStringLiteral("/nonexistent/b.K4B"),
                                                  QStringLiteral("--device"), missing}
                                   << 1 << "b.K4B";
    QTest::newRow("bad timeout") << QStringList{QStringLiteral("upload"), QStringLiteral("x.K4B"),
                                                QStringLiteral("--timeout"), QStringLiteral("-3")}
                                 << 2 << "--timeout";
}

void TestLinkVerbs::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run run = cli(args);
    QCOMPARE(run.status, status);
    QVERIFY2(QString::fromLocal8Bit(run.output).contains(message), run.output.constData());
}

void TestLinkVerbs::portsListsWhatTheChooserOffers()
{
    QTemporaryDir dir;
    Simulator sim;
    // The simulator is here only to provide a device that exists. Nothing is sent to it, so the
    // test stops it at the end.
    QVERIFY(sim.start({QStringLiteral("--capture"), dir.filePath(QStringLiteral("unused"))}));
    // mkpath also succeeds when the folder is already there, so tests and rows can repeat it in
    // the shared m_home.
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("quillet")));
    QFile conf(m_home.filePath(QStringLiteral("quillet/quillet.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write("[Communications]\nSettings=19200,n,8,1\n[Ports]\nCOM5=" + sim.device.toUtf8() + "\n");
    conf.close();
    const Run run = cli({QStringLiteral("ports")});
    // Removed before the checks, since a failing one leaves the function.
    conf.remove();
    QCOMPARE(run.status, 0);
    // One line of the list: the port number with the line settings from the file, then the port's
    // name and its device. The closing line break makes sure that nothing follows the device.
    QVERIFY2(run.output.contains("  5:19200,n,8,1    COM5  " + sim.device.toUtf8() + "\n"),
             run.output.constData());
    sim.process.terminate();
    sim.process.waitForFinished(5000);
}

// With --device the expected name is left empty and the COM entry must do no harm, even when it is
// no number. Without it, the COM entry has to lead to the simulator through the Ports section.
void TestLinkVerbs::settingsWrittenByHand_data()
{
    QTest::addColumn<QString>("file"); // %1 is the simulator's device
    QTest::addColumn<bool>("device");  // given with --device
    QTest::addColumn<QString>("sentTo");
    QTest::newRow("unquoted settings") << "[Communications]\nSettings=921600,n,8,1\n" << true << "";
    QTest::newRow("blanks in the settings") << "[Communications]\nSettings = 921600, n, 8, 1\n" << true << "";
    QTest::newRow("COM not a number, --device") << "[Communications]\nCOM=abc\nSettings=921600,n,8,1\n"
                                                << true << "";
    QTest::newRow("COM a fraction, --device") << "[Communications]\nCOM=2.6\nSettings=921600,n,8,1\n"
                                              << true << "";
    // 2.6 is rounded to 3 and not cut to 2. Only COM3 has a device in this file, so any other
    // result finds no simulator.
    QTest::newRow("COM 2.6 is COM3") << "[Communications]\nCOM=2.6\nSettings=921600,n,8,1\n[Ports]\nCOM3=%1\n"
                                     << false << "COM3 (";
    // 99999999999 is beyond a 32-bit integer, whose largest value is 2147483647; the port falls
    // back to COM1.
    QTest::newRow("COM out of range is COM1")
        << "[Communications]\nCOM=99999999999\nSettings=921600,n,8,1\n[Ports]\nCOM1=%1\n"
        << false << "COM1 (";
}

void TestLinkVerbs::settingsWrittenByHand()
{
    QFETCH(QString, file);
    QFETCH(bool, device);
    QFETCH(QString, sentTo);
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--capture"), dir.filePath(QStringLiteral("captured.K4B"))}));
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("quillet")));
    QFile conf(m_home.filePath(QStringLiteral("quillet/quillet.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Rows without %1 are written unchanged; in the others it becomes the device this run's
    // simulator got.
    conf.write(QString(file).replace(QStringLiteral("%1"), sim.device).toUtf8());
    conf.close();
    // No --settings is given, so the line settings can come only from the file just written.
    QStringList args{QStringLiteral("download"), writeBlock(dir, image)};
    if (device)
        args << QStringLiteral("--device") << sim.device;
    const Run run = cli(args);
    conf.remove();
    QVERIFY2(run.status == 0, run.output.constData());
    // With an empty sentTo this asks only for "to "; for COM=2.6 it asks for "to COM3 (".
    QVERIFY2(run.output.contains(("to " + sentTo).toUtf8()), run.output.constData());
    QVERIFY(sim.process.waitForFinished(10000));
    QCOMPARE(sim.process.exitCode(), 0);
}

// A main function with a QCoreApplication, so the tests need no display. The class with Q_OBJECT
// is defined in this source file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestLinkVerbs)
#include "tst_LinkVerbs.moc"

// quillet-cli's link verbs against the simulator: what the window's commands do, from a shell.
#include "HeldPort.h"
#include "LineSettings.h"
#include "ProgramRun.h"
#include "PtyPair.h"
#include "SimulatorRun.h"
#include "TestFiles.h"
#include "block/BlockFile.h"
#include "block/BlockImage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
// The alias saves a conversion in every argument list. The simulator and most runs of the verbs
// take the same text, so both ends of a pseudo-terminal are asked for the same settings.
const QString Fast = FastSettings;

// The simulator of these tests, at their fast line rate.
struct Simulator : SimulatorRun {
    // Hides the base's start and fills in the simulator program and the fast settings, so a test
    // gives the mode alone: --capture to receive a block into a file, --transmit to send one.
    bool start(const QStringList& args) { return SimulatorRun::start(QStringLiteral(K4750_SIM), args, Fast); }
};

// The result of a run with both channels merged. The status starts at -1, which no exit status can
// be, so a test that checks for 0, 1 or 2 cannot pass on a result that was never filled in.
struct Run {
    int status = -1;
    QByteArray output;
};

// Standard output and standard error as one, in the order written; in the folder when one is given.
Run cli(const QStringList& args, const QString& folder = QString())
{
    // The merged output lets a test look for a message without saying which channel it is on. The
    // limit of 20 s must stay above the --timeout values the tests give to upload (1 and 15 s), so
    // that the verb ends with its own message and status before the test gives up on it.
    ProgramRunOptions options;
    options.mergeChannels = true;
    options.folder = folder;
    options.timeoutMs = 20000;
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    return {ran.status, ran.out};
}

// For the tests of progressOptions, where it matters which channel a text is on: the block itself
// may be on standard output, and one stray message there would spoil it.
struct SeparateRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Standard output and standard error apart (neither a terminal), with the bytes on standard input.
SeparateRun cliApart(const QStringList& args, const QByteArray& input)
{
    ProgramRunOptions options;
    options.input = input;
    options.timeoutMs = 20000;
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    return {ran.status, ran.out, ran.err};
}

// Writes the image as a block file, with the line end that the block files of these tests have,
// and gives back the path. The name is fixed, so a folder has one such block; a test that needs a
// second file names it itself.
QString writeBlock(const QTemporaryDir& dir, const QString& image)
{
    const QString path = dir.filePath(QStringLiteral("block.K4B"));
    WriteFile(path, image.toLatin1() + "\r\n");
    return path;
}
} // namespace

// Runs quillet-cli as a separate process against the simulator or a bare pseudo-terminal, and
// judges it by its exit status, its output, the files it leaves and the bytes on the line. The two
// temporary folders live as long as the object, so the test functions and their rows share them: a
// test that writes quillet.conf must remove it again, or the next run of the program reads it.
class TestLinkVerbs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row. The variables
    // go into this process's environment, from which the programs started here take theirs, so
    // that no run reads the user's own settings or meets lock files outside the test's folder.
    void init()
    {
        QVERIFY(m_home.isValid() && m_locks.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        qputenv("QUILLET_LOCK_DIR", m_locks.path().toLocal8Bit());
    }
    void downloadReachesTheSimulator();
    void uploadSavesTheBlock();
    void uploadTimesOutWithoutSaving();
    void progressOptions_data();
    void progressOptions();
    void refusals_data();
    void refusals();
    void portsListsWhatTheChooserOffers();
    void portsOffersUsableSettings_data();
    void portsOffersUsableSettings();
    void settingsWrittenByHand_data();
    void settingsWrittenByHand();
    void heldPortIsInUse_data();
    void heldPortIsInUse();
    void relativeDevicePaths_data();
    void relativeDevicePaths();
    void downloadToSeveralPrinters_data();
    void downloadToSeveralPrinters();
    void lostLinesCountWhatReachedThem();
    void uploadRefusesATargetBeforeOpeningThePort_data();
    void uploadRefusesATargetBeforeOpeningThePort();
    void damagedUploadIsKeptApart_data();
    void damagedUploadIsKeptApart();
    void settingsThePortDoesNotRun_data();
    void settingsThePortDoesNotRun();
    void signalFreesThePort_data();
    void signalFreesThePort();
    void damagedBlockIsSentOnlyWithForce_data();
    void damagedBlockIsSentOnlyWithForce();

private:
    QTemporaryDir m_home;
    // The folder for lock files, in which heldPortIsInUse plants its own and looks afterwards to
    // see that none is left.
    QTemporaryDir m_locks;
};

// The plain good case, end to end: the bytes in the captured file must be those of the block file,
// with its line end.
void TestLinkVerbs::downloadReachesTheSimulator()
{
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    const QString captured = dir.filePath(QStringLiteral("captured.K4B"));
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--capture"), captured}));
    const Run run = cli({QStringLiteral("download"), writeBlock(dir, image), QStringLiteral("--device"),
                         sim.device, QStringLiteral("--settings"), Fast});
    QVERIFY2(run.status == 0, run.output.constData());
    // The count is of what goes over the line, not of the file: 8007 characters of the image and
    // then 181 times "FF", which is 8007 + 362 = 8369. The line end of the file is not among them.
    QVERIFY2(run.output.contains("8369 characters"), run.output.constData());
    // The simulator ends by itself once it has its block. Its file is read only after that, since
    // the verb may finish while the simulator is still writing.
    QVERIFY(sim.process.waitForFinished(10000));
    QCOMPARE(sim.process.exitCode(), 0);
    QCOMPARE(FileBytes(captured), image.toLatin1() + "\r\n");
}

// The other direction: the simulator transmits a block file, and the file that upload saves must
// equal it byte for byte, line end included.
void TestLinkVerbs::uploadSavesTheBlock()
{
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C9004210008000"));
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--transmit"), writeBlock(dir, image)}));
    const QString out = dir.filePath(QStringLiteral("uploaded.K4B"));
    const Run run =
        cli({QStringLiteral("upload"), out, QStringLiteral("--device"), sim.device,
             QStringLiteral("--settings"), Fast, QStringLiteral("--timeout"), QStringLiteral("15")});
    QVERIFY2(run.status == 0, run.output.constData());
    QCOMPARE(FileBytes(out), image.toLatin1() + "\r\n");
    QVERIFY(sim.process.waitForFinished(10000));
}

// With a silent printer the verb must give up by itself after the second it was allowed, say so,
// and leave no file behind, not even an empty one.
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
    QVERIFY(!QFile::exists(out));
    // No block ever came, so the simulator is still waiting for one and has to be ended here.
    sim.process.terminate();
    sim.process.waitForFinished(5000);
}

// -q, -v and "-" on the link verbs: what goes to standard output and standard error, and the
// block that arrives. Off a terminal there is no bar; -v reports progress as lines.
void TestLinkVerbs::progressOptions_data()
{
    // A row's "out" and "err" are parts to look for, but an empty one is a stricter check: that
    // channel must then hold nothing whatever.
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("standardStream"); // the block file is "-"
    QTest::addColumn<QString>("out");         // a part of standard output; "" means none at all
    QTest::addColumn<QStringList>("err");     // parts of standard error; none means none at all
    QTest::newRow("download") << "download" << QStringList{} << false << "Sent " << QStringList{};
    QTest::newRow("download -q") << "download" << QStringList{"-q"} << false << "" << QStringList{};
    // The parts begin and end with a line end, so they match only whole lines: "sending: 10%" must
    // stand alone on its line, with nothing drawn over it as a bar would be.
    QTest::newRow("download --verbose") << "download" << QStringList{"--verbose"} << false << "Sent "
                                        << QStringList{"Using ", "\nsending: 10%\n", "\nsending: 100%\n"};
    QTest::newRow("download - --quiet")
        << "download" << QStringList{"--quiet"} << true << "" << QStringList{};
    QTest::newRow("download -") << "download" << QStringList{} << true << "Sent standard input to "
                                << QStringList{};
    QTest::newRow("upload") << "upload" << QStringList{} << false << "Received a block from "
                            << QStringList{"Waiting for the block on "};
    // Without -q an upload says on standard error that it waits for the block; -q must silence
    // that too, not only the closing report.
    QTest::newRow("upload -q") << "upload" << QStringList{"-q"} << false << "" << QStringList{};
    QTest::newRow("upload -v") << "upload" << QStringList{"-v"} << false << "Received a block from "
                               << QStringList{"Using ", "Waiting for the block", "\nreceiving: 100%\n"};
    // When the block goes to standard output, the report moves to standard error. The ":" looked
    // for in standard output is a character of the block itself; progressOptions then compares the
    // whole channel with the block, so a report that went there would fail the row.
    QTest::newRow("upload -") << "upload" << QStringList{} << true << ":"
                              << QStringList{"Waiting for the block", "; written to standard output.\n"};
    QTest::newRow("upload - -q") << "upload" << QStringList{"-q"} << true << ":" << QStringList{};
}

// One body serves both directions. The file "block" is the source and "other" the destination: for
// a download the verb reads the first and the simulator captures into the second, for an upload
// the simulator sends the first and the verb saves the second. With "-" a standard stream takes
// the place of the verb's own file.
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
    const QString other = dir.filePath(QStringLiteral("other.K4B"));
    Simulator sim;
    const bool download = verb == QLatin1String("download");
    QVERIFY(sim.start(download ? QStringList{QStringLiteral("--capture"), other}
                               : QStringList{QStringLiteral("--transmit"), block}));
    // The verb's side of the transfer: "-" for a standard stream, otherwise the source for a
    // download and the destination for an upload.
    const QString file = standardStream ? QStringLiteral("-") : download ? block : other;
    // The options come after the device and before the file. Standard input gets the block only
    // for a download from "-"; in the other rows it is empty.
    const SeparateRun run = cliApart(
        QStringList{verb, QStringLiteral("--device"), sim.device, QStringLiteral("--settings"), Fast} +
            options + QStringList{file},
        download && standardStream ? bytes : QByteArray());
    QVERIFY2(run.status == 0, run.err.constData());
    if (out.isEmpty())
        QCOMPARE(run.out, QByteArray());
    else
        QVERIFY2(run.out.contains(out.toLatin1()), run.out.constData());
    // An empty list means silence on standard error, and the loop below then has nothing to do.
    // Otherwise each part must occur, in whatever order.
    if (err.isEmpty())
        QCOMPARE(run.err, QByteArray());
    for (const QString& part : err)
        QVERIFY2(run.err.contains(part.toLatin1()), run.err.constData());
    QVERIFY(!run.err.contains('\r')); // no bar off a terminal
    // The captured file is complete only when the simulator has ended, so this wait has to come
    // before the comparison below.
    QVERIFY(sim.process.waitForFinished(10000));
    // The block went where it was meant to, byte for byte.
    if (!download && standardStream)
        QCOMPARE(run.out, bytes);
    else
        QCOMPARE(FileBytes(other), bytes);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("-"))));
}

// Status 2 goes with a command line that is wrong in itself: options that exclude each other, a
// negative timeout, two ports for an upload, one port named twice. Status 1 goes with a request
// that reads well but cannot be met, such as a missing device, port 0, settings of 9 data bits or
// a missing block file.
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
    QTest::newRow("port and device") << QStringList{QStringLiteral("download"), QStringLiteral("x.K4B"),
                                                    QStringLiteral("--port"),   QStringLiteral("2"),
                                                    QStringLiteral("--device"), missing}
                                     << 2 << "not both";
    QTest::newRow("bad settings") << QStringList{QStringLiteral("download"), QStringLiteral("x.K4B"),
                                                 QStringLiteral("--settings"), QStringLiteral("9600,n,9,1")}
                                  << 1 << "data bits";
    // Both the block file and the device are missing here, and the message must name the file: the
    // block is read before the port is tried.
    QTest::newRow("no block file") << QStringList{QStringLiteral("download"),
                                                  QStringLiteral("/nonexistent/b.K4B"),
                                                  QStringLiteral("--device"), missing}
                                   << 1 << "b.K4B";
    QTest::newRow("bad timeout") << QStringList{QStringLiteral("upload"), QStringLiteral("x.K4B"),
                                                QStringLiteral("--timeout"), QStringLiteral("-3")}
                                 << 2 << "--timeout";
    // A list such as "1,2" is good for a download, which can send one block to several printers.
    // An upload has a single file to fill, so it takes one port.
    QTest::newRow("upload from two ports") << QStringList{QStringLiteral("upload"), QStringLiteral("x.K4B"),
                                                          QStringLiteral("--port"), QStringLiteral("1,2")}
                                           << 2 << "a block comes from one port";
    // Two names of one device, as a by-id link and its target would be.
    QTest::newRow("one port twice") << QStringList{QStringLiteral("download"),
                                                   QStringLiteral("x.K4B"),
                                                   QStringLiteral("--device"),
                                                   QStringLiteral("/dev/null"),
                                                   QStringLiteral("--device"),
                                                   QStringLiteral("/dev/../dev/null")}
                                    << 2 << "/dev/null and /dev/../dev/null are the same port";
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

// The ports verb must show what the settings file holds: COM5 with the device stored for it, and
// the stored line settings after the number.
void TestLinkVerbs::portsListsWhatTheChooserOffers()
{
    QTemporaryDir dir;
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--capture"), dir.filePath(QStringLiteral("unused"))}));
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("quillet")));
    QFile conf(m_home.filePath(QStringLiteral("quillet/quillet.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Settings other than the default, because with the default the test would pass even if the
    // verb never read the stored ones.
    const QByteArray stored = SettingsNotTheDefault().toUtf8();
    conf.write("[Communications]\nSettings=" + stored + "\n[Ports]\nCOM5=" + sim.device.toUtf8() + "\n");
    conf.close();
    const Run run = cli({QStringLiteral("ports")});
    // Removed before the first check: a failed check returns from the function at once, and a file
    // left in the shared folder would change the tests that follow.
    conf.remove();
    QCOMPARE(run.status, 0);
    // One exact line of the list, for example "  5:", the stored settings, "    COM5  " and the
    // device. The number is that of the key COM5.
    QVERIFY2(run.output.contains("  5:" + stored + "    COM5  " + sim.device.toUtf8() + "\n"),
             run.output.constData());
    sim.process.terminate();
    sim.process.waitForFinished(5000);
}

// Stored settings the window could not use (empty, mistyped) are offered as the window then
// uses them: the default.
void TestLinkVerbs::portsOffersUsableSettings_data()
{
    // The column holds a whole line of the file with its line end, or nothing. It is put in under
    // [Communications], so the "absent" row leaves that section empty while [Ports] stays the
    // same.
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << "Settings=\n";
    QTest::newRow("not settings") << "Settings=fast\n";
    QTest::newRow("absent") << "";
}

// The entry for COM5 must be listed with the default settings in each row, so an unusable value
// neither hides the port nor shows up in the list. The device is only a name in the file here;
// nothing is opened.
void TestLinkVerbs::portsOffersUsableSettings()
{
    QFETCH(QString, stored);
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("quillet")));
    QFile conf(m_home.filePath(QStringLiteral("quillet/quillet.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(QStringLiteral("[Communications]\n%1[Ports]\nCOM5=/dev/ttyUSB7\n").arg(stored).toUtf8());
    conf.close();
    const Run run = cli({QStringLiteral("ports")});
    conf.remove();
    QCOMPARE(run.status, 0);
    QVERIFY2(run.output.contains("  5:" + DefaultSettingsText().toUtf8() + "    COM5  /dev/ttyUSB7\n"),
             run.output.constData());
}

// Settings files as a person would type them. The rows with --device show that a bad COM entry
// does no harm when the port is named on the command line; the last two show which port such an
// entry leads to when it is not.
void TestLinkVerbs::settingsWrittenByHand_data()
{
    QTest::addColumn<QString>("file"); // %1 is the simulator's device
    QTest::addColumn<bool>("device");  // given with --device
    QTest::addColumn<QString>("sentTo");
    // QSettings reads an unquoted value with commas as a list, here of "921600", "n", "8" and "1",
    // and not as one string. A settings file written by hand must work all the same.
    QTest::newRow("unquoted settings") << "[Communications]\nSettings=921600,n,8,1\n" << true << "";
    QTest::newRow("blanks in the settings") << "[Communications]\nSettings = 921600, n, 8, 1\n" << true << "";
    QTest::newRow("COM not a number, --device") << "[Communications]\nCOM=abc\nSettings=921600,n,8,1\n"
                                                << true << "";
    QTest::newRow("COM a fraction, --device") << "[Communications]\nCOM=2.6\nSettings=921600,n,8,1\n"
                                              << true << "";
    // The number is rounded, not cut off: 2.6 gives 3. Only COM3 has a device in this file, so a
    // cut to COM2 would find no port and the row would fail.
    QTest::newRow("COM 2.6 is COM3") << "[Communications]\nCOM=2.6\nSettings=921600,n,8,1\n[Ports]\nCOM3=%1\n"
                                     << false << "COM3 (";
    // A number too large for a port falls back to COM1, and again that is the only port with a
    // device.
    QTest::newRow("COM out of range is COM1")
        << "[Communications]\nCOM=99999999999\nSettings=921600,n,8,1\n[Ports]\nCOM1=%1\n"
        << false << "COM1 (";
}

// Writes the row's settings file and downloads without --settings, so that the line settings have
// to come from that file; the port comes from it too unless the row asks for --device.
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
    // The place holder is replaced as plain text, because the rows with --device have no %1 in
    // their file and arg() would complain of that.
    conf.write(QString(file).replace(QStringLiteral("%1"), sim.device).toUtf8());
    conf.close();
    QStringList args{QStringLiteral("download"), writeBlock(dir, image)};
    if (device)
        args << QStringLiteral("--device") << sim.device;
    const Run run = cli(args);
    conf.remove();
    QVERIFY2(run.status == 0, run.output.constData());
    // For the rows with --device the name is empty, so only "to " is looked for. The other two
    // must name the port they were led to, as in "to COM3 (".
    QVERIFY2(run.output.contains(("to " + sentTo).toUtf8()), run.output.constData());
    QVERIFY(sim.process.waitForFinished(10000));
    QCOMPARE(sim.process.exitCode(), 0);
}

// Every way another program may hold a port keeps the download off it, whatever name the
// user gives the device; the message says so and names the holder where it is known. Once the
// holder has gone, the same download goes through.
void TestLinkVerbs::heldPortIsInUse_data()
{
    // The holder's kind picks the branch of the test that sets it up. In the other column %1
    // stands for the holder's process number, known only when it runs; an empty text means that
    // the message is checked without a name.
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("named"); // how the message names the holder; "-" when not in use
    QTest::newRow("another program's flock") << "flock"
                                             << "(flock, process %1)";
    QTest::newRow("exclusive mode") << "exclusive"
                                    << "";
    QTest::newRow("a lock file") << "lock file"
                                 << "(sleep, process %1)";
    QTest::newRow("another quillet-cli") << "quillet-cli"
                                         << "(quillet-cli, process %1)";
    // The lock file names a process that has ended, so it must not keep the download off the port.
    // The "-" makes the test skip the refusal and go straight to the download that works.
    QTest::newRow("a stale lock file") << "stale lock file"
                                       << "-";
}

// Sets up one holder, expects a refusal that names it and sends nothing, lets the holder go, and
// then runs the very same download again, which must deliver the whole block and leave no lock
// file.
void TestLinkVerbs::heldPortIsInUse()
{
    QFETCH(QString, holder);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    // What a download puts on the line, 8369 characters in all: the image of 8007 and 181 times
    // "FF". The same stream serves below as the block that ends the waiting upload.
    const QByteArray stream = image.toLatin1() + QByteArray("FF").repeated(181);
    const QString block = writeBlock(dir, image);
    PtyPair pty;
    QVERIFY(pty.ok());
    // The user names the device by a stable link as udev makes them; the holder by its own name.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("serial/by-id")));
    // The download is given this link while the holders use the device's own name, so the two meet
    // only if the program follows the link before it looks for a lock. The message must still show
    // the name the user typed.
    const QString byId =
        dir.filePath(QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0"));
    QVERIFY(QFile::link(pty.slavePath(), byId));
    // The name a lock file has for this device: "/dev/" is cut off and the slashes left become
    // underscores, so that /dev/pts/7 gives "LCK..pts_7".
    const QString lockFile =
        m_locks.filePath(QStringLiteral("LCK..") + pty.slavePath().mid(5).replace(u'/', u'_'));

    QProcess other;
    // Held by a pointer so that it can be let go in the middle of the test. In the other rows it
    // stays null, and resetting it does nothing.
    std::unique_ptr<ExclusiveHolder> exclusive;
    qint64 pid = 0;
    // Writes the process number as text, padded on the left to ten characters, and a line end:
    // 4321 becomes six blanks, "4321" and the line end. That is the 11 bytes the check expects.
    const auto writeLockFile = [&](qint64 owner) {
        QFile lock(lockFile);
        return lock.open(QIODevice::WriteOnly) &&
               lock.write(QByteArray::number(owner).rightJustified(10) + "\n") == 11;
    };
    if (holder == QLatin1String("flock")) {
        // The flock program runs its command only once it has the lock, so the word "held" on its
        // output is the sign that the port is taken. Then cat waits on its input and keeps the
        // lock in place.
        other.start(QStringLiteral("flock"), {QStringLiteral("-n"), pty.slavePath(), QStringLiteral("sh"),
                                              QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
        QVERIFY(other.waitForReadyRead(10000));
        pid = other.processId();
    } else if (holder == QLatin1String("exclusive")) {
        exclusive = std::make_unique<ExclusiveHolder>(pty.slavePath());
        QVERIFY(exclusive->ok());
    } else if (holder == QLatin1String("lock file")) {
        // Any living process will do as the owner of the lock file. It never touches the port
        // itself, so the file alone must be enough to keep the download off.
        other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(other.waitForStarted(10000));
        pid = other.processId();
        QVERIFY(writeLockFile(pid));
    } else if (holder == QLatin1String("stale lock file")) {
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted(10000));
        // The number must be read before the wait below, because QProcess gives 0 once its program
        // has ended. The wait then makes sure that the process is gone when the lock file names
        // it.
        const qint64 gonePid = gone.processId();
        QVERIFY(gone.waitForFinished(10000));
        QVERIFY(writeLockFile(gonePid));
    } else {
        // An upload with no printer to answer it holds the port for as long as it waits. Its
        // channels are merged so that the line saying it waits can be seen, and that line is the
        // sign that the port is open.
        other.setProcessChannelMode(QProcess::MergedChannels);
        other.start(QStringLiteral(QUILLET_CLI),
                    {QStringLiteral("upload"), dir.filePath(QStringLiteral("x.K4B")),
                     QStringLiteral("--device"), pty.slavePath(), QStringLiteral("--settings"), Fast});
        QVERIFY(other.waitForReadyRead(10000));
        QVERIFY2(other.peek(4096).contains("Waiting for the block"), other.peek(4096).constData());
        pid = other.processId();
    }

    const QStringList download{QStringLiteral("download"),   block, QStringLiteral("--device"), byId,
                               QStringLiteral("--settings"), Fast};
    if (named != QLatin1String("-")) {
        const Run held = cli(download);
        QCOMPARE(held.status, 1);
        const QString said = QString::fromLocal8Bit(held.output);
        QVERIFY2(
            said.contains(QStringLiteral("Cannot open %1: the port is in use by another program").arg(byId)),
            qPrintable(said));
        if (!named.isEmpty())
            QVERIFY2(said.contains(named.arg(pid)), qPrintable(said));
        // The refused download must not have put even one character on the line, where it would
        // have gone into the other program's transfer.
        QCOMPARE(pty.read(), QByteArray());
        // The holder goes: quillet-cli once its block is in, the others when they are ended.
        if (holder == QLatin1String("quillet-cli")) {
            // The waiting upload gets a sound block here, so it ends as it should, with status 0,
            // and gives the port back itself instead of being killed.
            QVERIFY(pty.write(stream));
            QVERIFY(other.waitForFinished(10000));
            QCOMPARE(other.exitCode(), 0);
        } else if (other.state() != QProcess::NotRunning) {
            other.kill(); // a lock file it leaves behind is stale now
            QVERIFY(other.waitForFinished(10000));
        }
        exclusive.reset();
    }
    QProcess sent;
    sent.setProcessChannelMode(QProcess::MergedChannels);
    sent.start(QStringLiteral(QUILLET_CLI), download);
    QByteArray arrived;
    // The comma expression reads the line at every turn before it looks at the process. Without
    // that the pseudo-terminal's buffer would fill, the download would wait for room and the test
    // would run out of time.
    QTRY_VERIFY_WITH_TIMEOUT((arrived += pty.read(), sent.state() == QProcess::NotRunning), 20000);
    // Takes what came in between the last read in the loop and the end of the process.
    arrived += pty.read();
    QVERIFY2(sent.exitCode() == 0, sent.readAll().constData());
    QCOMPARE(arrived, stream);
    QVERIFY(!QFile::exists(lockFile)); // ours went with the port, a stale one before it
}

// A device named relative to the current folder is read from there, as any path is; a bare
// name is looked for under /dev, then in the current folder, and the message names both.
void TestLinkVerbs::relativeDevicePaths_data()
{
    // An empty link means that nothing is made, and the download must then fail. In the texts of
    // "said", %1 is the working folder.
    QTest::addColumn<QString>("link");     // made in the working folder, to the simulator's device
    QTest::addColumn<QString>("device");   // as given to --device
    QTest::addColumn<QStringList>("said"); // parts of the refusal; empty when the download works
    QTest::newRow("folder and name") << "dev/prog"
                                     << "dev/prog" << QStringList{};
    QTest::newRow("parent folder") << "prog"
                                   << "../work/prog" << QStringList{};
    // Nothing called "prog" is expected under /dev, so the search goes on to the current folder
    // and finds the link there.
    QTest::newRow("bare name in the current folder") << "prog"
                                                     << "prog" << QStringList{};
    QTest::newRow("missing, folder and name")
        << ""
        << "dev/prog"
        << QStringList{"Cannot open dev/prog: the device does not exist (looked for %1/dev/prog)."};
    QTest::newRow("missing bare name")
        << ""
        << "ttyQuillet9"
        << QStringList{"Cannot open ttyQuillet9: the device does not exist (looked for /dev/ttyQuillet9 and "
                       "%1/ttyQuillet9).",
                       "--device"};
}

// Runs the download inside a folder "work" and checks either that the block arrived through the
// link or that the refusal names each place that was searched.
void TestLinkVerbs::relativeDevicePaths()
{
    QFETCH(QString, link);
    QFETCH(QString, device);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work + QStringLiteral("/dev")));
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    const QString captured = dir.filePath(QStringLiteral("captured.K4B"));
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--capture"), captured}));
    if (!link.isEmpty())
        QVERIFY(QFile::link(sim.device, work + u'/' + link));
    const Run run = cli({QStringLiteral("download"), writeBlock(dir, image), QStringLiteral("--device"),
                         device, QStringLiteral("--settings"), Fast},
                        work);
    // A status of -1 would mean that the run gave none of its own. It is ruled out first, so that
    // the checks below speak of what the program decided.
    QVERIFY(run.status >= 0); // it ended, within the time
    const QString output = QString::fromLocal8Bit(run.output);
    if (said.isEmpty()) {
        QVERIFY2(run.status == 0, qPrintable(output));
        QVERIFY(sim.process.waitForFinished(10000));
        QCOMPARE(FileBytes(captured), image.toLatin1() + "\r\n");
        return;
    }
    QCOMPARE(run.status, 1);
    // The folder is compared by its canonical path, because a program that asks the system for its
    // current folder gets it with links resolved. That may differ from the temporary path if a
    // part of it is a link.
    for (const QString& part : said)
        QVERIFY2(
            output.contains(QString(part).replace(QStringLiteral("%1"), QFileInfo(work).canonicalFilePath())),
            qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("Serial Port Configuration")), qPrintable(output));
    // The download was refused, so the simulator is still waiting for a block and does not end by
    // itself.
    sim.process.terminate();
    sim.process.waitForFinished(5000);
}

// A row of printers on a hub: one download verb sends the block to each at once, draws one
// progress line a printer on a terminal, and ends with a table; it succeeds only when every
// printer got the whole block.
void TestLinkVerbs::downloadToSeveralPrinters_data()
{
    QTest::addColumn<bool>("byNumber"); // --port 1,2,3 with the devices in the settings, else --device
    QTest::addColumn<bool>("oneMissing");
    QTest::newRow("three devices") << false << false;
    QTest::newRow("port numbers") << true << false;
    QTest::newRow("one device missing") << false << true;
}

// Starts three simulators and one download, with standard error on a terminal and standard output
// in a pipe, so the progress lines and the closing table can be checked apart. In the row with a
// missing device the three real printers must still get the whole block.
void TestLinkVerbs::downloadToSeveralPrinters()
{
    QFETCH(bool, byNumber);
    QFETCH(bool, oneMissing);
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    const QString block = writeBlock(dir, image);
    Simulator sims[3];
    QStringList devices;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(sims[i].start(
            {QStringLiteral("--capture"), dir.filePath(QStringLiteral("captured%1.K4B").arg(i))}));
        devices << sims[i].device;
    }
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    QStringList args{QStringLiteral("download"), block, QStringLiteral("--settings"), Fast};
    // How the output names each port, in the order given on the command line. The table is checked
    // against this list row by row.
    QStringList labels;
    if (byNumber) {
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("quillet")));
        QFile conf(m_home.filePath(QStringLiteral("quillet/quillet.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(QStringLiteral("[Ports]\nCOM1=%1\nCOM2=%2\nCOM3=%3\n")
                       .arg(devices[0], devices[1], devices[2])
                       .toUtf8());
        conf.close();
        // Two spellings at once: a list in one option and the option given again. Together they
        // must make the ports 1, 2 and 3.
        args << QStringLiteral("--port") << QStringLiteral("1,2") << QStringLiteral("--port")
             << QStringLiteral("3");
        for (int i = 0; i < 3; ++i)
            labels << QStringLiteral("COM%1 (%2)").arg(i + 1).arg(devices[i]);
    } else {
        labels = devices;
        // The missing device goes second and not last, so that the ports after it show that one
        // failure does not stop the rest. There are then four labels for three simulators.
        if (oneMissing)
            labels.insert(1, missing);
        for (const QString& device : labels)
            args << QStringLiteral("--device") << device;
    }

    // Standard error is a terminal, as for a technician at the keyboard.
    PtyPair terminal;
    QVERIFY(terminal.ok());
    QProcess p;
    p.setStandardErrorFile(terminal.slavePath());
    p.start(QStringLiteral(QUILLET_CLI), args);
    QByteArray shown;
    // The terminal is emptied while the program runs, since a full buffer would hold it up as it
    // draws its progress lines. What is left is read after the loop.
    QTRY_VERIFY_WITH_TIMEOUT((shown += terminal.read(), p.state() == QProcess::NotRunning), 20000);
    shown += terminal.read();
    // Gone before the checks begin, as a failed check would leave it for later tests. In the rows
    // that never wrote it this does nothing.
    QFile(m_home.filePath(QStringLiteral("quillet/quillet.conf"))).remove();
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(shown);
    QCOMPARE(p.exitCode(), oneMissing ? 1 : 0);

    // One line a port, each at 100% in the end; the missing one never started.
    const QString full = QStringLiteral("sending [%1] 100%").arg(QString(40, u'#'));
    // The count is exact in every row: three bars at 100%, each drawn once. A bar for the missing
    // device, or a second drawing of a full one, would fail here.
    QCOMPARE(err.count(full), 3);
    for (const QString& label : labels)
        QVERIFY2(err.contains(label), qPrintable(err));
    QVERIFY2(err.count(u'\n') >= labels.size(), qPrintable(err));
    const QStringList table = out.split(u'\n', Qt::SkipEmptyParts);
    // A heading and one row for each label: four lines, or five when a device is missing.
    QCOMPARE(table.size(), labels.size() + 1);
    QVERIFY2(table[0].simplified() == QStringLiteral("port result bytes time"), qPrintable(out));
    // The columns are padded to line up, so runs of blanks are reduced to one before the
    // comparison. A row then starts with, say, the device and " sent 8369 ", or with " not opened
    // 0 " for the missing one, and ends with the time in seconds.
    for (int i = 0; i < labels.size(); ++i) {
        const bool gone = labels[i] == missing;
        const QString row = table[i + 1].simplified();
        QVERIFY2(row.startsWith(labels[i] +
                                (gone ? QStringLiteral(" not opened 0 ") : QStringLiteral(" sent 8369 "))),
                 qPrintable(out));
        QVERIFY2(row.endsWith(QStringLiteral(" s")), qPrintable(out));
    }
    if (oneMissing)
        QVERIFY2(err.contains(
                     QStringLiteral("quillet-cli: Cannot open %1: the device does not exist").arg(missing)),
                 qPrintable(err));
    // Checked in the row with the missing device too: each simulator must have ended well with a
    // complete block in its own file.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(sims[i].process.waitForFinished(10000));
        QCOMPARE(sims[i].process.exitCode(), 0);
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("captured%1.K4B").arg(i))), image.toLatin1() + "\r\n");
    }
}

// Printers whose lines go away mid-download: the closing table counts for each what reached its
// port, at least everything its far end read, never the writer's estimate of the line.
void TestLinkVerbs::lostLinesCountWhatReachedThem()
{
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    PtyPair printers[2];
    // The rate is slow on purpose. At 4800 bits a second and 10 bits a character a line carries
    // 480 characters a second, so 8369 of them take about 17 s, which leaves time to cut the line
    // after the first 300.
    QStringList args{QStringLiteral("download"), writeBlock(dir, image), QStringLiteral("--settings"),
                     QStringLiteral("4800,n,8,1")};
    for (PtyPair& printer : printers) {
        QVERIFY(printer.ok());
        args << QStringLiteral("--device") << printer.slavePath();
    }
    QProcess p;
    p.start(QStringLiteral(QUILLET_CLI), args);
    QVERIFY(p.waitForStarted(10000));
    // Each line goes once its printer has read a few hundred characters.
    for (PtyPair& printer : printers) {
        QTRY_VERIFY_WITH_TIMEOUT((printer.read(), printer.received().size() >= 300), 20000);
        printer.read();
        // Closing the master side hangs up the terminal, which is how the program finds its line
        // gone.
        printer.closeMaster();
    }
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 1);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QStringList table = out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(table.size(), 3);
    for (int i = 0; i < 2; ++i) {
        // The result "line lost" is two words, so a row splits into six parts: the device, "line",
        // "lost", the count, the time and "s". The count is therefore at index 3.
        const QStringList row = table[i + 1].simplified().split(u' ');
        QVERIFY2(row.size() == 6 && row[0] == printers[i].slavePath() && row[1] == QLatin1String("line") &&
                     row[2] == QLatin1String("lost"),
                 qPrintable(out));
        const qint64 counted = row[3].toLongLong();
        const qint64 read = printers[i].received().size();
        // The count may be above what was read, as the port can have taken characters the far end
        // had not fetched yet. It must stay below the 8007 of the image, because neither printer
        // got that far.
        QVERIFY2(counted >= read && counted < image.size(),
                 qPrintable(QStringLiteral("%1 counted, %2 read:\n%3").arg(counted).arg(read).arg(out)));
    }
}

// A file the block could never be saved as is refused before the port is opened, with the
// reason a save gives, instead of after the printer has sent the whole block.
void TestLinkVerbs::uploadRefusesATargetBeforeOpeningThePort_data()
{
    QTest::addColumn<QString>("target"); // made in the test's folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO") << "fifo"
                            << "it is a FIFO (named pipe), not a file";
    QTest::newRow("a loop of links") << "loop"
                                     << "Too many levels of symbolic links";
    QTest::newRow("a device") << "device"
                              << "it is a device, not a file";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder";
    QTest::newRow("a folder that is not there") << "missing/up.K4B"
                                                << "No such file or directory";
}

// Makes the row's target, asks for an upload to it, and then saves to the same path directly, so
// that the early refusal and the real save are held to one wording.
void TestLinkVerbs::uploadRefusesATargetBeforeOpeningThePort()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(target);
    const QByteArray name = QFile::encodeName(path);
    // Nothing is made for the missing folder. The loop is two links that point to each other. For
    // the device the node is made inside the condition itself: if that works, the condition is
    // false, the skip is passed over and the test goes on with the node in place; if it fails, the
    // row is skipped.
    if (target == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    else if (target == QLatin1String("loop"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("other")), path) &&
                QFile::link(path, dir.filePath(QStringLiteral("other"))));
    else if (target == QLatin1String("device") &&
             ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("making a device node needs root");
    else if (target == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    PtyPair printer;
    QVERIFY(printer.ok());
    // Nobody sends a block here. The timeout of 1 s only keeps the test short if the refusal
    // should fail to come.
    const Run run =
        cli({QStringLiteral("upload"), path, QStringLiteral("--device"), printer.slavePath(),
             QStringLiteral("--settings"), Fast, QStringLiteral("--timeout"), QStringLiteral("1")});
    const QString said = QString::fromLocal8Bit(run.output);
    QCOMPARE(run.status, 1);
    QVERIFY2(said.contains(QStringLiteral("Cannot write %1: %2").arg(path, reason)), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("Waiting for the block")), qPrintable(said));
    // The same words as the save itself would have said at the end.
    QString error;
    // The save must fail as well. If it worked, the upload would have refused a target that was
    // good.
    QVERIFY(!WriteBlockFile(path, SealBlockImage(QStringLiteral("08C8004110008000")), &error));
    QCOMPARE(error, QStringLiteral("Cannot write %1: %2").arg(path, reason));
}

// A received block that fails its check is not written under the user's name: the verb fails
// with the reason and keeps what arrived in a file whose name says it is damaged.
void TestLinkVerbs::damagedUploadIsKeptApart_data()
{
    // Positions are counted from 1, as in the messages: 300 is the character at index 299.
    QTest::addColumn<int>("at");       // the character the printer sends wrong, 0 for none
    QTest::addColumn<char>("instead"); // what it sends there
    QTest::addColumn<QString>("said"); // part of the reason
    QTest::addColumn<bool>("toStandardOutput");
    QTest::newRow("noise inside the image")
        << 300 << 'x' << "character 300 is 'x', not a hexadecimal digit" << false;
    // Another hexadecimal digit leaves the image well formed, so only the check word can show the
    // damage. The rows with other characters are caught as soon as the image is read.
    QTest::newRow("a digit changed") << 300 << '0' << "check word mismatch: the block says" << false;
    // A control character is named, never printed: a carriage return would overwrite the line.
    QTest::newRow("a carriage return inside the image")
        << 300 << '\r' << "character 300 is a carriage return (0x0D), not a hexadecimal digit" << false;
    QTest::newRow("a control character inside the image")
        << 300 << '\x01' << "character 300 is the control character 0x01, not a hexadecimal digit" << false;
    QTest::newRow("an escape inside the image")
        << 300 << '\x1b' << "character 300 is an escape (0x1B), not a hexadecimal digit" << false;
    QTest::newRow("noise, to standard output") << 300 << 'x' << "not a hexadecimal digit" << true;
    QTest::newRow("sound") << 0 << ' ' << "" << false;
}

// Plays the printer by hand, since the block has to be spoiled on its way. It waits for the upload
// to listen, sends the image with one character changed, and then looks at the messages, the
// user's file, standard output and the file kept aside.
void TestLinkVerbs::damagedUploadIsKeptApart()
{
    QFETCH(int, at);
    QFETCH(char, instead);
    QFETCH(QString, said);
    QFETCH(bool, toStandardOutput);
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    QByteArray sent = image.toLatin1();
    // Makes sure that the character really changes: if the image already has the wanted one there,
    // a '1' is sent instead. With '0' wanted, a '0' becomes '1' and another digit becomes '0'.
    if (at > 0)
        sent[at - 1] = sent[at - 1] == instead ? '1' : instead;
    const QString out = dir.filePath(QStringLiteral("back.K4B"));
    PtyPair printer;
    QVERIFY(printer.ok());
    QProcess p;
    // An upload to standard output has no file name to build on, so it keeps a damaged block as
    // upload.damaged.K4B in the current folder. Here that must be the test's own.
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(QUILLET_CLI),
            {QStringLiteral("upload"), toStandardOutput ? QStringLiteral("-") : out,
             QStringLiteral("--device"), printer.slavePath(), QStringLiteral("--settings"), Fast,
             QStringLiteral("--timeout"), QStringLiteral("15")});
    QVERIFY(p.waitForStarted(10000));
    QByteArray errors;
    // The block is sent only after the program says that it waits, so the port is open by then.
    // What was read stays in "errors", because a channel can be read only once and the checks
    // below need the whole text.
    QTRY_VERIFY_WITH_TIMEOUT((errors += p.readAllStandardError()).contains("Waiting for the block"), 10000);
    QVERIFY(printer.write(sent + QByteArray("FF").repeated(181)));
    QVERIFY(p.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(errors + p.readAllStandardError());
    const QByteArray written = p.readAllStandardOutput();
    // The kept file lies beside the target, with "damaged" before the ending: back.K4B gives
    // back.damaged.K4B.
    const QString kept = dir.filePath(
        (toStandardOutput ? QStringLiteral("upload.damaged.K4B") : QStringLiteral("back.damaged.K4B")));
    // The row "sound" shows the reverse: the same route with nothing changed gives status 0, the
    // file under the user's name and no damaged copy.
    if (said.isEmpty()) {
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        QCOMPARE(FileBytes(out), sent + "\r\n");
        QVERIFY(!QFile::exists(kept));
        return;
    }
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(!err.contains(u'\r') && !err.contains(u'\x01') && !err.contains(u'\x1b'), qPrintable(err));
    QVERIFY2(err.contains(said) && err.contains(QStringLiteral("damaged")) &&
                 err.contains(toStandardOutput ? QFileInfo(kept).fileName() : kept),
             qPrintable(err));
    QVERIFY(!QFile::exists(out));
    // A program reading from the pipe must get nothing at all rather than a damaged block.
    if (toStandardOutput)
        QCOMPARE(written, QByteArray());
    QCOMPARE(FileBytes(kept), sent + "\r\n"); // what arrived, for the technician to look at
}

// Settings the port does not run are refused before anything is sent, naming the setting, and
// never reported as sent: a pseudo-terminal runs 8 data bits whatever it is told, and Linux has
// 1.5 stop bits only with 5 data bits.
void TestLinkVerbs::settingsThePortDoesNotRun_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("named");
    QTest::newRow("5 data bits") << "9600,n,5,1"
                                 << "it runs 8 data bits, not 5";
    QTest::newRow("1.5 stop bits") << "9600,n,8,1.5"
                                   << "1.5 stop bits exist only with 5 data bits on Linux";
    // With 5 data bits the rule about 1.5 stop bits is met, so the refusal has to come from the
    // port itself, which goes on running 8 data bits.
    QTest::newRow("1.5 stop bits, 5 data bits") << "9600,n,5,1.5"
                                                << "it runs 8 data bits, not 5";
    QTest::newRow("odd parity") << "9600,o,8,1"
                                << "it runs no parity, not odd parity";
}

// The message must name the settings as given, the port and the setting at fault, and must not
// claim that anything was sent. The empty line at the end proves that the refusal came before the
// first character.
void TestLinkVerbs::settingsThePortDoesNotRun()
{
    QFETCH(QString, settings);
    QFETCH(QString, named);
    QTemporaryDir dir;
    PtyPair printer;
    QVERIFY(printer.ok());
    const Run run =
        cli({QStringLiteral("download"), writeBlock(dir, SealBlockImage(QStringLiteral("08C8004110008000"))),
             QStringLiteral("--device"), printer.slavePath(), QStringLiteral("--settings"), settings});
    const QString said = QString::fromLocal8Bit(run.output);
    QCOMPARE(run.status, 1);
    QVERIFY2(said.contains(
                 QStringLiteral("Cannot use the settings %1 on %2").arg(settings, printer.slavePath())) &&
                 said.contains(named) && !said.contains(QStringLiteral("Sent")),
             qPrintable(said));
    QCOMPARE(printer.read(), QByteArray());
}

// A transfer ended by Ctrl+C, SIGTERM or SIGHUP ends as Abort does: the port is closed, so it is
// no longer in exclusive mode for the next program, although the pseudo-terminal stays open on
// the far side; the program ends with the signal's status. kill -9 cannot be caught: the next
// run says what is true of the port it finds so left.
void TestLinkVerbs::signalFreesThePort_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("ports");
    QTest::addColumn<int>("signal");
    QTest::newRow("download, Ctrl+C") << "download" << 1 << SIGINT;
    QTest::newRow("download, SIGTERM") << "download" << 1 << SIGTERM;
    QTest::newRow("download, SIGHUP") << "download" << 1 << SIGHUP;
    QTest::newRow("download to three printers, SIGTERM") << "download" << 3 << SIGTERM;
    QTest::newRow("upload's wait, Ctrl+C") << "upload" << 1 << SIGINT;
    QTest::newRow("upload's wait, SIGTERM") << "upload" << 1 << SIGTERM;
    QTest::newRow("upload's wait, SIGHUP") << "upload" << 1 << SIGHUP;
    QTest::newRow("download, kill -9") << "download" << 1 << SIGKILL;
    QTest::newRow("upload's wait, kill -9") << "upload" << 1 << SIGKILL;
}

// Starts a transfer, waits until it is under way, sends the signal and looks at how the program
// ended and in what state it left each port. After a signal that can be caught, a second download
// must get through at once; after SIGKILL it must be refused with an explanation.
void TestLinkVerbs::signalFreesThePort()
{
    QFETCH(QString, verb);
    QFETCH(int, ports);
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString image = SealBlockImage(QStringLiteral("08C8004110008000"));
    const QString block = writeBlock(dir, image);
    std::vector<std::unique_ptr<PtyPair>> printers;
    // At 1200 bits a second, 120 characters a second, a block takes about 70 s, so the signal is
    // sure to fall in the middle of the download.
    QStringList args{verb, verb == QLatin1String("download") ? block : dir.filePath(QStringLiteral("up.K4B")),
                     QStringLiteral("--settings"), QStringLiteral("1200,n,8,1")};
    for (int i = 0; i < ports; ++i) {
        printers.push_back(std::make_unique<PtyPair>());
        QVERIFY(printers.back()->ok());
        args << QStringLiteral("--device") << printers.back()->slavePath();
    }
    QProcess p;
    p.start(QStringLiteral(QUILLET_CLI), args);
    QVERIFY(p.waitForStarted(10000));
    // Under way: every printer has had its first characters, or the upload waits.
    QByteArray said;
    if (verb == QLatin1String("download"))
        for (const auto& printer : printers)
            QTRY_VERIFY_WITH_TIMEOUT(!printer->read().isEmpty() || !printer->received().isEmpty(), 20000);
    else
        QTRY_VERIFY_WITH_TIMEOUT((said += p.readAllStandardError()).contains("Waiting for the block"), 20000);
    // The state before the signal is checked too; without it, finding the port free afterwards
    // would prove nothing.
    for (const auto& printer : printers)
        QVERIFY(InExclusiveMode(printer->slavePath()));

    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(20000));
    said += p.readAllStandardError();
    // Qt reports a process ended by a signal as CrashExit, with the signal's number as its exit
    // code. The program must therefore really end by the signal after it has cleaned up; a plain
    // exit with a status of its own would fail both checks.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(p.exitCode(), signal);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("up.K4B"))));

    const QStringList again{QStringLiteral("download"),   block,
                            QStringLiteral("--device"),   printers.front()->slavePath(),
                            QStringLiteral("--settings"), Fast};
    // Nothing can run in the program on SIGKILL, so the port stays in exclusive mode while the
    // test holds the far side open. The next run must say that it finds no holder, and this is
    // where the test ends for these rows.
    if (signal == SIGKILL) {
        QVERIFY(InExclusiveMode(printers.front()->slavePath()));
        const Run refused = cli(again);
        QCOMPARE(refused.status, 1);
        const QString text = QString::fromLocal8Bit(refused.output);
        QVERIFY2(text.contains(QStringLiteral("the port is in exclusive mode, but no program that holds it "
                                              "can be found")) &&
                     text.contains(QStringLiteral("killed")) && text.contains(QStringLiteral("k4750-sim")),
                 qPrintable(text));
        return;
    }
    const QString stopped = QStringLiteral("ended early, stopped by %1")
                                .arg(signal == SIGINT    ? QStringLiteral("SIGINT")
                                     : signal == SIGTERM ? QStringLiteral("SIGTERM")
                                                         : QStringLiteral("SIGHUP"));
    // Besides the check, this reads off what the ended download had still left on each line, so
    // that it is not taken for the next program's output.
    for (const auto& printer : printers) {
        QVERIFY(!InExclusiveMode(printer->slavePath()));
        printer->read();
    }
    // Once for each port: three times in the row with three printers, though there was only one
    // signal.
    QVERIFY2(QString::fromLocal8Bit(said).count(stopped) == ports, said.constData());
    // The next program gets the port at once.
    QProcess next;
    next.setProcessChannelMode(QProcess::MergedChannels);
    next.start(QStringLiteral(QUILLET_CLI), again);
    PtyPair& first = *printers.front();
    // received() goes on growing through both downloads, so the length now marks where the second
    // one starts. What comes after it must be one whole block and its 181 times "FF", 8369
    // characters.
    const qsizetype before = first.received().size();
    QTRY_VERIFY_WITH_TIMEOUT((first.read(), next.state() == QProcess::NotRunning), 20000);
    first.read();
    QVERIFY2(next.exitCode() == 0, next.readAll().constData());
    QCOMPARE(first.received().mid(before), image.toLatin1() + QByteArray("FF").repeated(181));
}

// A damaged block (a check word that does not match, an image a character too long) was sent
// with exit status 0, and the printer rejected it. It is refused with the read verbs' warning
// before the port is opened (the device named here is not even there), unless --force is given.
void TestLinkVerbs::damagedBlockIsSentOnlyWithForce_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("warning"); // after "quillet-cli: warning: BLOCK"
    QTest::addColumn<bool>("force");
    // A sound image to spoil in two ways. Its last four characters, from index 8003 on, are the
    // check word, so replacing them leaves the data as it was, and the warning can state what that
    // data gives. One more "0" makes 8008 characters instead of 8007.
    const QByteArray sealed = SealBlockImage(QStringLiteral("08C8004110008000000000C800000000")).toLatin1();
    const QByteArray mismatch = QByteArray(sealed).replace(8003, 4, "1234");
    const QByteArray tooLong = sealed + "0";
    // Each kind of damage is tried both ways, which gives four rows. The warning is the same with
    // --force and without.
    for (const bool force : {false, true}) {
        const char* how = force ? "--force" : "refused";
        QTest::addRow("check word, %s", how)
            << mismatch
            << ": check word mismatch: the file says 1234, the data gives C667; the block may be damaged"
            << force;
        QTest::addRow("a character too long, %s", how)
            << tooLong << " is damaged: the image has 8008 characters instead of 8007" << force;
    }
}

// Without --force the whole output is compared, so nothing but the warning and the refusal may
// appear. With it the same warning comes first, and the block goes out as it stands.
void TestLinkVerbs::damagedBlockIsSentOnlyWithForce()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, warning);
    QFETCH(bool, force);
    QTemporaryDir dir;
    const QString block = dir.filePath(QStringLiteral("damaged.K4B"));
    WriteFile(block, image + "\r\n");
    const QString warned = QStringLiteral("quillet-cli: warning: ") + block + warning + u'\n';
    // The device is one that does not exist. Had the port been tried first, the message would be
    // about the device and the comparison below would fail.
    if (!force) {
        const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
        const Run run = cli({QStringLiteral("download"), block, QStringLiteral("--device"), missing,
                             QStringLiteral("--settings"), Fast});
        QCOMPARE(run.status, 1);
        QCOMPARE(
            QString::fromUtf8(run.output),
            warned + QStringLiteral("quillet-cli: ") + block +
                QStringLiteral(" is not sent: the K4750 rejects a damaged block; --force sends it all the "
                               "same\n"));
        return;
    }
    PtyPair printer;
    QVERIFY(printer.ok());
    QProcess p;
    p.start(QStringLiteral(QUILLET_CLI),
            {QStringLiteral("download"), QStringLiteral("--force"), block, QStringLiteral("--device"),
             printer.slavePath(), QStringLiteral("--settings"), Fast});
    QVERIFY(p.waitForStarted(10000));
    // The damage must reach the printer unchanged, neither repaired nor cut: 8369 characters for
    // the wrong check word, 8370 for the image that is one too long.
    const QByteArray expected = image + QByteArray("FF").repeated(181);
    QDeadlineTimer deadline(20000);
    // Reads until everything expected has come or the time is up, so that the program is never
    // held up by a full line. Only then is it waited for.
    while (printer.received().size() < expected.size() && !deadline.hasExpired())
        printer.readWithin(200);
    QVERIFY(p.waitForFinished(20000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
    QVERIFY2(err.startsWith(warned), qPrintable(err));
    QCOMPARE(printer.received(), expected);
}

// These tests need an application object for their processes and timers but no window, so they
// also run where there is no display.
QTEST_GUILESS_MAIN(TestLinkVerbs)
#include "tst_LinkVerbs.moc"

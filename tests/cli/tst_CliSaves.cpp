// Every verb of quillet-cli that writes a file, on a disk that takes no more than a few bytes:
// it must fail with the reason and leave the file that was there whole.
#include "FaultyWorld.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {
const QString SampleBlock = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Sample Block.K4B");
const QString SampleTicket = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Museum Adult.K4T");
const QString Fast = QStringLiteral("921600,n,8,1");

struct Run {
    int status = -1;
    QByteArray output;
};

// The program as a user starts it; with a file size limit (SIGXFSZ ignored, so writes beyond it
// fail with EFBIG), as on a full disk. 0: no limit.
Run cli(const QStringList& args, rlim_t limit)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (limit > 0)
        process.setChildProcessModifier([limit] { faulty::LimitFileSize(limit); });
    process.start(QStringLiteral(QUILLET_CLI), args);
    Run r;
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        r.status = process.exitCode();
    r.output = process.readAll();
    return r;
}

void copy(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to) || !QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner))
        qFatal("cannot copy %s", qPrintable(from));
}
} // namespace

class CliSavesTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
    }
    void fullDiskKeepsTheFile_data();
    void fullDiskKeepsTheFile();
    void uploadOnAFullDiskKeepsTheFile();

private:
    QTemporaryDir m_home;
};

void CliSavesTest::fullDiskKeepsTheFile_data()
{
    QTest::addColumn<QStringList>("args"); // BLOCK and TICKET stand for the files of the test
    QTest::addColumn<QString>("target");   // the file the verb writes: "block" or "ticket"
    QTest::newRow("put") << QStringList{"put", "BLOCK", "500", "TICKET"} << "block";
    QTest::newRow("delete") << QStringList{"delete", "BLOCK", "400"} << "block";
    QTest::newRow("key") << QStringList{"key", "BLOCK", "in", "400"} << "block";
    QTest::newRow("export") << QStringList{"export", "BLOCK", "301", "TICKET"} << "ticket";
}

void CliSavesTest::fullDiskKeepsTheFile()
{
    QFETCH(QStringList, args);
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString block = dir.filePath("Block.K4B");
    const QString ticket = dir.filePath("Ticket.K4T");
    copy(SampleBlock, block);
    copy(SampleTicket, ticket);
    args.replaceInStrings(QRegularExpression("^BLOCK$"), block);
    args.replaceInStrings(QRegularExpression("^TICKET$"), ticket);
    const QString written = target == "block" ? block : ticket;
    const QByteArray before = faulty::FileBytes(written);

    const Run run = cli(args, 64); // below any ticket or block file
    QVERIFY2(run.status == 1, run.output.constData());
    QVERIFY2(run.output.contains("Cannot write " + QFile::encodeName(written) + ": File too large"),
             run.output.constData());
    QCOMPARE(faulty::FileBytes(written), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"Block.K4B", "Ticket.K4T"}));

    // With room on the disk the same command succeeds and changes the file.
    const Run again = cli(args, 0);
    QVERIFY2(again.status == 0, again.output.constData());
    QVERIFY(faulty::FileBytes(written) != before);
}

void CliSavesTest::uploadOnAFullDiskKeepsTheFile()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("Uploaded.K4B");
    copy(SampleTicket, out); // anything that was there before
    const QByteArray before = faulty::FileBytes(out);

    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(K4750_SIM), {"--transmit", SampleBlock, "--settings", Fast});
    while (!sim.canReadLine() && sim.waitForReadyRead(5000)) {
    }
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY2(device.startsWith("/dev/"), qPrintable(device));

    // Room for the serial port's lock file, not for a block.
    const Run run = cli({"upload", out, "--device", device, "--settings", Fast, "--timeout", "15"}, 1024);
    QVERIFY2(run.status == 1, run.output.constData());
    QVERIFY2(run.output.contains("Cannot write " + QFile::encodeName(out) + ": File too large"),
             run.output.constData());
    QCOMPARE(faulty::FileBytes(out), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Uploaded.K4B"});
    QVERIFY(sim.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(CliSavesTest)
#include "tst_CliSaves.moc"

// Every verb of quillet-cli that writes a file, on a disk that takes no more than a few bytes:
// it must fail with the reason and leave the file that was there whole.
#include "FaultyWorld.h"
#include "LineSettings.h"
#include "ProgramRun.h"
#include "SimulatorRun.h"
#include "TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString SampleBlock = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Sample Block.K4B");
const QString SampleTicket = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Museum Adult.K4T");
const QString Fast = FastSettings;

struct Run {
    int status = -1;
    QByteArray output;
};

// The program as a user starts it; with a file size limit as a shell's `ulimit -f` sets it
// (SIGXFSZ at its default: the program must not die of it), as on a full disk. 0: no limit.
// With a user, as that user.
Run cli(const QStringList& args, rlim_t limit, std::optional<faulty::OrdinaryUser> user = std::nullopt)
{
    ProgramRunOptions options;
    options.mergeChannels = true;
    options.inChild = [limit, user] {
        ::umask(022);
        if (limit > 0 && !faulty::LimitFileSizeAsAShellDoes(limit))
            ::_exit(120);
        if (user && !faulty::BecomeUser(*user))
            ::_exit(121);
    };
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    return {ran.status, ran.out};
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
    void putKeepsWhatTheNameIs_data();
    void putKeepsWhatTheNameIs();
    void programsOutliveTheSizeLimit_data();
    void programsOutliveTheSizeLimit();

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
    CopyFile(SampleBlock, block);
    CopyFile(SampleTicket, ticket);
    args.replaceInStrings(QRegularExpression("^BLOCK$"), block);
    args.replaceInStrings(QRegularExpression("^TICKET$"), ticket);
    const QString written = target == "block" ? block : ticket;
    const QByteArray before = FileBytes(written);

    const Run run = cli(args, 64); // below any ticket or block file
    QVERIFY2(run.status == 1, run.output.constData());
    QVERIFY2(run.output.contains("Cannot write " + QFile::encodeName(written) + ": File too large"),
             run.output.constData());
    QCOMPARE(FileBytes(written), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"Block.K4B", "Ticket.K4T"}));

    // With room on the disk the same command succeeds and changes the file.
    const Run again = cli(args, 0);
    QVERIFY2(again.status == 0, again.output.constData());
    QVERIFY(FileBytes(written) != before);
}

void CliSavesTest::uploadOnAFullDiskKeepsTheFile()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("Uploaded.K4B");
    CopyFile(SampleTicket, out); // anything that was there before
    const QByteArray before = FileBytes(out);

    SimulatorRun sim;
    QVERIFY(sim.start(QStringLiteral(K4750_SIM), {"--transmit", SampleBlock}, Fast));
    const QString device = sim.device;

    // Room for the serial port's lock file, not for a block.
    const Run run = cli({"upload", out, "--device", device, "--settings", Fast, "--timeout", "15"}, 1024);
    QVERIFY2(run.status == 1, run.output.constData());
    QVERIFY2(run.output.contains("Cannot write " + QFile::encodeName(out) + ": File too large"),
             run.output.constData());
    QCOMPARE(FileBytes(out), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Uploaded.K4B"});
    QVERIFY(sim.process.waitForFinished(10000));
}

namespace {
// What a folder holds, as `ls -l` would show it: links with their targets, files with their mode
// and whether they hold the sample block ("old") or the block with ticket 500 first ("new"),
// and which names are one file.
QStringList folderState(const QString& folder, const QByteArray& old)
{
    QStringList state;
    QHash<ino_t, QString> firstName;
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(folder + '/' + name);
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            state << name + " gone";
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            state << name + " -> " + QFileInfo(folder + '/' + name).symLinkTarget().section('/', -1);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            state << name + "/";
            continue;
        }
        const QByteArray bytes = FileBytes(folder + '/' + name);
        const QString content = bytes == old ? "old" : bytes.startsWith(":09F4") ? "new" : "other";
        QString line =
            QStringLiteral("%1 %2 %3").arg(name).arg(st.st_mode & 0777, 4, 8, QChar('0')).arg(content);
        if (firstName.contains(st.st_ino))
            line += " = " + firstName[st.st_ino];
        else
            firstName[st.st_ino] = name;
        state << line;
    }
    return state;
}
} // namespace

// Each kind of name a block file may have, and each refusal the system gives, through put: a
// link stays a link, one file with two names stays one file, a file the user may not write is
// not replaced behind the user's back, and a size limit is an error, not the end of the program.
void CliSavesTest::putKeepsWhatTheNameIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ordinaryUser"); // run as a user who is not root
    QTest::addColumn<int>("limit");         // ulimit -f in bytes; 0: none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // in the output; DIR stands for the folder
    QTest::addColumn<QStringList>("after");
    QTest::newRow("dangling symbolic link")
        << "dangling" << false << 0 << 0 << "Stored ticket 500."
        << QStringList{"Block.K4B -> New.K4B", "New.K4B 0644 new", "Ticket.K4T 0600 other"};
    QTest::newRow("looping symbolic link")
        << "loop" << false << 0 << 1 << "Cannot write DIR/Block.K4B: Too many levels of symbolic links"
        << QStringList{"Block.K4B -> Loop.K4B", "Loop.K4B -> Block.K4B", "Ticket.K4T 0600 other"};
    QTest::newRow("hard link") << "hard link" << false << 0 << 0 << "Stored ticket 500."
                               << QStringList{"Block.K4B 0640 new", "Other.K4B 0640 new = Block.K4B",
                                              "Ticket.K4T 0600 other"};
    QTest::newRow("hard link past the size limit")
        << "hard link" << false << 4096 << 1 << "Cannot write DIR/Block.K4B: File too large"
        << QStringList{"Block.K4B 0640 old", "Other.K4B 0640 old = Block.K4B", "Ticket.K4T 0600 other"};
    QTest::newRow("read-only file") << "read-only" << true << 0 << 1
                                    << "Cannot write DIR/Block.K4B: Permission denied"
                                    << QStringList{"Block.K4B 0444 old", "Ticket.K4T 0600 other"};
    QTest::newRow("read-only folder")
        << "read-only folder" << true << 0 << 1
        << "Cannot write DIR/Block.K4B: Permission denied; the folder DIR must be writable for a safe save"
        << QStringList{"Block.K4B 0666 old", "Ticket.K4T 0600 other"};
    QTest::newRow("size limit, SIGXFSZ at its default")
        << "file" << false << 4096 << 1 << "Cannot write DIR/Block.K4B: File too large"
        << QStringList{"Block.K4B 0640 old", "Ticket.K4T 0600 other"};
}

void CliSavesTest::putKeepsWhatTheNameIs()
{
    QFETCH(QString, kind);
    QFETCH(bool, ordinaryUser);
    QFETCH(int, limit);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    const std::optional<faulty::OrdinaryUser> user = faulty::FindOrdinaryUser();
    if (ordinaryUser && ::geteuid() == 0 && !user)
        QSKIP("running as root without an ordinary user to become");

    QTemporaryDir dir;
    const QString block = dir.filePath("Block.K4B");
    const QString ticket = dir.filePath("Ticket.K4T");
    CopyFile(SampleTicket, ticket);
    const QByteArray old = FileBytes(SampleBlock);
    const auto link = [&](const char* target, const char* name) {
        QVERIFY(::symlink(target, QFile::encodeName(dir.filePath(name)).constData()) == 0);
    };
    if (kind == "dangling") {
        link("New.K4B", "Block.K4B");
    } else if (kind == "loop") {
        link("Loop.K4B", "Block.K4B");
        link("Block.K4B", "Loop.K4B");
    } else {
        CopyFile(SampleBlock, block);
        QVERIFY(::chmod(QFile::encodeName(block).constData(), 0640) == 0);
    }
    if (kind == "hard link")
        QVERIFY(::link(QFile::encodeName(block).constData(),
                       QFile::encodeName(dir.filePath("Other.K4B")).constData()) == 0);
    const QByteArray folder = QFile::encodeName(dir.path());
    if (kind == "read-only")
        QVERIFY(::chmod(QFile::encodeName(block).constData(), 0444) == 0);
    if (kind == "read-only folder")
        QVERIFY(::chmod(QFile::encodeName(block).constData(), 0666) == 0);
    // The user owns the folder and its files, as in a home folder.
    if (ordinaryUser && user)
        for (const QString& name : {QString(), QStringLiteral("/Block.K4B"), QStringLiteral("/Ticket.K4T")})
            QVERIFY(::chown(QFile::encodeName(dir.path() + name).constData(), user->uid, user->gid) == 0);
    if (kind == "read-only folder")
        QVERIFY(::chmod(folder.constData(), 0555) == 0);

    const Run run = cli({"put", block, "500", ticket}, rlim_t(limit), ordinaryUser ? user : std::nullopt);
    ::chmod(folder.constData(), 0700);
    QVERIFY2(run.status == status, run.output.constData());
    QVERIFY2(QString::fromUtf8(run.output).contains(QString(message).replace("DIR", dir.path())),
             run.output.constData());
    QCOMPARE(folderState(dir.path(), old), after);
}

// Past a file-size limit the kernel sends SIGXFSZ, whose default ends the program without a
// word. Each program must take the failed write as an error from its first line on: here the
// write of its version to a file as `quillet --version > FILE` under `ulimit -f` does it.
void CliSavesTest::programsOutliveTheSizeLimit_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("quillet") << QStringLiteral(QUILLET_WINDOW);
    QTest::newRow("quillet-cli") << QStringLiteral(QUILLET_CLI);
    QTest::newRow("k4750-sim") << QStringLiteral(K4750_SIM);
}

void CliSavesTest::programsOutliveTheSizeLimit()
{
    QFETCH(QString, program);
    QTemporaryDir dir;
    ProgramRunOptions options;
    options.outputFile = dir.filePath("version.txt");
    options.inChild = [] {
        if (!faulty::LimitFileSizeAsAShellDoes(4))
            ::_exit(120);
    };
    const ProgramRun run = RunProgram(program, {"--version"}, options);
    QCOMPARE(run.status, 1); // ended normally, not killed by SIGXFSZ
    const QString name = QFileInfo(program).fileName();
    QCOMPARE(QString::fromLocal8Bit(run.err), name + ": Cannot write standard output: File too large\n");
}

QTEST_GUILESS_MAIN(CliSavesTest)
#include "tst_CliSaves.moc"

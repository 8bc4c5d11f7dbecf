// The safe writer where other users, long paths and killed saves meet it: a save keeps the
// file's owner, group and mode, or writes in place where it may not; paths up to the longest
// the system takes are saved; what killed saves left is cleared only when plainly stale.
#include "FaultyWorld.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "files/SafeFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {
const QString SampleBlock = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Sample Block.K4B");
const QString SampleTicket = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Museum Adult.K4T");

// "user:group" by name, or by number where the system has no name.
bool parseOwner(const QString& text, uid_t* uid, gid_t* gid)
{
    const QByteArray user = text.section(u':', 0, 0).toLocal8Bit();
    const QByteArray groupName = text.section(u':', 1, 1).toLocal8Bit();
    const passwd* pw = ::getpwnam(user.constData());
    const struct group* gr = ::getgrnam(groupName.constData());
    if (!pw || !gr)
        return false;
    *uid = pw->pw_uid;
    *gid = gr->gr_gid;
    return true;
}

QString ownerOf(const struct stat& st)
{
    const passwd* pw = ::getpwuid(st.st_uid);
    const struct group* gr = ::getgrgid(st.st_gid);
    return QStringLiteral("%1:%2").arg(pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid),
                                       gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid));
}

bool setOwnerAndMode(const QString& path, const QString& owner, mode_t mode)
{
    uid_t uid = 0;
    gid_t gid = 0;
    const QByteArray name = QFile::encodeName(path);
    return parseOwner(owner, &uid, &gid) && ::chown(name.constData(), uid, gid) == 0 &&
           ::chmod(name.constData(), mode) == 0;
}

QStringList entriesOf(const QString& folder)
{
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}
} // namespace

class SafeFileTest : public QObject {
    Q_OBJECT
private slots:
    void ownersAreKept_data();
    void ownersAreKept();
    void longPaths_data();
    void longPaths();
    void staleTemporariesOfOtherFiles();
};

// quillet-cli's put, run as root on a file of nobody (as under sudo), and as nobody in shared and
// sticky folders. Before, every safe save gave the file to whoever saved it: nobody's 0640
// block became root's, and the owner was then refused their own file; in a sticky folder the
// save failed with "Operation not permitted".
void SafeFileTest::ownersAreKept_data()
{
    QTest::addColumn<QString>("runner");  // root, or nobody with the groups and capabilities given
    QTest::addColumn<QString>("folder");  // owner:group and mode of the folder
    QTest::addColumn<QString>("owner");   // of the file, before and (expected) after
    QTest::addColumn<int>("mode");        // of the file, before and (expected) after
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::newRow("root saves nobody's file") << "root"
                                              << "root:root 0755"
                                              << "nobody:nogroup" << 0640 << "";
    QTest::newRow("root saves nobody's set-group file") << "root"
                                                        << "root:root 0755"
                                                        << "nobody:users" << 02660 << "";
    QTest::newRow("nobody saves its own file in a shared folder") << "nobody,users"
                                                                  << "root:users 0775"
                                                                  << "nobody:users" << 0664 << "";
    QTest::newRow("nobody saves root's file in a shared folder") << "nobody,users"
                                                                 << "root:users 0775"
                                                                 << "root:users" << 0660 << "";
    QTest::newRow("nobody saves root's file in a sticky folder") << "nobody"
                                                                 << "root:root 01777"
                                                                 << "root:root" << 0666 << "";
    QTest::newRow("nobody allowed to give files away, in a sticky folder") << "nobody,+chown"
                                                                           << "root:root 01777"
                                                                           << "root:root" << 0666 << "";
    QTest::newRow("nobody saves its file of a group it is not in") << "nobody"
                                                                   << "root:root 01777"
                                                                   << "nobody:root" << 0660 << "";
    QTest::newRow("nobody saves its file in a folder it may not list") << "nobody"
                                                                       << "root:root 0733"
                                                                       << "nobody:nogroup" << 0644 << "";
    QTest::newRow("nobody may not write root's file") << "nobody,users"
                                                      << "root:users 0775"
                                                      << "root:users" << 0644 << "Permission denied";
}

void SafeFileTest::ownersAreKept()
{
    QFETCH(QString, runner);
    QFETCH(QString, folder);
    QFETCH(QString, owner);
    QFETCH(int, mode);
    QFETCH(QString, refusal);
    if (!faulty::CanBecomeOrdinaryUser())
        QSKIP("needs root and the user nobody");
    uid_t uid = 0;
    gid_t gid = 0;
    if (!parseOwner(owner, &uid, &gid) || !parseOwner(folder.section(u' ', 0, 0), &uid, &gid))
        QSKIP("the users and groups of the row are not on this system");

    QTemporaryDir base;
    QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
    const QString work = base.filePath("work");
    QVERIFY(QDir().mkdir(work));
    QVERIFY(setOwnerAndMode(work, folder.section(u' ', 0, 0),
                            mode_t(folder.section(u' ', 1, 1).toInt(nullptr, 8))));
    const QString ticket = base.filePath("ticket.K4T");
    CopyFile(SampleTicket, ticket);
    QVERIFY(::chmod(QFile::encodeName(ticket).constData(), 0644) == 0);
    const QString block = work + "/Block.K4B";
    CopyFile(SampleBlock, block);
    QVERIFY(setOwnerAndMode(block, owner, mode_t(mode)));
    const QByteArray before = FileBytes(block);

    ProgramRunOptions options;
    options.mergeChannels = true;
    options.environment.insert("XDG_CONFIG_HOME", base.filePath("config"));
    options.folder = base.path();
    QString program = QStringLiteral(QUILLET_CLI);
    QStringList args{"put", block, "500", ticket};
    if (runner != "root") {
        // nobody, with the supplementary groups given and the capabilities marked "+".
        QStringList groups = runner.split(u',').mid(1);
        const QStringList capabilities = groups.filter(QRegularExpression("^\\+"));
        for (const QString& capability : capabilities)
            groups.removeAll(capability);
        QStringList user{"--reuid=nobody", "--regid=nogroup"};
        user << (groups.isEmpty() ? QStringLiteral("--clear-groups") : "--groups=" + groups.join(u','));
        if (!capabilities.isEmpty())
            user << "--inh-caps=" + capabilities.join(u',') << "--ambient-caps=" + capabilities.join(u',');
        args = user + QStringList{"--", program} + args;
        program = QStringLiteral("setpriv");
    }
    const ProgramRun ran = RunProgram(program, args, options);

    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(block).constData(), &st) == 0);
    if (refusal.isEmpty()) {
        QVERIFY2(ran.status == 0, ran.out.constData());
        QVERIFY(FileBytes(block) != before);
    } else {
        QVERIFY2(ran.status == 1 && ran.out.contains(refusal.toUtf8()), ran.out.constData());
        QCOMPARE(FileBytes(block), before);
    }
    QCOMPARE(ownerOf(st), owner);
    QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(mode, 8));
    QCOMPARE(entriesOf(work), QStringList{"Block.K4B"});
}

// A path of 4,080 to 4,095 bytes is one the system takes, but the temporary file's full path
// beside it is not: such saves used to fail with "File name too long". One beyond the longest
// is refused with its length, not written where no one could open it by name.
void SafeFileTest::longPaths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("4,080 bytes") << 4080 << "";
    QTest::newRow("4,095 bytes") << PATH_MAX - 1 << "";
    QTest::newRow("4,096 bytes") << PATH_MAX
                                 << "the path is 4096 bytes long, more than the 4095 that the system allows";
}

void SafeFileTest::longPaths()
{
    QFETCH(int, length);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    // Folders of 200 bytes down to the length asked for, then a name of what is left.
    QString folder = dir.path();
    while (length - folder.size() > 255 + 1) {
        folder += u'/' + QString(200, u'f');
        QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0700) == 0);
    }
    const qsizetype nameLength = length - folder.size() - 1;
    const QString path = folder + u'/' + QString(nameLength - 4, u'n') + ".K4B";
    QCOMPARE(QFile::encodeName(path).size(), length);

    for (const QByteArray& data : {QByteArray("first\r\n"), QByteArray("second, longer\r\n")}) {
        QString reason;
        const bool saved = WriteFileSafely(path, data, &reason);
        if (!refusal.isEmpty()) {
            QVERIFY(!saved);
            QCOMPARE(reason, refusal);
            QCOMPARE(entriesOf(folder), QStringList{});
            return;
        }
        QVERIFY2(saved, qPrintable(reason));
        QCOMPARE(FileBytes(path), data);
        QCOMPARE(entriesOf(folder), QStringList{QFileInfo(path).fileName()});
    }
}

// Temporary files of other files in the folder, left by saves killed long ago, go with the next
// save beside them; a recent one, one a running save still locks, and files that only look
// like them stay. Before, only the same file's were ever removed: they piled up.
void SafeFileTest::staleTemporariesOfOtherFiles()
{
    QTemporaryDir dir;
    const auto make = [&](const QString& name, qint64 ageSeconds) {
        const QString path = dir.filePath(name);
        WriteFile(path, "part of a save");
        const time_t when = ::time(nullptr) - time_t(ageSeconds);
        const utimbuf times{when, when};
        ::utime(QFile::encodeName(path).constData(), &times);
        return path;
    };
    const qint64 day = 24 * 60 * 60;
    make(".Old.K4B.quillet-Ab12Cd", day);                         // stale: goes
    make(".Ticket.K4T.quillet-xyZ789", 2 * 60 * 60);              // stale: goes
    make(".Recent.K4B.quillet-Qw3rTy", 60);                       // another save may still write it
    const QString locked = make(".Busy.K4B.quillet-Lo9ck1", day); // a save holds it
    make(".notes.quillet-backup1", day);                          // not a temporary name of ours
    make("Old.K4B.quillet-Ab12Cd", day);                          // not hidden: the user's own file
    make(".Old.K4B.quillet-Ab12C", day);                          // one character short
    QVERIFY(QDir().mkdir(dir.filePath(".Dir.K4B.quillet-abcdef")));
    const int fd = ::open(QFile::encodeName(locked).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QVERIFY(::flock(fd, LOCK_EX) == 0);

    QString reason;
    QVERIFY2(WriteFileSafely(dir.filePath("Saved.K4B"), "block\r\n", &reason), qPrintable(reason));
    ::close(fd);
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{".Busy.K4B.quillet-Lo9ck1", ".Dir.K4B.quillet-abcdef", ".Old.K4B.quillet-Ab12C",
                          ".Recent.K4B.quillet-Qw3rTy", ".notes.quillet-backup1", "Old.K4B.quillet-Ab12Cd",
                          "Saved.K4B"}));
}

QTEST_GUILESS_MAIN(SafeFileTest)
#include "tst_SafeFile.moc"

// The main window's settings as people keep them: files written with an editor, values the
// window cannot take, placements from other desktops.
#include "FaultyWorld.h"
#include "LineSettings.h"
#include "MainWindowHarness.h"
#include "ProgramRun.h"
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "TestSettings.h"
#include "files/SettingsFile.h"
#include "shell/LinkController.h"
#include "shell/MainSettings.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryFile>

#include <csignal>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class TestSettings : public QObject, MainWindowHarness {
    Q_OBJECT

    // Writes the settings file as a person would, replacing what was there.
    void writeSettingsFile(const QByteArray& text)
    {
        const QString path = QSettings().fileName();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        WriteFile(path, text);
    }
    QByteArray settingsFile() { return FileBytes(QSettings().fileName()); }
    // The window where the settings place it.
    MainWindow& start() { return MainWindowHarness::start(QString(), Shown::AsStored); }

private slots:
    void initTestCase() { keepSettings(QStringLiteral("tst_settings")); }
    // Qt Test runs init() before and cleanup() after each data row, also when the row failed, so a
    // row does not read what the one before it stored.
    void init()
    {
        startAfresh();
        QFile::remove(QSettings().fileName()); // no file at all, as at a first run
    }
    void cleanup() { finish(); }

    void valuesWrittenByHand_data();
    void valuesWrittenByHand();
    void placementKeepsTheWindowOnScreen_data();
    void placementKeepsTheWindowOnScreen();
    void fitToScreens_data();
    void fitToScreens();
    void minimumSizeIsStoredAsTheMinimum();
    void settingsFileThatIsNoFile_data();
    void settingsFileThatIsNoFile();
    void settingsFileReplacedWhileRunning_data();
    void settingsFileReplacedWhileRunning();
    void settingsKeptOnClose_data();
    void settingsKeptOnClose();
    void relativeXdgFoldersAreIgnored();
    void copiesOfKilledRunsAreRemoved();
    void portDeviceIsKeptAtOnce();
};

void TestSettings::valuesWrittenByHand_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("loadList");
    // A value unlike the default, so that a match shows the file was read. Its first
    // comma-separated field is reused below to build other settings.
    const QString other = SettingsNotTheDefault();
    const QString rate = other.section(u',', 0, 0);
    const QString byDefault = DefaultSettingsText();
    // QSettings reads an INI value with bare commas as a list of strings, which does not convert
    // back to one string by itself. The row expects the parts joined again as they were written.
    QTest::newRow("unquoted settings") << "[Communications]\nCOM=2\nSettings=" + other.toUtf8() + "\n"
                                       << 2 << other << "";
    // There is no COM here, hence port 1. The blanks are dropped: ", e, 7, 1" comes out as
    // ",e,7,1".
    QTest::newRow("blanks after the commas") << "[Communications]\nSettings=" + rate.toUtf8() + ", e, 7, 1\n"
                                             << 1 << rate + ",e,7,1"
                                             << "";
    QTest::newRow("quoted settings") << "[Communications]\nSettings=\"" + rate.toUtf8() + ",n,8,2\"\n"
                                     << 1 << rate + ",n,8,2"
                                     << "";
    // A fraction is rounded, not cut off: 2.6 gives port 3.
    QTest::newRow("COM a fraction") << QByteArray("[Communications]\nCOM=2.6\n") << 3 << byDefault << "";
    QTest::newRow("COM not a number") << QByteArray("[Communications]\nCOM=abc\n") << 1 << byDefault << "";
    // 99999999999 is above 2147483647, the largest 32-bit int. It must give port 1, as the text
    // abc does, and not a wrapped or clamped number.
    QTest::newRow("COM out of range")
        << QByteArray("[Communications]\nCOM=99999999999\n") << 1 << byDefault << "";
    QTest::newRow("folder with a comma") << QByteArray("[Folders]\nLoadList=/home/ann/K4750,old/\n") << 1
                                         << byDefault << "/home/ann/K4750,old/";
}

void TestSettings::valuesWrittenByHand()
{
    QFETCH(QByteArray, file);
    QFETCH(int, port);
    QFETCH(QString, settings);
    QFETCH(QString, loadList);
    writeSettingsFile(file);
    MainWindow& w = start();
    QCOMPARE(w.link()->portNumber(), port);
    QCOMPARE(w.link()->portSettings(), settings);
    QCOMPARE(w.loadListFolder(), loadList);
    stop();
    // What was read is written back, and reads the same once more.
    const QByteArray written = settingsFile();
    QVERIFY2(written.contains(settings.toLatin1()), written.constData());
    MainWindow& again = start();
    QCOMPARE(again.link()->portSettings(), settings);
    QCOMPARE(again.link()->portNumber(), port);
    QVERIFY(m_dialogs->asked.isEmpty());
}

namespace {
// The frame that the stored outer size includes: 120 by 300 twips.
const QSize Frame(8, 20);
} // namespace

void TestSettings::placementKeepsTheWindowOnScreen_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QRect>("expected"); // the outer rectangle; empty: anywhere on the screen
    const QByteArray huge = "99999999999";
    // With all four values out of int range no exact place can be expected, so the empty rectangle
    // leaves only the general limits to check.
    QTest::newRow("overflowing values") << QByteArray("[WindowSize]\nTop=" + huge + "\nLeft=" + huge +
                                                      "\nWidth=" + huge + "\nHeight=" + huge + "\n")
                                        << QRect();
    // The position is pulled back to 0,0 and the size kept. At 15 twips to the pixel, 9000 are 600
    // and 7000 are 466.67, rounded to 467.
    QTest::newRow("overflowing negative")
        << QByteArray("[WindowSize]\nTop=-" + huge + "\nLeft=-" + huge + "\nWidth=9000\nHeight=7000\n")
        << QRect(0, 0, 600, 467);
    // 57600 by 32400 twips are 3840 by 2160 pixels. What remains of that depends on the screen the
    // test runs on, so no exact rectangle is given.
    QTest::newRow("saved on a 4K desktop")
        << QByteArray("[WindowSize]\nTop=1500\nLeft=3000\nWidth=57600\nHeight=32400\n") << QRect();
    QTest::newRow("beyond the right and bottom")
        << QByteArray("[WindowSize]\nTop=20000\nLeft=40000\nWidth=9000\nHeight=7000\n") << QRect();
    QTest::newRow("fits as stored") << QByteArray(
                                           "[WindowSize]\nTop=300\nLeft=450\nWidth=9000\nHeight=7000\n")
                                    << QRect(30, 20, 600, 467);
    // 100 twips are less than 7 pixels, so the size is raised to 515 by 373, while the position
    // 450 / 15 = 30 and 300 / 15 = 20 stays.
    QTest::newRow("smaller than the minimum")
        << QByteArray("[WindowSize]\nTop=300\nLeft=450\nWidth=100\nHeight=100\n") << QRect(30, 20, 515, 373);
}

void TestSettings::placementKeepsTheWindowOnScreen()
{
    QFETCH(QByteArray, file);
    QFETCH(QRect, expected);
    writeSettingsFile(file);
    MainWindow& w = start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect outer(w.pos(), w.size() + Frame);
    QVERIFY2(screen.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(outer.x())
                                                    .arg(outer.y())
                                                    .arg(outer.width())
                                                    .arg(outer.height())));
    QVERIFY(w.width() >= w.minimumWidth() && w.height() >= w.minimumHeight());
    if (!expected.isEmpty())
        QCOMPARE(outer, expected);
    else
        QVERIFY(outer.width() >= 515 && outer.height() >= 373);
}

void TestSettings::fitToScreens_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");
    const QRect sxga(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);
    const QList<QRect> two{sxga, right};
    QTest::newRow("inside stays") << QRect(100, 50, 600, 400) << two << QRect(100, 50, 600, 400);
    QTest::newRow("on the second screen") << QRect(1500, 100, 800, 600) << two << QRect(1500, 100, 800, 600);
    QTest::newRow("4K size on SXGA") << QRect(10, 10, 3840, 2160) << QList<QRect>{sxga}
                                     << QRect(0, 0, 1280, 1024);
    // From x = 1000 the 800 pixels reach to 1800: 280 lie on the first screen and 520 on the
    // second. The second wins, and the window moves right to its edge at 1280.
    QTest::newRow("mostly on the second") << QRect(1000, 100, 800, 600) << two << QRect(1280, 100, 800, 600);
    // Moved back just far enough to fit: 1280 - 600 = 680 and 1024 - 467 = 557. The size is not
    // touched.
    QTest::newRow("beyond every screen")
        << QRect(2667, 1333, 600, 467) << QList<QRect>{sxga} << QRect(680, 557, 600, 467);
    QTest::newRow("left of every screen") << QRect(-5000, 300, 600, 467) << two << QRect(0, 300, 600, 467);
    QTest::newRow("below the minimum") << QRect(0, 0, 100, 100) << two << QRect(0, 0, 515, 373);
    // The minimum wins over the screen: on 400 by 300 the result is still 515 by 373, placed at
    // the screen's corner and reaching beyond it.
    QTest::newRow("screen below the minimum")
        << QRect(50, 50, 600, 467) << QList<QRect>{QRect(0, 0, 400, 300)} << QRect(0, 0, 515, 373);
    // The usable area begins at y = 32 below the panel, so a window wanted at 0 moves down to 32.
    QTest::newRow("a panel at the top")
        << QRect(0, 0, 600, 467) << QList<QRect>{QRect(0, 32, 1280, 992)} << QRect(0, 32, 600, 467);
}

void TestSettings::fitToScreens()
{
    QFETCH(QRect, wanted);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    const MainSettings::WantedRect w{wanted.x(), wanted.y(), wanted.width(), wanted.height()};
    // A static function that gets its screens as plain rectangles, so desktops can be tried that
    // the machine does not have.
    QCOMPARE(MainSettings::fitToScreens(w, screens, QSize(515, 373), QSize(515, 373)), expected);
}

void TestSettings::minimumSizeIsStoredAsTheMinimum()
{
    MainWindow& w = start();
    w.resize(w.minimumSize());
    stop();
    QFile f(QSettings().fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY2(text.contains("Width=" + QByteArray::number(MainSettings::MinimumOuterWidthTwips)) &&
                 text.contains("Height=" + QByteArray::number(MainSettings::MinimumOuterHeightTwips)),
             text.constData());
    MainWindow& again = start();
    QCOMPARE(again.size(), again.minimumSize());
}

namespace {
const QString Name = QStringLiteral("tst_settings");

// A settings file that is no file, made in the test's own folder: a FIFO (with a watchdog that
// frees a reader stuck opening it), or, as root, a device node like /dev/null's. The node's
// name is given; its kind and device number tell afterwards whether it is still the same.
class SpecialFile {
public:
    SpecialFile(const QString& kind, const QString& path) : m_path(QFile::encodeName(path))
    {
        if (kind == "FIFO") {
            m_fifo.emplace(path);
            m_ok = m_fifo->ok();
        } else {
            m_ok = ::mknod(m_path.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        }
        struct stat st;
        // lstat looks at the name itself and does not follow a link, so a link put in the node's
        // place would count as a change.
        if (m_ok && ::lstat(m_path.constData(), &st) == 0)
            m_before = st;
    }
    ~SpecialFile()
    {
        // Only the device node is removed here; the FIFO is left to m_fifo, which is destroyed
        // after this body.
        if (!m_fifo)
            ::unlink(m_path.constData());
    }
    bool ok() const { return m_ok; }
    // Still the same FIFO or node, and no one was left waiting to open it.
    bool unchanged() const
    {
        // The inode number also catches a node that was removed and made again with the same kind
        // and number. A regular file in its place differs in st_mode already.
        struct stat st;
        return ::lstat(m_path.constData(), &st) == 0 && st.st_mode == m_before.st_mode &&
               st.st_rdev == m_before.st_rdev && st.st_ino == m_before.st_ino && !(m_fifo && m_fifo->fired());
    }

private:
    QByteArray m_path;
    // Empty for a device node; the destructor and unchanged() tell the two kinds apart by that.
    std::optional<faulty::FifoWithWatchdog> m_fifo;
    // Stays all zero if the node could not be made or looked at. No existing file has mode 0, so
    // unchanged() is then false.
    struct stat m_before {};
    bool m_ok = false;
};

bool isLinkTo(const QString& link, const QString& target)
{
    // symLinkTarget() gives an absolute path, so target has to be absolute too. What the link
    // points to need not be a regular file.
    return QFileInfo(link).isSymLink() && QFileInfo(link).symLinkTarget() == target;
}

void skipWithoutRootFor(const QString& kind)
{
    if (kind == "device" && ::geteuid() != 0)
        QSKIP("only root may make a device node");
}
} // namespace

// A settings file that is a FIFO used to keep the window from ever starting, and one linked to
// a device had the device replaced by a regular file when the window closed. Now the settings
// are ignored, said once, and nothing reads or writes that name.
void TestSettings::settingsFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("linked"); // the settings file is a symbolic link to it
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "FIFO" << false << "it is a FIFO (named pipe), not a file";
    QTest::newRow("link to a FIFO") << "FIFO" << true << "it is a FIFO (named pipe), not a file";
    QTest::newRow("device node") << "device" << false << "it is a device, not a file";
    QTest::newRow("link to a device node") << "device" << true << "it is a device, not a file";
}

void TestSettings::settingsFileThatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, linked);
    QFETCH(QString, reason);
    skipWithoutRootFor(kind);
    const QString file = m_settingsDir.filePath(Name + '/' + Name + ".conf");
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    const QString special = linked ? m_settingsDir.filePath("special") : file;
    SpecialFile node(kind, special);
    QVERIFY(node.ok());
    if (linked)
        QVERIFY(QFile::link(special, file));

    const QString said = GuardSettingsFile(Name, Name, m_settingsDir.path());
    QVERIFY2(said.contains("the stored settings are ignored") && said.contains(file) && said.contains(reason),
             qPrintable(said));
    MainWindow& w = start();
    QCOMPARE(w.link()->portNumber(), 1);
    QCOMPARE(w.link()->portSettings(), DefaultSettingsText());
    w.move(w.pos() + QPoint(10, 10));
    stop();
    QVERIFY(node.unchanged());
    if (linked)
        QVERIFY(isLinkTo(file, special));
    QVERIFY(m_dialogs->asked.isEmpty());

    QFile::remove(file);
    KeepSettingsIn(m_settingsDir.path(), Name);
    QCOMPARE(GuardSettingsFile(Name, Name, m_settingsDir.path()), QString());
}

// The file was a file at the start and was replaced by a link while the window ran: closing the
// window must not write through the link.
void TestSettings::settingsFileReplacedWhileRunning_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a FIFO") << "FIFO";
    QTest::newRow("link to a device node") << "device";
}

void TestSettings::settingsFileReplacedWhileRunning()
{
    QFETCH(QString, kind);
    skipWithoutRootFor(kind);
    writeSettingsFile("[Communications]\nCOM=2\n");
    const QString file = QSettings().fileName();
    QCOMPARE(GuardSettingsFile(Name, Name, m_settingsDir.path()), QString());
    MainWindow& w = start();
    QCOMPARE(w.link()->portNumber(), 2);

    const QString special = m_settingsDir.filePath("special");
    SpecialFile node(kind, special);
    QVERIFY(node.ok());
    QVERIFY(QFile::remove(file));
    QVERIFY(QFile::link(special, file));
    stop();
    QVERIFY(node.unchanged());
    QVERIFY(isLinkTo(file, special));

    QFile::remove(file);
    KeepSettingsIn(m_settingsDir.path(), Name);
    QCOMPARE(GuardSettingsFile(Name, Name, m_settingsDir.path()), QString());
}

namespace {
// What the program writes on its standard error while one lives.
class StandardError {
public:
    StandardError()
    {
        std::fflush(stderr);
        m_file.open();
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardError() { restore(); }
    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// A small file system of the test's own (root only): full or read-only as the test makes it.
class SmallDisk {
public:
    SmallDisk() : m_path(QFile::encodeName(m_dir.path()))
    {
        m_ok = ::geteuid() == 0 && ::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=64k,mode=755") == 0;
    }
    ~SmallDisk()
    {
        if (m_ok)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    bool makeReadOnly()
    {
        return ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills it up, but for one page: enough for a lock file, not for anything more.
    bool fill()
    {
        const QString page = m_dir.filePath("page");
        WriteFile(page, QByteArray(4096, 'p'));
        QFile filler(m_dir.filePath("filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray chunk(1024, 'f');
        while (filler.write(chunk) == chunk.size()) {
        }
        return QFile::remove(page);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    bool m_ok = false;
};

QStringList allEntries(const QString& folder)
{
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

// Every kind and state of the settings file, its folder and its lock, through a real close of
// the window. The window ran with COM=2 and closes with COM=3: a kept run writes COM=3 where the
// name leads (links stay as they are); one that cannot be kept leaves what was there byte for
// byte, no temporary file, and one line on standard error saying why. Before, a failed write
// still replaced the file, links were split or replaced, every unkeepable case was silent and a
// lock that was no file kept the window from ever closing.
void TestSettings::settingsKeptOnClose_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: kept
    const bool root = ::geteuid() == 0;
    QTest::newRow("no file yet") << "none"
                                 << "";
    QTest::newRow("regular file") << "regular"
                                  << "";
    QTest::newRow("mode 0444") << "0444" << (root ? "" : "Permission denied");
    QTest::newRow("another user's file, as under sudo -E") << "nobody's"
                                                           << "";
    QTest::newRow("hard link") << "hard link"
                               << "";
    QTest::newRow("symbolic link") << "symbolic link"
                                   << "";
    QTest::newRow("link to no file yet") << "dangling link"
                                         << "";
    QTest::newRow("loop of links") << "loop"
                                   << "Too many levels of symbolic links";
    QTest::newRow("settings folder is a file") << "folder is a file"
                                               << "tst_settings: it is not a folder";
    QTest::newRow("configuration folder under a file") << "config under a file"
                                                       << "config-file: it is not a folder";
    QTest::newRow("full disk") << "full disk"
                               << "No space left on device";
    QTest::newRow("read-only file system") << "read-only"
                                           << "Read-only file system";
    QTest::newRow("lock is a FIFO") << "lock FIFO"
                                    << ".lock: it is a FIFO (named pipe), not a file";
    QTest::newRow("lock is a device node") << "lock device"
                                           << ".lock: it is a device, not a file";
    QTest::newRow("lock links to a FIFO") << "lock link to FIFO"
                                          << ".lock (a link to ";
    QTest::newRow("lock links to nothing") << "lock link to nothing"
                                           << ".lock (a link to ";
    QTest::newRow("lock is a folder") << "lock folder"
                                      << ".lock: it is a folder";
    QTest::newRow("lock held by another run") << "lock held"
                                              << ".lock: the settings are locked by process";
    QTest::newRow("lock left by a killed run") << "lock stale"
                                               << "";
    QTest::newRow("written by another run meanwhile") << "changed meanwhile"
                                                      << "";
}

void TestSettings::settingsKeptOnClose()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QByteArray old = "[Communications]\nCOM=2\n\n[Folders]\nLoadList=/home/ann/\n";
    std::optional<SmallDisk> disk;
    if (kind == "full disk" || kind == "read-only") {
        disk.emplace();
        if (!disk->ok())
            QSKIP("only root may mount a small file system");
    }
    QTemporaryDir other;
    QString folder = m_settingsDir.path();
    if (disk)
        folder = disk->path();
    if (kind == "config under a file") {
        WriteFile(other.filePath("config-file"), "a file");
        folder = other.filePath("config-file/settings");
    }
    KeepSettingsIn(folder, Name);
    const auto restore = qScopeGuard([this] { KeepSettingsIn(m_settingsDir.path(), Name); });
    const QString file = folder + '/' + Name + '/' + Name + ".conf";
    const QString settingsFolder = QFileInfo(file).path();
    const QString lock = file + ".lock";
    if (kind != "config under a file" && kind != "folder is a file")
        QVERIFY(QDir().mkpath(settingsFolder));
    if (kind == "folder is a file") {
        QDir(settingsFolder).removeRecursively();
        WriteFile(settingsFolder, old);
    }
    // Whatever the row left in the way of the next goes.
    const auto removeFile = qScopeGuard([&] {
        if (kind == "folder is a file")
            QFile::remove(settingsFolder);
        ::remove(QFile::encodeName(lock).constData());
    });

    // Where the settings end up: the file, or what the links lead to.
    QString written = kind == "folder is a file" ? settingsFolder : file;
    const QString target = other.filePath("real.conf");
    std::optional<faulty::FifoWithWatchdog> fifo;
    std::optional<QLockFile> held;
    if (kind == "symbolic link" || kind == "dangling link") {
        if (kind == "symbolic link")
            WriteFile(target, old);
        QVERIFY(QFile::link(target, file));
        written = target;
    } else if (kind == "loop") {
        QVERIFY(QFile::link(file + ".other", file));
        QVERIFY(QFile::link(file, file + ".other"));
    } else if (kind == "hard link") {
        WriteFile(file, old);
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) == 0);
    } else if (kind != "none" && kind != "folder is a file" && kind != "config under a file") {
        WriteFile(file, old);
    }
    if (kind == "0444")
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
    const std::optional<faulty::OrdinaryUser> nobody = faulty::FindOrdinaryUser();
    if (kind == "nobody's") {
        if (!nobody)
            QSKIP("needs root and the user nobody");
        QVERIFY(::chown(QFile::encodeName(file).constData(), nobody->uid, nobody->gid) == 0);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    }
    if (kind == "lock FIFO" || kind == "lock link to FIFO") {
        fifo.emplace(kind == "lock FIFO" ? lock : other.filePath("fifo"));
        QVERIFY(fifo->ok());
        if (kind == "lock link to FIFO")
            QVERIFY(QFile::link(other.filePath("fifo"), lock));
    } else if (kind == "lock device") {
        if (::geteuid() != 0)
            QSKIP("only root may make a device node");
        QVERIFY(::mknod(QFile::encodeName(lock).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0); // zero
    } else if (kind == "lock link to nothing") {
        QVERIFY(QFile::link(other.filePath("nothing"), lock));
    } else if (kind == "lock folder") {
        QVERIFY(QDir().mkdir(lock));
    } else if (kind == "lock held") {
        held.emplace(lock);
        QVERIFY(held->tryLock(0));
    } else if (kind == "lock stale") {
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        WriteFile(lock, QByteArray::number(pid) + "\n" + Name.toUtf8() + "\n" +
                            QSysInfo::machineHostName().toUtf8() + "\n");
    }
    if (disk && kind == "full disk")
        QVERIFY(disk->fill());
    if (disk && kind == "read-only")
        QVERIFY(disk->makeReadOnly());
    const QByteArray before = FileBytes(written);
    const QStringList entriesBefore = allEntries(QFileInfo(written).path());

    StandardError standardError;
    MainWindow& w = MainWindowHarness::start(QString(), Shown::Active);
    if (kind != "none" && kind != "dangling link" && kind != "loop" && kind != "folder is a file" &&
        kind != "config under a file")
        QCOMPARE(w.link()->portNumber(), 2);
    w.link()->setPortNumber(3);
    if (kind == "changed meanwhile")
        WriteFile(
            file,
            "[Communications]\nCOM=2\n\n[Folders]\nLoadList=/home/bob/\n\n[Ports]\nCOM4=/dev/ttyUSB4\n");
    // Closed as a user closes it: Ctrl+Q, which must end the window whatever the settings meet.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &w, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w.isVisible());
    stop();
    const QByteArray said = standardError.text();

    if (reason.isEmpty()) {
        QVERIFY2(!said.contains("not kept"), said.constData());
        QSettings kept(written, QSettings::IniFormat);
        QCOMPARE(kept.value("Communications/COM").toString(), "3");
        if (kind == "changed meanwhile") {
            QCOMPARE(kept.value("Folders/LoadList").toString(), "/home/bob/");
            QCOMPARE(kept.value("Ports/COM4").toString(), "/dev/ttyUSB4");
        } else if (kind != "none" && kind != "dangling link") {
            QCOMPARE(kept.value("Folders/LoadList").toString(), "/home/ann/");
        }
    } else {
        // Once, whatever else the toolkit may say there.
        QStringList lines = QString::fromLocal8Bit(said).split(u'\n');
        lines = lines.filter(QRegularExpression("^tst_settings: "));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith("tst_settings: warning: this run's settings were not kept: ") &&
                     lines.first().contains(reason),
                 said.constData());
        if (!before.isNull())
            QCOMPARE(FileBytes(written), before);
    }
    // No temporary file left beside it; a stale lock went, a held one stays.
    QStringList expected = entriesBefore;
    if (kind == "none" || kind == "dangling link")
        expected = QStringList{QFileInfo(written).fileName()} + entriesBefore;
    if (kind == "lock stale")
        expected.removeAll(QFileInfo(lock).fileName());
    expected.sort();
    if (kind != "folder is a file" && kind != "config under a file")
        QCOMPARE(allEntries(QFileInfo(written).path()), expected);

    if (kind == "symbolic link" || kind == "dangling link")
        QVERIFY(isLinkTo(file, target));
    if (kind == "loop")
        QVERIFY(isLinkTo(file, file + ".other") && isLinkTo(file + ".other", file));
    if (kind == "hard link") {
        QCOMPARE(inodeOf(file), inodeOf(target));
        QCOMPARE(FileBytes(target), FileBytes(file));
    }
    struct stat st {};
    QVERIFY(::lstat(QFile::encodeName(file).constData(), &st) == 0 || kind == "folder is a file" ||
            kind == "config under a file");
    if (kind == "0444")
        QCOMPARE(st.st_mode & 07777, mode_t(0444));
    if (kind == "nobody's") {
        QCOMPARE(st.st_uid, nobody->uid);
        QCOMPARE(st.st_gid, nobody->gid);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }
    if (fifo)
        QVERIFY(!fifo->fired());
    if (disk)
        stop();
}

// A relative XDG_CONFIG_HOME or XDG_DATA_HOME is to be ignored, as the XDG rules say: the
// settings and the user's description files are those under the home folder, not a folder below
// wherever the program was started.
void TestSettings::relativeXdgFoldersAreIgnored()
{
    QTemporaryDir home;
    const QString list = QStringLiteral("K4750 Print Codes.txt");
    for (const QString& folder : {home.filePath(".config/quillet"), home.filePath(".local/share/quillet"),
                                  home.filePath("work/relative/quillet")})
        QVERIFY(QDir().mkpath(folder));
    WriteFile(home.filePath(".config/quillet/quillet.conf"), "[Ports]\nCOM7=/dev/ttyHOME\n");
    WriteFile(home.filePath("work/relative/quillet/quillet.conf"), "[Ports]\nCOM5=/dev/ttyRELATIVE\n");
    WriteFile(home.filePath(".local/share/quillet/") + list, "001 FROM HOME\n");
    WriteFile(home.filePath("work/relative/quillet/") + list, "001 FROM RELATIVE\n");
    ProgramRunOptions options;
    options.folder = home.filePath("work");
    options.environment.insert("HOME", home.path());
    options.environment.insert("XDG_CONFIG_HOME", "relative");
    options.environment.insert("XDG_DATA_HOME", "relative");

    const ProgramRun ports = RunProgram(QStringLiteral(QUILLET_CLI), {"ports"}, options);
    QVERIFY2(ports.status == 0, ports.err.constData());
    QVERIFY2(ports.out.contains("COM7  /dev/ttyHOME"), ports.out.constData());
    QVERIFY2(!ports.out.contains("ttyRELATIVE"), ports.out.constData());
    const ProgramRun codes = RunProgram(QStringLiteral(QUILLET_CLI), {"codes", "--print"}, options);
    QVERIFY2(codes.status == 0, codes.err.constData());
    QCOMPARE(codes.outText().section(u'\n', 0, 0), home.filePath(".local/share/quillet/") + list);
}

namespace {
// The private copies of runs' settings in a temporary folder.
QStringList runCopies(const QString& folder)
{
    return QDir(folder).entryList({"quillet-run-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}
} // namespace

// While the window runs, its settings are a private copy in the temporary folder; a window
// killed with SIGKILL leaves it behind. The next window removes such copies, but never that of
// a window still running.
void TestSettings::copiesOfKilledRunsAreRemoved()
{
    QTemporaryDir temporary;
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temporary.path());
    environment.insert("XDG_CONFIG_HOME", config.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const auto startWindow = [&](QProcess& window) -> QString {
        const QStringList before = runCopies(temporary.path());
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(QUILLET_WINDOW), {});
        // Its copy is there once the window has read its settings.
        if (!QTest::qWaitFor([&] { return runCopies(temporary.path()).size() == before.size() + 1; }, 30000))
            return QString();
        QStringList copies = runCopies(temporary.path());
        for (const QString& copy : before)
            copies.removeAll(copy);
        return copies.value(0);
    };
    QProcess running, killed;
    const QString live = startWindow(running);
    const QString left = startWindow(killed);
    ::kill(pid_t(killed.processId()), SIGKILL);
    QVERIFY(killed.waitForFinished(30000));
    QCOMPARE(runCopies(temporary.path()).size(), 2);
    QVERIFY(!left.isEmpty() && !live.isEmpty());

    const QByteArray oldTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    start();
    stop();
    oldTemporary.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTemporary);
    QCOMPARE(runCopies(temporary.path()), QStringList{live});
    running.kill();
    QVERIFY(running.waitForFinished(30000));
}

// The device a COM number names is kept as soon as the window's Serial Port Configuration takes
// it, not at the close: quillet-cli, run while the window is open, must mean the same port by
// the same number.
void TestSettings::portDeviceIsKeptAtOnce()
{
    QTemporaryDir config;
    KeepSettingsIn(config.path(), QStringLiteral("quillet"));
    const auto restore = qScopeGuard([this] { KeepSettingsIn(m_settingsDir.path(), Name); });
    QVERIFY(QDir().mkpath(config.filePath("quillet")));
    WriteFile(config.filePath("quillet/quillet.conf"), "[Ports]\nCOM4=/dev/ttyUSB4\n");
    MainWindowHarness::start(QString(), Shown::Active);
    m_dialogs->inputs << QStringLiteral("/dev/ttyQUILLET7:9600,n,8,1");
    m_dialogs->answers << QMessageBox::Ok; // the device is not there: a warning
    QAction* serial = child<QAction>("Serial");
    QVERIFY(serial);
    serial->trigger();
    QCOMPARE(m_dialogs->titles(), (QStringList{"COM Port Parameters", "Warning"}));

    ProgramRunOptions options;
    options.environment.insert("XDG_CONFIG_HOME", config.path());
    const ProgramRun ports = RunProgram(QStringLiteral(QUILLET_CLI), {"ports"}, options);
    QVERIFY2(ports.status == 0, ports.err.constData());
    QVERIFY2(ports.out.contains("COM1  /dev/ttyQUILLET7") && ports.out.contains("COM4  /dev/ttyUSB4"),
             ports.out.constData());
    stop();
    const QByteArray kept = FileBytes(config.filePath("quillet/quillet.conf"));
    QVERIFY2(kept.contains("COM1=/dev/ttyQUILLET7") && kept.contains("COM4=/dev/ttyUSB4"), kept.constData());
}

QTEST_MAIN(TestSettings)
#include "tst_Settings.moc"

#include "files/SettingsFile.h"

#include "files/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct Guard {
    QString applicationFile;  // the file QSettings writes
    QString organisationFile; // read too, as a fallback
    // Set by ignore(); from then on the check before a save has nothing left to test.
    bool redirected = false;
};

Guard& guard()
{
    static Guard g;
    return g;
}

// The settings of the window's run: where they are kept, and the private copy QSettings uses
// meanwhile.
struct Run {
    int windows = 0;
    std::unique_ptr<QTemporaryDir> copy;
    int heldFd = -1;         // locked while the run lives: a copy whose lock is free was left by a killed run
    QString folder;          // the user scope's folder
    QString applicationFile; // the file kept at the end
    QSettings::SettingsMap atStart;
};

Run& run()
{
    static Run r;
    return r;
}

bool runActive()
{
    return run().windows > 0;
}

// Why a settings file cannot be used: "" for a regular file or none (a save creates it).
QString problemOf(const QString& path)
{
    const QString why = NotRegularFileReason(path);
    if (why.isEmpty())
        return why;
    const QFileInfo file(path);
    if (file.isSymLink())
        return QStringLiteral("%1 (a link to %2): %3").arg(path, file.symLinkTarget(), why);
    return QStringLiteral("%1: %2").arg(path, why);
}

// The name the program goes by: quillet-cli's helpers run as quillet-cli.
QString programName()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return program.isEmpty() ? QStringLiteral("quillet") : program;
}

QString say(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    return message;
}

void pointUserScopeAt(const QString& folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

QString ignore(const QString& problem)
{
    Guard& g = guard();
    if (!g.redirected) {
        // An empty folder of this run's own: what QSettings writes there goes with it.
        static QTemporaryDir empty(QDir::tempPath() + QStringLiteral("/quillet-settings-XXXXXX"));
        pointUserScopeAt(empty.isValid() ? empty.path() : QStringLiteral("/nonexistent"));
        g.redirected = true;
    }
    return say(QStringLiteral("%1: warning: the stored settings are ignored, and this run's are not kept: %2")
                   .arg(programName(), problem));
}
} // namespace

QString ExecutableSettingsName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void UseSettingsOf(const QString& name)
{
    QCoreApplication::setOrganizationName(name);
    QCoreApplication::setApplicationName(name);
}

QString GuardSettingsFile(const QString& organisation, const QString& application,
                          const QString& configFolder)
{
    QString folder = configFolder;
    if (folder.isEmpty()) {
        folder = UserConfigFolder();
        pointUserScopeAt(folder);
    }
    Guard& g = guard();
    g = Guard{};
    g.organisationFile = folder + u'/' + organisation + QStringLiteral(".conf");
    g.applicationFile = application.isEmpty()
                            ? g.organisationFile
                            : folder + u'/' + organisation + u'/' + application + QStringLiteral(".conf");
    for (const QString& file : {g.applicationFile, g.organisationFile})
        if (const QString problem = problemOf(file); !problem.isEmpty())
            return ignore(problem);
    return QString();
}

QString CheckSettingsFileBeforeSaving()
{
    const Guard& g = guard();
    // While a run's settings are a private copy, the file is checked when they are kept.
    if (g.redirected || g.applicationFile.isEmpty() || runActive())
        return QString();
    const QString problem = problemOf(g.applicationFile);
    return problem.isEmpty() ? problem : ignore(problem);
}

QString UserConfigFolder()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.config");
}

namespace {
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QSettings::SettingsMap readSettings(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    QSettings::SettingsMap map;
    for (const QString& key : settings.allKeys())
        map.insert(key, settings.value(key));
    return map;
}

// The bytes of a settings file as it is now: empty when it is not there (a save makes it).
bool readSettingsFile(const QString& path, QByteArray* bytes, QString* problem)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        *problem = QStringLiteral("%1: %2").arg(path, errnoText(errno));
        return false;
    }
    QFile file;
    QString why;
    if (!OpenRegularFile(file, path, &why)) {
        const QString special = problemOf(path);
        *problem = special.isEmpty() ? QStringLiteral("%1: %2").arg(path, why) : special;
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *problem = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool writeCopy(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// Makes a folder and those above it; "" or why not, naming the folder that is in the way.
QString makeFolders(const QByteArray& folder)
{
    struct stat st;
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? QString()
                                   : QStringLiteral("%1: it is not a folder").arg(QFile::decodeName(folder));
    if (const int error = errno; error != ENOENT && error != ENOTDIR)
        return QStringLiteral("%1: %2").arg(QFile::decodeName(folder), errnoText(error));
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0)
        if (const QString why = makeFolders(folder.left(slash)); !why.isEmpty())
            return why;
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) {
        const int error = errno;
        return QStringLiteral("%1: %2").arg(QFile::decodeName(folder), errnoText(error));
    }
    return QString();
}

// Takes the lock QSettings takes on the file, so that a quillet-cli or another run writing the
// same settings waits. A lock that is no file (a FIFO would keep the lock waiting for ever) or
// that another program keeps beyond the wait is not taken.
bool takeLock(QLockFile& lock, const QString& path, int waitMs, QString* problem)
{
    if (const QString special = problemOf(path); !special.isEmpty()) {
        *problem = special;
        return false;
    }
    // A link that leads nowhere can be neither read as a lock nor replaced by one: the lock
    // would wait for it to go stale for ever.
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0) {
        const QString why = errnoText(errno);
        *problem = QStringLiteral("%1 (a link to %2): %3").arg(path, QFileInfo(path).symLinkTarget(), why);
        return false;
    }
    if (lock.tryLock(waitMs))
        return true;
    qint64 pid = 0;
    QString host, program;
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        if (lock.getLockInfo(&pid, &host, &program))
            *problem =
                QStringLiteral("%1: the settings are locked by process %2 (%3), still after %4 seconds")
                    .arg(path)
                    .arg(pid)
                    .arg(program.isEmpty() ? QStringLiteral("unknown program") : program)
                    .arg(waitMs / 1000.0);
        else
            *problem = QStringLiteral("%1: the settings are locked, still after %2 seconds")
                           .arg(path)
                           .arg(waitMs / 1000.0);
        break;
    case QLockFile::PermissionError: {
        const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
        const int error = ::access(folder.constData(), W_OK) == 0 ? EACCES : errno;
        *problem = QStringLiteral("%1: %2").arg(path, errnoText(error));
        break;
    }
    default:
        *problem = QStringLiteral("%1: the lock cannot be taken").arg(path);
        break;
    }
    return false;
}

// What this run changed, merged into the file as it is now, written safely. "" or why not.
QString keep(const Run& r, const QSettings::SettingsMap& now, int lockWaitMs)
{
    if (const QString why = makeFolders(QFile::encodeName(QFileInfo(r.applicationFile).path()));
        !why.isEmpty())
        return why;
    QLockFile lock(r.applicationFile + QStringLiteral(".lock"));
    QString problem;
    if (!takeLock(lock, r.applicationFile + QStringLiteral(".lock"), lockWaitMs, &problem))
        return problem;

    QByteArray bytes;
    if (!readSettingsFile(r.applicationFile, &bytes, &problem))
        return problem;
    const QString onDisk = r.copy->filePath(QStringLiteral("on-disk.conf"));
    if (!writeCopy(onDisk, bytes))
        return QStringLiteral("cannot prepare them in %1").arg(r.copy->path());
    QSettings::SettingsMap merged = readSettings(onDisk);
    for (auto i = now.cbegin(); i != now.cend(); ++i)
        if (!r.atStart.contains(i.key()) || r.atStart.value(i.key()) != i.value())
            merged.insert(i.key(), i.value());
    for (auto i = r.atStart.cbegin(); i != r.atStart.cend(); ++i)
        if (!now.contains(i.key()))
            merged.remove(i.key());

    // QSettings' own format, written by QSettings into the private folder, then read as bytes.
    const QString written = r.copy->filePath(QStringLiteral("kept.conf"));
    {
        QSettings out(written, QSettings::IniFormat);
        for (auto i = merged.cbegin(); i != merged.cend(); ++i)
            out.setValue(i.key(), i.value());
        out.sync();
        if (out.status() != QSettings::NoError)
            return QStringLiteral("cannot prepare them in %1").arg(r.copy->path());
    }
    QFile file(written);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QString why;
    if (!WriteFileSafely(r.applicationFile, text, &why))
        return QStringLiteral("%1: %2").arg(r.applicationFile, why);
    return QString();
}
} // namespace

namespace {
const QString CopyPrefix = QStringLiteral("quillet-run-");
const char HeldName[] = "/.held";

// Removes the private copies that killed runs of this user left in the temporary folder: those
// whose lock no one holds. One made a moment ago, before its lock, has no lock file yet: it stays.
void removeAbandonedCopies(const QString& temporaryFolder)
{
    const QDir folder(temporaryFolder);
    for (const QString& name :
         folder.entryList({CopyPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int fd = ::open((path + HeldName).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(folder.filePath(name)).removeRecursively();
        ::close(fd);
    }
}

void endCopy(Run& r)
{
    r.copy.reset();
    if (r.heldFd >= 0)
        ::close(r.heldFd);
    r.heldFd = -1;
    r.atStart.clear();
}
} // namespace

void BeginRunSettings()
{
    Run& r = run();
    if (r.windows++ > 0)
        return;
    r.applicationFile = QSettings().fileName();
    const QString organisationFile = QSettings(QCoreApplication::organizationName(), QString()).fileName();
    r.folder = QFileInfo(organisationFile).path();
    const QString temporaryFolder = QDir::tempPath();
    removeAbandonedCopies(temporaryFolder);
    r.copy = std::make_unique<QTemporaryDir>(temporaryFolder + u'/' + CopyPrefix + QStringLiteral("XXXXXX"));
    r.atStart.clear();
    if (r.copy->isValid()) {
        r.heldFd = ::open(QFile::encodeName(r.copy->path() + QLatin1String(HeldName)).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (r.heldFd >= 0 && ::flock(r.heldFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(r.heldFd);
            r.heldFd = -1;
        }
    }
    if (!r.copy->isValid() || r.heldFd < 0) {
        // Nowhere to keep a copy: QSettings uses the file itself, as it always did.
        endCopy(r);
        return;
    }
    // The private copy mirrors the user scope: the application's file and the organisation's.
    const QString copyFolder = r.copy->path();
    for (const QString& file : {r.applicationFile, organisationFile}) {
        QByteArray bytes;
        QString ignored;
        // A copy that cannot be made (a full temporary folder) must not start the window with
        // the first run's values and keep those over the user's: QSettings then uses the file.
        if (readSettingsFile(file, &bytes, &ignored) && !bytes.isEmpty() &&
            !writeCopy(copyFolder + file.mid(r.folder.size()), bytes)) {
            endCopy(r);
            return;
        }
    }
    pointUserScopeAt(copyFolder);
    r.atStart = readSettings(QSettings().fileName());
}

namespace {
// The run's settings as QSettings holds them now, in the private copy.
QSettings::SettingsMap currentSettings()
{
    QSettings current;
    current.sync();
    return readSettings(current.fileName());
}

QString sayNotKept(const QString& problem)
{
    if (problem.isEmpty())
        return problem;
    return say(
        QStringLiteral("%1: warning: this run's settings were not kept: %2").arg(programName(), problem));
}
} // namespace

QString KeepRunSettings(int lockWaitMs)
{
    Run& r = run();
    if (r.windows == 0 || --r.windows > 0 || !r.copy)
        return QString();
    const QSettings::SettingsMap now = currentSettings();
    pointUserScopeAt(r.folder);
    const QString problem = keep(r, now, lockWaitMs);
    endCopy(r);
    return sayNotKept(problem);
}

QString KeepRunSettingsNow(int lockWaitMs)
{
    Run& r = run();
    if (r.windows == 0 || !r.copy)
        return QString();
    const QSettings::SettingsMap now = currentSettings();
    const QString problem = keep(r, now, lockWaitMs);
    // What is kept is no longer this run's change: the close merges only what changes after.
    if (problem.isEmpty())
        r.atStart = now;
    return sayNotKept(problem);
}

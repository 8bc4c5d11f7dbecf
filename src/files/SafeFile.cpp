#include "files/SafeFile.h"

#include "files/FileNames.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
constexpr char TemporaryMark[] = ".quillet-";
constexpr int RandomLength = 6;
// A save writes a few kilobytes; a temporary file of another file untouched for an hour is left
// by a save that was killed.
constexpr time_t StaleAfterSeconds = 60 * 60;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO (named pipe), not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a regular file");
}

QByteArray randomEnd()
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray end(RandomLength, '\0');
    for (char& c : end)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return end;
}

bool writeAll(int fd, const QByteArray& data, int* error)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (n == 0) { // no progress and no reason: take it as a full disk
            *error = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Whether a name is that of a temporary file of this program's saves: ".NAME.quillet-" and the
// random end.
bool isTemporaryName(const QByteArray& name)
{
    const qsizetype mark = name.size() - RandomLength - qsizetype(sizeof TemporaryMark - 1);
    if (mark < 2 || !name.startsWith('.') || name.indexOf(TemporaryMark, mark) != mark)
        return false;
    for (qsizetype i = name.size() - RandomLength; i < name.size(); ++i)
        if (!std::isalnum(uchar(name[i])))
            return false;
    return true;
}

// Removes the temporary files that killed saves left behind: those of the same file at once,
// those of other files of the folder once they are older than any save could take. One that
// another save still holds (it keeps a lock on it while it writes) stays.
void removeStaleTemporaries(int dirFd, const QByteArray& prefix)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!isTemporaryName(name))
            continue;
        const bool sameFile = name.size() == prefix.size() + RandomLength && name.startsWith(prefix);
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            (sameFile || now - st.st_mtime > StaleAfterSeconds) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}
} // namespace

QByteArray SafeSaveTemporaryPrefix(const QByteArray& name, int maxName)
{
    const QByteArray plain = '.' + name + TemporaryMark;
    if (plain.size() + RandomLength <= maxName)
        return plain;
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(8);
    qsizetype keep = maxName - RandomLength - qsizetype(sizeof TemporaryMark - 1) - hash.size() - 2;
    keep = qBound<qsizetype>(0, keep, name.size());
    // Never cut a UTF-8 character in two.
    while (keep > 0 && (uchar(name[keep]) & 0xC0) == 0x80)
        --keep;
    return '.' + name.left(keep) + '~' + hash + TemporaryMark;
}

namespace {
// The file a name stands for: links followed, however many, also when the last one names a
// file that is not there yet (saving creates it). A loop fails with ELOOP.
bool followLinks(QByteArray* path, int* error)
{
    for (int depth = 0;; ++depth) {
        struct stat st;
        // A name that is not there is created; other troubles (a long name, a folder without
        // rights) are said by the steps that meet them.
        if (::lstat(path->constData(), &st) != 0) {
            if (errno != ELOOP)
                return true;
            *error = errno;
            return false;
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        if (depth == 40) {
            *error = ELOOP;
            return false;
        }
        // Some file systems give a link no size: room for the longest path.
        QByteArray link(qMax<qsizetype>(st.st_size, PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(path->constData(), link.data(), size_t(link.size()));
        if (n < 0 || n == link.size()) {
            *error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.truncate(n);
        if (link.startsWith('/')) {
            *path = link;
        } else {
            const qsizetype slash = path->lastIndexOf('/');
            *path = slash < 0 ? link : path->left(slash + 1) + link;
        }
    }
}

// A file with several names (hard links) is written where it is, so that every name sees the
// new data. It is checked to fit first; a write that fails all the same puts the old data back.
bool writeInPlace(const QByteArray& target, const QByteArray& data, QString* reason)
{
    const auto fail = [reason](int error) {
        if (reason)
            *reason = errnoText(error);
        return false;
    };
    const int fd = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (reason)
            *reason = kindOf(st.st_mode);
        return false;
    }
    QByteArray old(qsizetype(st.st_size), '\0');
    qsizetype got = 0;
    while (got < old.size()) {
        const ssize_t n = ::pread(fd, old.data() + got, size_t(old.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    old.truncate(got);

    int error = 0;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(data.size()) > limit.rlim_cur)
        error = EFBIG;
    struct statvfs room;
    if (!error && data.size() > old.size() && ::fstatvfs(fd, &room) == 0 &&
        qint64(room.f_bavail) * qint64(room.f_frsize) < data.size() - old.size())
        error = ENOSPC;
    const auto replace = [fd](const QByteArray& bytes, int* why) {
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            *why = errno;
            return false;
        }
        if (!writeAll(fd, bytes, why))
            return false;
        if (::ftruncate(fd, off_t(bytes.size())) != 0 ||
            (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)) {
            *why = errno;
            return false;
        }
        return true;
    };
    if (!error && !replace(data, &error)) {
        int ignored = 0;
        replace(old, &ignored);
    }
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    return error ? fail(error) : true;
}
} // namespace

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {
// Why the folder refused to let the old file be replaced, where it is the sticky bit: only the
// file's owner (or the folder's) may replace a file there.
QString stickyReason(int dirFd, const QByteArray& dir, const struct stat& old)
{
    struct stat folder;
    if (::fstat(dirFd, &folder) != 0 || !(folder.st_mode & S_ISVTX))
        return errnoText(EPERM);
    const passwd* owner = ::getpwuid(old.st_uid);
    const QString who = owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(old.st_uid);
    return QStringLiteral("%1: the folder %2 is sticky, and only the file's owner (%3) may replace it there")
        .arg(errnoText(EPERM), QFile::decodeName(dir), who);
}

// Gives the new file the old one's owner, group and mode. False when this user may not give
// it that owner or group: then the old file is written in place instead.
bool takeOwnerAndMode(int fd, const struct stat& old)
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the set-user and set-group bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}
} // namespace

bool WriteFileSafely(const QString& path, const QByteArray& data, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    QByteArray target = FileNameBytes(path);
    if (target.isEmpty())
        return fail(QStringLiteral("no file name given"));
    // The system takes no longer name; the file would be written where no one could open it.
    if (target.size() >= PATH_MAX)
        return fail(QStringLiteral("the path is %1 bytes long, more than the %2 that the system allows")
                        .arg(target.size())
                        .arg(PATH_MAX - 1));

    // Save through symbolic links into the file they name, so that the links stay.
    if (int error = 0; !followLinks(&target, &error))
        return fail(errnoText(error));
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return fail(QStringLiteral("it is a folder"));

    // The temporary file is made, renamed and removed relative to its folder: its full path may
    // be longer than the longest the system takes, where the file's own is not.
    // A folder one may write but not list is held by its path alone.
    int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 && errno == EACCES)
        dirFd = ::open(dir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return fail(errnoText(errno));
    const auto closeFolder = qScopeGuard([dirFd] { ::close(dirFd); });

    long maxName = ::fpathconf(dirFd, _PC_NAME_MAX);
    if (maxName <= 0)
        maxName = 255;
    if (name.size() > maxName)
        return fail(QStringLiteral("the name is %1 bytes long, more than the %2 that the folder allows")
                        .arg(name.size())
                        .arg(maxName));

    struct stat st;
    const bool exists = ::fstatat(dirFd, name.constData(), &st, 0) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return fail(kindOf(st.st_mode));
    // A file the user may not write stays as it is, as a direct write would leave it: replacing
    // it would only need the folder's permission.
    if (exists && ::faccessat(dirFd, name.constData(), W_OK, AT_EACCESS) != 0)
        return fail(errnoText(errno));
    const QByteArray prefix = SafeSaveTemporaryPrefix(name, int(maxName));
    const auto inPlace = [&] {
        if (!writeInPlace(target, data, reason))
            return false;
        removeStaleTemporaries(dirFd, prefix);
        return true;
    };
    if (exists && st.st_nlink > 1)
        return inPlace();
    // In a sticky folder (/tmp) only a file's owner, the folder's or root may replace it; another
    // user's file there is written in place, keeping its owner as below.
    if (struct stat folder; exists && st.st_uid != ::geteuid() && ::geteuid() != 0 &&
                            ::fstat(dirFd, &folder) == 0 && (folder.st_mode & S_ISVTX) &&
                            folder.st_uid != ::geteuid())
        return inPlace();

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = prefix + randomEnd();
        fd = ::openat(dirFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      exists ? 0600 : 0666);
        if (fd < 0 && errno == EACCES)
            return fail(QStringLiteral("%1; the folder %2 must be writable for a safe save")
                            .arg(errnoText(EACCES), FileNameFromBytes(dir)));
        if (fd < 0 && errno != EEXIST)
            return fail(errnoText(errno));
    }
    if (fd < 0)
        return fail(errnoText(EEXIST));
    // Held while writing, so that another save of the same file does not take this one as stale.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // Another user's file stays theirs. Where this user may not hand it over, the file is
    // written in place, as a direct write would, keeping its owner, group and mode.
    if (exists && !takeOwnerAndMode(fd, st)) {
        ::close(fd);
        ::unlinkat(dirFd, temporary.constData(), 0);
        return inPlace();
    }

    int error = 0;
    bool ok = writeAll(fd, data, &error);
    // A file system that cannot sync (EINVAL) has nothing more to write; any other failure means
    // the data may not be on the disk.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok && errno != EINTR) {
        error = errno;
        ok = false;
    }
    QString why;
    if (ok && ::renameat(dirFd, temporary.constData(), dirFd, name.constData()) != 0) {
        error = errno;
        ok = false;
        if (error == EPERM && exists)
            why = stickyReason(dirFd, dir, st);
    }
    if (!ok) {
        ::unlinkat(dirFd, temporary.constData(), 0);
        return fail(why.isEmpty() ? errnoText(error) : why);
    }
    // The new name reaches the disk too, where the file system allows.
    ::fsync(dirFd);
    removeStaleTemporaries(dirFd, prefix);
    return true;
}

QString SaveTargetProblem(const QString& path)
{
    QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return QStringLiteral("no file name given");
    if (int error = 0; !followLinks(&target, &error))
        return errnoText(error);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return QStringLiteral("it is a folder");
    struct stat st;
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return kindOf(st.st_mode);
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return errnoText(errno);
    // The new data goes to a temporary file beside the old one, except for a file of several names.
    if (!(exists && st.st_nlink > 1) &&
        ::faccessat(AT_FDCWD, dir.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        if (error == EACCES)
            return QStringLiteral("%1; the folder %2 must be writable for a safe save")
                .arg(errnoText(EACCES), QFile::decodeName(dir));
        return errnoText(error);
    }
    return {};
}

QString NotRegularFileReason(const QString& path)
{
    struct stat st;
    if (::stat(FileNameBytes(path).constData(), &st) != 0)
        return {};
    return kindOf(st.st_mode);
}

bool OpenRegularFile(QFile& file, const QString& path, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (const QString why = NotRegularFileReason(path); !why.isEmpty())
        return fail(why);
    // Without O_NONBLOCK, opening a FIFO that appeared since the check would wait for a writer.
    const int fd = ::open(FileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errnoText(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(errnoText(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(kindOf(st.st_mode));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

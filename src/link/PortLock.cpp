#include "link/PortLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
QString programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readLine(256)).trimmed();
}

bool isAlive(qint64 pid)
{
    // EPERM: the process exists but belongs to someone else.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

PortHolder holderOf(qint64 pid)
{
    PortHolder holder;
    holder.pid = pid;
    holder.program = programOf(pid);
    return holder;
}

// The process id a lock file holds: ten ASCII digits and a line end as the convention has it,
// any number at the start in practice (Qt writes its own lines after it), or a binary int as
// very old programs wrote it. 0 when it holds none.
qint64 pidInLockFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = file.read(128);
    bool ok = false;
    const qint64 pid = data.left(data.indexOf('\n')).trimmed().toLongLong(&ok);
    if (ok)
        return pid;
    if (data.size() == int(sizeof(int))) {
        int binary = 0;
        std::memcpy(&binary, data.constData(), sizeof binary);
        return binary;
    }
    return 0;
}

QString lockFilePath(const QString& realDevice)
{
    return PortLocks::lockFolder() + u'/' + PortLocks::lockFileName(realDevice);
}
} // namespace

QString PortHolder::description() const
{
    if (pid <= 0)
        return {};
    if (program.isEmpty())
        return QStringLiteral("process %1").arg(pid);
    return QStringLiteral("%1, process %2").arg(program).arg(pid);
}

namespace PortLocks {
QString lockFolder()
{
    const QString own = qEnvironmentVariable("QUILLET_LOCK_DIR");
    return own.isEmpty() ? QStringLiteral("/var/lock") : own;
}

QString lockFileName(const QString& realDevice)
{
    QString name = realDevice;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    return QStringLiteral("LCK..") + name.replace(u'/', u'_');
}

bool lockFileHolder(const QString& realDevice, PortHolder* holder)
{
    const qint64 pid = pidInLockFile(lockFilePath(realDevice));
    if (pid <= 0 || pid == ::getpid() || !isAlive(pid))
        return false;
    *holder = holderOf(pid);
    return true;
}

bool flockHolder(const QString& realDevice, PortHolder* holder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(realDevice).constData(), &st) != 0)
        return false;
    // /proc/locks names a file by its file system's device in hex and its inode.
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // A file of /proc has no size, so it is read to its end rather than asked for it.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE 4321 00:18:3 0 EOF"; waiters carry a "->" after the number.
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(5) != id)
            continue;
        const qint64 pid = fields.at(4).toLongLong();
        if (pid > 0 && pid != ::getpid()) {
            *holder = holderOf(pid);
            return true;
        }
    }
    return false;
}
bool openedBy(const QString& realDevice, PortHolder* holder)
{
    struct stat device {};
    if (::stat(QFile::encodeName(realDevice).constData(), &device) != 0 || !S_ISCHR(device.st_mode))
        return false;
    const auto hasItOpen = [&device](const QString& pid) {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        const QStringList all =
            QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString& fd : all) {
            struct stat open {};
            // A descriptor names the device by its device number, whatever path opened it.
            if (::stat(QFile::encodeName(fds + u'/' + fd).constData(), &open) == 0 && S_ISCHR(open.st_mode) &&
                open.st_rdev == device.st_rdev)
                return true;
        }
        return false;
    };
    const QStringList processes =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& process : processes) {
        bool number = false;
        const qint64 pid = process.toLongLong(&number);
        if (number && pid != ::getpid() && hasItOpen(process)) {
            *holder = holderOf(pid);
            return true;
        }
    }
    // Another part of this program (the terminal, another transfer): a holder, not named.
    if (hasItOpen(QStringLiteral("self"))) {
        *holder = PortHolder();
        return true;
    }
    return false;
}
} // namespace PortLocks

namespace {
// A tty in exclusive mode refuses us: who holds it, or that no one can be found who does.
void exclusiveHolder(const QString& realDevice, PortHolder* holder)
{
    if (PortLocks::flockHolder(realDevice, holder) || PortLocks::openedBy(realDevice, holder))
        return;
    *holder = PortHolder();
    holder->leftExclusive = true;
}
} // namespace

bool PortLock::acquire(const QString& realDevice, PortHolder* holder)
{
    release();
    if (PortLocks::lockFileHolder(realDevice, holder))
        return false;
    const int fd =
        ::open(QFile::encodeName(realDevice).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != EBUSY)
            return true; // missing, no permission: the port's open says so in its words
        exclusiveHolder(realDevice, holder);
        return false; // exclusive mode; the kernel lets only root in
    }
    if (!::isatty(fd)) {
        // Not a terminal at all (/dev/null, a regular file): nothing to share, and a lock on it
        // would only make two programs that both try it see each other as "in use".
        ::close(fd);
        return true;
    }
    int exclusive = 0;
#ifdef TIOCGEXCL
    if (::ioctl(fd, TIOCGEXCL, &exclusive) != 0)
        exclusive = 0; // not a tty: the port's open will say so
#endif
    if (exclusive) {
        ::close(fd);
        exclusiveHolder(realDevice, holder);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        PortLocks::flockHolder(realDevice, holder);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_device = realDevice;
    return true;
}

void PortLock::announce()
{
    // For the programs that look only at lock files. A folder we may not write (an ordinary
    // user and a root-only /var/lock) leaves the flock alone to guard the port.
    if (m_fd < 0 || !m_lockFile.isEmpty())
        return;
    const QString path = lockFilePath(m_device);
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int lock = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const int openError = errno;
        if (lock >= 0) {
            char line[16];
            const int length = std::snprintf(line, sizeof line, "%10d\n", int(::getpid()));
            const bool written = ::write(lock, line, size_t(length)) == length;
            ::close(lock);
            if (written)
                m_lockFile = path;
            else
                ::unlink(name.constData());
            return;
        }
        // Qt's own lock file of the port may have this name already; a stale one goes.
        const qint64 pid = pidInLockFile(path);
        if (openError != EEXIST || pid <= 0 || pid == ::getpid() || isAlive(pid))
            return;
        ::unlink(name.constData());
    }
}

void PortLock::release()
{
    if (!m_lockFile.isEmpty() && pidInLockFile(m_lockFile) == ::getpid())
        QFile::remove(m_lockFile);
    m_lockFile.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_device.clear();
}

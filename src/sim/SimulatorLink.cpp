/*
 * Makes a symbolic link and removes it again: create() stores path and target only once the link
 * exists, so remove(), which the destructor also calls, does nothing after a failed create() and
 * deletes only a link that still has that target.
 */
#include "sim/SimulatorLink.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool SimulatorLink::create(const QString& path, const QString& target, QString* error)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at the link itself, so a dangling link from an earlier run is found and
    // replaced; with stat it would seem absent and symlink would fail.
    if (::lstat(p.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a symbolic link; not replacing it").arg(path);
            return false;
        }
        ::unlink(p.constData());
    }
    if (::symlink(QFile::encodeName(target).constData(), p.constData()) != 0) {
        *error = QStringLiteral("cannot create the link %1: %2")
                     .arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    m_path = path;
    m_target = target;
    return true;
}

void SimulatorLink::remove()
{
    if (m_path.isEmpty())
        return;
    // Only our own link: someone may have replaced it meanwhile.
    const QByteArray p = QFile::encodeName(m_path);
    char buffer[4096];
    const ssize_t n = ::readlink(p.constData(), buffer, sizeof buffer);
    if (n > 0 && QFile::decodeName(QByteArray(buffer, int(n))) == m_target)
        ::unlink(p.constData());
    m_path.clear();
}

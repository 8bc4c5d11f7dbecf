#include "terminal/ReconnectWatch.h"

#include "link/PortLock.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

ReconnectWatch::ReconnectWatch(SerialLink& port, QObject* parent) : QObject(parent), m_port(port)
{
    m_timer.setInterval(PollMs);
    connect(&m_timer, &QTimer::timeout, this, &ReconnectWatch::poll);
}

void ReconnectWatch::remember()
{
    m_override = m_port.deviceOverride();
    m_device = m_port.device();
    m_stableName = StableNameOf(m_device);
}

void ReconnectWatch::start()
{
    if (isWatching())
        return;
    m_away = false;
    m_held = QFileInfo::exists(m_device) && heldByAnother();
    m_timer.start();
}

void ReconnectWatch::stop()
{
    m_timer.stop();
}

void ReconnectWatch::poll()
{
    if (m_port.isOpen()) {
        stop();
        return;
    }
    const bool stableThere = !m_stableName.isEmpty() && QFileInfo::exists(m_stableName);
    const bool pathThere = QFileInfo::exists(m_device);
    if (!stableThere && !pathThere) {
        m_away = true;
        return;
    }
    if (m_held && pathThere) {
        // Held by another program: tried again only once it has let go, so a port that is
        // still held is never opened at all.
        if (heldByAnother())
            return;
        QString error;
        if (m_port.open(&error)) {
            stop();
            emit reopened();
            return;
        }
        m_held = heldByAnother(); // taken again meanwhile; or failing otherwise, then left alone
        return;
    }
    if (!m_away)
        return;
    m_port.setDevice(stableThere ? m_stableName : m_override);
    QString error;
    if (!m_port.open(&error))
        return; // not ready yet (its permissions often come a moment later): the next poll tries again
    stop();
    emit reopened();
}

// What the port's open would refuse as "in use": another program's lock file or flock, or a
// terminal in exclusive mode. The lock file and the flock are seen without opening the
// device; exclusive mode is asked of the device, which its holder has open anyway.
bool ReconnectWatch::heldByAnother() const
{
    const QString real = QFileInfo(m_device).canonicalFilePath();
    if (real.isEmpty())
        return false;
    PortHolder holder;
    if (PortLocks::lockFileHolder(real, &holder) || PortLocks::flockHolder(real, &holder))
        return true;
    const int fd = ::open(QFile::encodeName(real).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    int exclusive = 0;
#ifdef TIOCGEXCL
    if (::ioctl(fd, TIOCGEXCL, &exclusive) != 0)
        exclusive = 0;
#endif
    ::close(fd);
    return exclusive != 0;
}

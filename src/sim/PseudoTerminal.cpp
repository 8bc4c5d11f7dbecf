#include "sim/PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PseudoTerminal::open(QString* error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *error = QStringLiteral("cannot create a pseudo-terminal: %1")
                     .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const char* name = ::ptsname(m_master);
    m_path = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(m_path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Canonical mode until the far end configures the port: that change tells us it is there.
    termios t{};
    ::tcgetattr(m_slave, &t);
    t.c_lflag |= ICANON;
    t.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(m_slave, TCSANOW, &t);
    return true;
}

bool PseudoTerminal::farEndConfigured() const
{
    termios t{};
    return ::tcgetattr(m_slave, &t) == 0 && !(t.c_lflag & ICANON);
}

void PseudoTerminal::releaseDevice()
{
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = -1;
}

bool PseudoTerminal::farEndClosed(int waitMs) const
{
    // The master hangs up once no one has the device open; anything the far end sends
    // meanwhile is not for us.
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR))
        return true;
    char discard[256];
    return (p.revents & POLLIN) && ::read(m_master, discard, sizeof discard) < 0 && errno == EIO;
}

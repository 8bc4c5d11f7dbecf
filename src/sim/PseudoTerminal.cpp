#include "PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

int PseudoTerminal::unreadByFarEnd() const
{
    int waiting = 0;
    if (::ioctl(m_slave, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

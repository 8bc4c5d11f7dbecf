#pragma once
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Whether a tty is in exclusive mode (TIOCEXCL) now, as the kernel tells it: a user is refused
// it with "Device or resource busy"; root may open it and ask.
inline bool InExclusiveMode(const QString& device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == EBUSY;
    int exclusive = 0;
    const bool asked = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    ::close(fd);
    return asked && exclusive != 0;
}

// Another program holding a serial device in exclusive mode (TIOCEXCL), as some terminal
// programs do: a child process that opens the device, sets the mode and keeps the device
// open until the holder goes; then it leaves the mode again, as those programs do on close.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const QString& device)
    {
        const QByteArray path = QFile::encodeName(device);
        int ready[2], stay[2];
        if (::pipe(ready) != 0 || ::pipe(stay) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(stay[1]);
            const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char ok = fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(stay[0], &c, 1); // until the holder's end closes
            ::ioctl(fd, TIOCNXCL);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stay[0]);
        char ok = '0';
        m_ok = m_pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
        m_stay = stay[1];
    }
    ~ExclusiveHolder() { release(); }
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

    bool ok() const { return m_ok; }
    void release()
    {
        if (m_stay >= 0)
            ::close(m_stay);
        m_stay = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_stay = -1;
    bool m_ok = false;
};

#pragma once
#include <QByteArray>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// The far end of a serial line for tests: a pseudo-terminal master, with the slave's path
// for the code under test to open.
class PtyPair {
public:
    PtyPair()
    {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_path = QString::fromLocal8Bit(name);
            termios t{};
            ::tcgetattr(slave, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
            ::close(slave);
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
            // A program the test starts must not hold the far end too: closing it would not
            // hang the line up.
            ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        }
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return m_master >= 0 && !m_path.isEmpty(); }
    int masterFd() const { return m_master; } // for a feeder of its own, such as a thread
    QString slavePath() const { return m_path; }

    // Everything that has arrived since the last call.
    QByteArray read()
    {
        QByteArray all;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, n);
        }
        m_received += all;
        return all;
    }
    const QByteArray& received() const { return m_received; }
    // Waits for bytes without running the event loop: what the code under test wrote itself.
    QByteArray readWithin(int ms)
    {
        pollfd ready{m_master, POLLIN, 0};
        if (::poll(&ready, 1, ms) <= 0)
            return {};
        return read();
    }

    bool write(const QByteArray& bytes)
    {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_path;
    QByteArray m_received;
};

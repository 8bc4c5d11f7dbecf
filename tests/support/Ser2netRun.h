#pragma once
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

// A real serial device server for tests: ser2net on 127.0.0.1, on a port picked free, in front
// of a device (a pseudo-terminal), from a configuration file the test writes. `accepter` is
// "telnet(rfc2217),tcp" for an RFC 2217 server or "tcp" for a raw TCP port.
class Ser2netRun {
public:
    // A TCP port on 127.0.0.1 that nothing listens on just now.
    static quint16 FreePort()
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
    }

    bool start(const QString& device, const QString& accepter,
               const QString& line = QStringLiteral("9600n81"))
    {
        if (!m_dir.isValid())
            return false;
        m_port = FreePort();
        const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("connection: &printer\n"
                                  "  accepter: %1,127.0.0.1,%2\n"
                                  "  connector: serialdev,%3,%4,local\n")
                       .arg(accepter)
                       .arg(m_port)
                       .arg(device, line)
                       .toUtf8());
        file.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // A test that dies (a failed QFATAL, a time-out) takes its server with it.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral("ser2net"),
                        {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), config,
                         QStringLiteral("-P"), m_dir.filePath(QStringLiteral("ser2net.pid"))});
        if (!m_process.waitForStarted(10000))
            return false;
        // Listening once the kernel lists the port so; nothing is done to the port to find out.
        for (int tries = 0; tries < 400; ++tries) {
            if (listening())
                return true;
            if (m_process.state() != QProcess::Running || m_process.waitForFinished(50))
                return false;
        }
        return false;
    }
    ~Ser2netRun() { kill(); }

    quint16 port() const { return m_port; }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    bool listening() const
    {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        // "0100007F:PORT 00000000:0000 0A": 127.0.0.1, the port in hex, state LISTEN.
        const QByteArray entry = QStringLiteral("0100007F:%1 00000000:0000 0A")
                                     .arg(m_port, 4, 16, QLatin1Char('0'))
                                     .toUpper()
                                     .toLatin1();
        return table.readAll().contains(entry);
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

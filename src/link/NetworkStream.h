#pragma once
#include "link/LinkStream.h"
#include "link/NetworkAddress.h"
#include "link/SerialSettings.h"

#include <QTcpSocket>
#include <QTimer>

#include <deque>

// A serial port on a device server as a link stream, over one TCP connection.
//
// rfc2217:// speaks Telnet with the COM-PORT option (RFC 2217): it asks for binary
// transmission, sets baud rate, data size, parity and stop bits as a local port would and no
// flow control, and is ready once the server has confirmed the four line settings. The byte
// 255 is doubled in everything sent and undoubled in everything received. socket:// carries
// the bytes as they are and is ready once connected.
class NetworkStream : public LinkStream {
    Q_OBJECT
public:
    NetworkStream(const NetworkAddress& address, const SerialSettings& settings, QObject* parent = nullptr);

    // Starts connecting; ready() or failed() follows, within `timeoutMs` at most.
    void start(int timeoutMs);
    bool isReady() const { return m_ready; }

    bool isOpen() const override { return m_ready && m_socket.state() == QAbstractSocket::ConnectedState; }
    using LinkStream::write;
    qint64 write(const char* data, qint64 size) override;
    void flush() override { m_socket.flush(); }
    qint64 bytesToWrite() const override;
    qint64 queuedInSystem() const override;
    void drain() override {}
    void dropOutput() override;
    QByteArray readAll() override;
    QString errorString() const override { return m_socket.errorString(); }
    void close();

signals:
    void ready();
    // Connecting or negotiating did not succeed, or the connection ended once open; the text
    // says what happened in words. Nothing more follows.
    void failed(const QString& reason);

private:
    void onConnected();
    void onReadable();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onBytesWritten(qint64 wire);
    void onTimeout();
    void fail(const QString& reason);
    void sendControl(const QByteArray& bytes);
    void sendComPort(quint8 command, const QByteArray& value);
    void telnetCommand(quint8 command, quint8 option);
    void subnegotiation(const QByteArray& body);
    void checkReady();

    NetworkAddress m_address;
    SerialSettings m_settings;
    QTcpSocket m_socket;
    QTimer m_timer;
    bool m_ready = false;
    bool m_finished = false; // failed() was signalled
    bool m_comPortAgreed = false;
    int m_confirmed = 0; // bit per line setting the server confirmed
    QString m_refused;   // a line setting the server answered differently

    // Telnet reading, kept between reads.
    enum class Read { Data, Iac, Option, Sub, SubIac };
    Read m_read = Read::Data;
    quint8 m_command = 0;
    QByteArray m_sub;
    QByteArray m_received;

    // Written bytes are counted in the printer's bytes: each write's wire bytes and how many of
    // them are the printer's, in order.
    struct Chunk {
        qint64 wire;
        qint64 payload;
    };
    std::deque<Chunk> m_chunks;
    qint64 m_payloadQueued = 0; // handed to the socket, not yet written by it
};

/*
 * Carries a printer's line over a TCP connection, either raw or through Telnet with the COM-PORT
 * option. start() connects under one time-out; a raw connection is ready at once, while the other
 * kind offers its options, sends the line settings when the server agrees and becomes ready when
 * all four answers match. From then on outgoing bytes are escaped and incoming ones are stripped
 * of Telnet commands. A queue of chunks turns the socket's count of written bytes back into the
 * printer's bytes. Any failure goes through one function that reports it once and drops the
 * connection.
 */
#include "link/NetworkStream.h"

#include <QtEndian>

#include <algorithm>
#include <sys/ioctl.h>

namespace {
// Telnet (RFC 854, 855) and its COM-PORT option (RFC 2217).
constexpr quint8 Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr quint8 Binary = 0, SuppressGoAhead = 3, ComPort = 44;
constexpr quint8 SetBaudRate = 1, SetDataSize = 2, SetParity = 3, SetStopSize = 4, SetControl = 5;
constexpr quint8 ServerOffset = 100; // a server's answer to command n is n + 100
constexpr quint8 NoFlowControl = 1;
// One bit per awaited answer: baud rate 1, data bits 2, parity 4, stop bits 8. Flow control has no
// bit.
constexpr int AllConfirmed = 0b1111;

// Telnet reads 255 as the start of a command, so a 255 in the data is sent twice: 65 255 66
// becomes 65 255 255 66.
QByteArray doubled(const char* data, qint64 size)
{
    QByteArray out;
    out.reserve(size + size / 64 + 4);
    for (qint64 i = 0; i < size; ++i) {
        out.append(data[i]);
        if (quint8(data[i]) == Iac)
            out.append(char(Iac));
    }
    return out;
}

// Used both to send the setting and to check the server's answer, so the two cannot drift apart.
// The same holds for stopCode().
quint8 parityCode(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::OddParity:
        return 2;
    case QSerialPort::EvenParity:
        return 3;
    case QSerialPort::MarkParity:
        return 4;
    case QSerialPort::SpaceParity:
        return 5;
    default:
        return 1;
    }
}

quint8 stopCode(QSerialPort::StopBits stop)
{
    // These are codes, not lengths: 3 stands for 1.5 stop bits.
    return stop == QSerialPort::TwoStop ? 2 : stop == QSerialPort::OneAndHalfStop ? 3 : 1;
}
} // namespace

NetworkStream::NetworkStream(const NetworkAddress& address, const SerialSettings& settings, QObject* parent)
    : LinkStream(parent), m_address(address), m_settings(settings)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NetworkStream::onTimeout);
    connect(&m_socket, &QTcpSocket::connected, this, &NetworkStream::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkStream::onReadable);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkStream::onSocketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkStream::onDisconnected);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &NetworkStream::onBytesWritten);
}

void NetworkStream::start(int timeoutMs)
{
    // One time-out covers connecting and negotiating together; it is stopped on readiness, on
    // failure and by close().
    m_timer.start(timeoutMs);
    m_socket.connectToHost(m_address.host, m_address.port);
}

void NetworkStream::close()
{
    m_timer.stop();
    m_finished = true;
    // Disconnected before abort(), whose signals would otherwise come back here as a lost
    // connection. Closing on purpose thus emits no failed().
    m_socket.disconnect(this);
    m_socket.abort();
    m_ready = false;
}

void NetworkStream::fail(const QString& reason)
{
    if (m_finished)
        return;
    // Set before abort(), which can emit disconnected() and lead back into this function: the
    // first reason stands. The signal comes last, when the state is already settled for its
    // receivers.
    m_finished = true;
    m_timer.stop();
    m_ready = false;
    m_socket.abort();
    emit failed(reason);
}

void NetworkStream::onTimeout()
{
    const QString where = m_address.text();
    // The socket's state tells the two cases apart. A raw connection stops the timer on
    // connecting, so the second message concerns RFC 2217 only.
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        fail(
            QStringLiteral("no connection to %1 within the time-out: the server does not answer").arg(where));
    else
        fail(QStringLiteral("the server at %1 accepted the connection but did not answer the RFC 2217 "
                            "negotiation within the time-out; it may not speak RFC 2217 (try socket://)")
                 .arg(where));
}

void NetworkStream::onConnected()
{
    // Turns off Nagle's algorithm, so that small writes do not wait for earlier ones to be
    // acknowledged.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_address.kind == NetworkAddress::Kind::Socket) {
        m_ready = true;
        m_timer.stop();
        emit ready();
        return;
    }
    QByteArray offer;
    // Binary and SuppressGoAhead are asked for in both directions, hence WILL and DO. COM-PORT is
    // only offered: the server's DO is what starts the settings.
    for (const quint8 option : {Binary, SuppressGoAhead, ComPort})
        offer.append(char(Iac)).append(char(Will)).append(char(option));
    for (const quint8 option : {Binary, SuppressGoAhead})
        offer.append(char(Iac)).append(char(Do)).append(char(option));
    sendControl(offer);
}

void NetworkStream::onSocketError(QAbstractSocket::SocketError error)
{
    const QString where = m_address.text();
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        fail(QStringLiteral("the connection to %1 was refused: nothing listens on that port").arg(where));
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(QStringLiteral("the host %1 was not found (the name does not resolve)").arg(m_address.host));
        return;
    case QAbstractSocket::RemoteHostClosedError:
        // Leaves the wording to onDisconnected(). The disconnected() signal for the same ending
        // then finds m_finished set and reports nothing.
        onDisconnected();
        return;
    default:
        fail(QStringLiteral("the connection to %1 failed (%2)").arg(where, m_socket.errorString()));
    }
}

void NetworkStream::onDisconnected()
{
    if (m_ready)
        fail(QStringLiteral("the server at %1 closed the connection").arg(m_address.text()));
    else
        fail(QStringLiteral("the server at %1 closed the connection at once; another client may hold the "
                            "port")
                 .arg(m_address.text()));
}

void NetworkStream::sendControl(const QByteArray& bytes)
{
    // The payload of 0 lets these bytes be counted off the socket's total without being reported
    // as the printer's.
    if (m_socket.write(bytes) == bytes.size())
        m_chunks.push_back({bytes.size(), 0});
}

void NetworkStream::sendComPort(quint8 command, const QByteArray& value)
{
    QByteArray bytes;
    bytes.append(char(Iac)).append(char(Sb)).append(char(ComPort)).append(char(command));
    // Only the value can hold a 255, so only it is doubled. Setting 8 data bits sends 255 250 44 2
    // 8 255 240.
    bytes.append(doubled(value.constData(), value.size()));
    bytes.append(char(Iac)).append(char(Se));
    sendControl(bytes);
}

// Takes all the bytes or returns -1, and counts in the caller's bytes: ten bytes with one 255
// among them put 11 on an RFC 2217 connection, queue the chunk {11, 10} and return 10.
qint64 NetworkStream::write(const char* data, qint64 size)
{
    if (!isOpen())
        return -1;
    const QByteArray wire =
        m_address.kind == NetworkAddress::Kind::Rfc2217 ? doubled(data, size) : QByteArray(data, size);
    if (m_socket.write(wire) != wire.size())
        return -1;
    m_chunks.push_back({wire.size(), size});
    m_payloadQueued += size;
    return size;
}

// The socket reports bytes in the order they were written, so they are counted off from the front
// of the queue. For the chunk {11, 10}, 4 written bytes leave 10 * 7 / 11 = 6 and report 4; the
// last 7 report the other 6, so rounding loses nothing.
void NetworkStream::onBytesWritten(qint64 wire)
{
    qint64 payload = 0;
    while (wire > 0 && !m_chunks.empty()) {
        Chunk& chunk = m_chunks.front();
        const qint64 taken = std::min(wire, chunk.wire);
        // A partly written chunk counts in proportion; its rest when it is done.
        const qint64 left = chunk.payload * (chunk.wire - taken) / chunk.wire;
        payload += chunk.payload - left;
        chunk.payload = left;
        chunk.wire -= taken;
        wire -= taken;
        if (chunk.wire == 0)
            m_chunks.pop_front();
    }
    m_payloadQueued -= payload;
    // Written negotiation bytes alone give no signal.
    if (payload > 0)
        emit bytesWritten(payload);
}

qint64 NetworkStream::bytesToWrite() const
{
    // The socket's own count would include doubled bytes and negotiation.
    return m_payloadQueued;
}

qint64 NetworkStream::queuedInSystem() const
{
    int queued = 0;
    // What the socket has not yet had acknowledged has not reached the server.
    if (m_socket.socketDescriptor() < 0 || ::ioctl(int(m_socket.socketDescriptor()), TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void NetworkStream::dropOutput()
{
    // A socket cannot take back what it was given short of closing the connection, and the
    // writers keep only a short stretch (about 50 ms of the line) ahead: that stretch still goes.
}

QByteArray NetworkStream::readAll()
{
    return std::exchange(m_received, {});
}

// Parses byte by byte, with m_read, m_command and m_sub kept between calls, because TCP may cut a
// sequence anywhere. If one call ends on a 255 and the next begins with another, the two still
// give a single data byte.
void NetworkStream::onReadable()
{
    const QByteArray bytes = m_socket.readAll();
    if (m_address.kind == NetworkAddress::Kind::Socket) {
        m_received += bytes;
        if (m_ready && !m_received.isEmpty())
            emit readyRead();
        return;
    }
    // Lets the end of the function see whether the printer's bytes came in, so that Telnet
    // commands alone do not emit readyRead().
    const qsizetype before = m_received.size();
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        switch (m_read) {
        case Read::Data:
            if (b == Iac)
                m_read = Read::Iac;
            else
                m_received.append(c);
            break;
        case Read::Iac:
            if (b == Iac) {
                m_received.append(c);
                m_read = Read::Data;
            } else if (b == Will || b == Wont || b == Do || b == Dont) {
                m_command = b;
                m_read = Read::Option;
            } else if (b == Sb) {
                m_sub.clear();
                m_read = Read::Sub;
            } else {
                m_read = Read::Data; // a command without an option (NOP, GA...): nothing to do
            }
            break;
        case Read::Option:
            telnetCommand(m_command, b);
            m_read = Read::Data;
            break;
        case Read::Sub:
            if (b == Iac)
                m_read = Read::SubIac;
            else
                m_sub.append(c);
            break;
        case Read::SubIac:
            if (b == Se) {
                subnegotiation(m_sub);
                m_read = Read::Data;
            } else {
                m_sub.append(c); // a doubled 255 inside
                m_read = Read::Sub;
            }
            break;
        }
        // The two handlers called above can fail the connection; the remaining bytes are then
        // dropped.
        if (m_finished)
            return;
    }
    // Before the line is set, nothing received is the printer's yet.
    if (!m_ready)
        m_received.clear();
    else if (m_received.size() > before)
        emit readyRead();
}

void NetworkStream::telnetCommand(quint8 command, quint8 option)
{
    const bool wanted = option == Binary || option == SuppressGoAhead || option == ComPort;
    if (command == Do && option == ComPort) {
        // The settings go out once, however often the server repeats its DO.
        if (!m_comPortAgreed) {
            m_comPortAgreed = true;
            QByteArray baud(4, Qt::Uninitialized);
            // The rate travels as four bytes, highest first: 9600 is 0 0 37 128.
            qToBigEndian(quint32(m_settings.baudRate), baud.data());
            sendComPort(SetBaudRate, baud);
            sendComPort(SetDataSize, QByteArray(1, char(m_settings.dataBits)));
            sendComPort(SetParity, QByteArray(1, char(parityCode(m_settings.parity))));
            sendComPort(SetStopSize, QByteArray(1, char(stopCode(m_settings.stopBits))));
            // Not waited for: the printer uses no flow control, and a server may not support it.
            sendComPort(SetControl, QByteArray(1, char(NoFlowControl)));
        }
        return;
    }
    // A refusal ends the attempt now instead of leaving it to the time-out.
    if (command == Dont && option == ComPort) {
        fail(QStringLiteral("the server at %1 does not speak RFC 2217 (it refused the COM-PORT option); "
                            "try socket://")
                 .arg(m_address.text()));
        return;
    }
    // Agree to what we asked for, refuse everything else; answer only what needs an answer.
    if (command == Do && !wanted)
        sendControl(QByteArray() + char(Iac) + char(Wont) + char(option));
    else if (command == Will && !wanted)
        sendControl(QByteArray() + char(Iac) + char(Dont) + char(option));
}

void NetworkStream::subnegotiation(const QByteArray& body)
{
    // The body starts with the option and the answer code, so anything shorter says nothing.
    // Answers after readiness are ignored: they no longer change the state.
    if (body.size() < 2 || quint8(body[0]) != ComPort || m_ready)
        return;
    const quint8 answer = quint8(body[1]);
    const QByteArray value = body.mid(2);
    // The bit means "answered", not "agreed". A differing value is kept in m_refused, and only the
    // first one, for checkReady() to report.
    auto confirm = [&](int bit, bool same, const QString& what) {
        m_confirmed |= bit;
        if (!same && m_refused.isEmpty())
            m_refused = what;
    };
    switch (answer) {
    case SetBaudRate + ServerOffset:
        // A value of the wrong length confirms nothing and leaves its bit clear. The bytes 44 101
        // 0 0 37 128 confirm 9600 baud.
        if (value.size() == 4)
            confirm(1, qFromBigEndian<quint32>(value.constData()) == quint32(m_settings.baudRate),
                    QStringLiteral("%1 baud (it runs %2)")
                        .arg(m_settings.baudRate)
                        .arg(qFromBigEndian<quint32>(value.constData())));
        break;
    case SetDataSize + ServerOffset:
        if (value.size() == 1)
            confirm(2, quint8(value[0]) == quint8(m_settings.dataBits),
                    QStringLiteral("%1 data bits").arg(int(m_settings.dataBits)));
        break;
    case SetParity + ServerOffset:
        if (value.size() == 1)
            confirm(4, quint8(value[0]) == parityCode(m_settings.parity), QStringLiteral("the parity"));
        break;
    case SetStopSize + ServerOffset:
        if (value.size() == 1)
            confirm(8, quint8(value[0]) == stopCode(m_settings.stopBits), QStringLiteral("the stop bits"));
        break;
    // The answer to the flow control command ends here too, since nothing waits for it.
    default:
        return;
    }
    checkReady();
}

void NetworkStream::checkReady()
{
    // The answers may come in any order. With baud rate, data bits and stop bits in, the sum is 11
    // and the parity's 4 is still awaited.
    if (m_confirmed != AllConfirmed)
        return;
    if (!m_refused.isEmpty()) {
        fail(QStringLiteral("the server at %1 cannot run %2").arg(m_address.text(), m_refused));
        return;
    }
    // Set before ready() is emitted, so that its receivers already find the stream ready.
    m_ready = true;
    m_timer.stop();
    emit ready();
}

#include "link/SerialLink.h"

#include "link/DevicePath.h"
#include "link/LineReadBack.h"
#include "link/NetworkStream.h"
#include "link/OpenError.h"
#include "link/PortMap.h"
#include "link/SerialStream.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

SerialLink::SerialLink(qint64 receiveBufferSize, QObject* parent)
    : QObject(parent), m_receiveBufferSize(receiveBufferSize)
{
    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, &SerialLink::readBatch);
}

SerialLink::~SerialLink()
{
    close();
}

bool SerialLink::setPortNumber(int number, QString* error)
{
    if (!isPortNumber(number)) {
        if (error)
            *error = QStringLiteral("Invalid port number %1: there is no serial port %1; port numbers run "
                                    "from 1 to %2.")
                         .arg(number)
                         .arg(LastPortNumber);
        return false;
    }
    m_portNumber = number;
    return true;
}

bool SerialLink::setSettings(const QString& settings, QString* error)
{
    if (!ParseSerialSettings(settings, &m_settings, error))
        return false;
    m_settingsText = settings;
    return true;
}

QString SerialLink::device() const
{
    return m_device.isEmpty() ? DeviceForPort(m_portNumber) : m_device;
}

QString SerialLink::label() const
{
    return m_device.isEmpty() ? PortLabel(m_portNumber, device()) : m_device;
}

bool SerialLink::open(QString* error)
{
    m_openCancelled = false;
    if (isOpen()) {
        if (error)
            *error =
                QStringLiteral("Cannot open %1: the port is already open for another transfer.").arg(label());
        return false;
    }
    if (const QString impossible = LineSettingsImpossible(m_settings); !impossible.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot use the settings %1 on %2: %3. Choose 1 or 2 stop bits.")
                         .arg(m_settingsText, label(), impossible);
        return false;
    }
    if (LooksLikeNetworkAddress(device()))
        return openNetwork(error);
    const DevicePath found = ResolveDevicePath(device());
    if (!found.exists) {
        if (error)
            *error = MissingDeviceText(label(), found.tried, FindSerialPorts(), m_advice);
        return false;
    }
    const QString path = found.path;
    // Locks go by the device itself: a by-id link and the name it points to are one port.
    const QString real = QFileInfo(path).canonicalFilePath();
    PortHolder holder;
    if (!m_lock.acquire(real, &holder)) {
        if (error)
            *error = BusyText(label(), holder);
        return false;
    }
    auto* port = new QSerialPort(this);
    port->setPortName(path);
    port->setReadBufferSize(m_receiveBufferSize);
    const bool ownReader = m_batchMs > 0 && openReader(path);
    bool ok = port->open(ownReader ? QIODevice::WriteOnly : QIODevice::ReadWrite);
    const bool taken = ok && port->setBaudRate(m_settings.baudRate) && port->setParity(m_settings.parity) &&
                       port->setDataBits(m_settings.dataBits) &&
                       port->setStopBits(StopBitsToSet(m_settings)) &&
                       port->setFlowControl(QSerialPort::NoFlowControl);
    // What the device runs, read back: a download paced for settings it does not run is garbage.
    // Where Qt refused one itself, the read-back still names what the device runs instead.
    const QString notTaken =
        port->isOpen() ? LineSettingsNotTaken(int(port->handle()), m_settings) : QString();
    ok = taken && notTaken.isEmpty();
    if (ok && ownReader) {
        // Qt turns the receiver on only for a port it reads itself.
        termios t{};
        ok = ::tcgetattr(m_readFd, &t) == 0;
        if (ok && !(t.c_cflag & CREAD)) {
            t.c_cflag |= CREAD;
            ok = ::tcsetattr(m_readFd, TCSANOW, &t) == 0;
        }
    }
    if (!ok) {
        closeReader();
        if (error)
            *error = port->isOpen()
                         ? QStringLiteral("Cannot use the settings %1 on %2: the device refused them "
                                          "(%3). Not every device takes every parity, number of data "
                                          "bits or stop bits (a pseudo-terminal takes only 8 data bits "
                                          "without parity); choose settings the K4750 and the device "
                                          "both take, such as %4.")
                               .arg(m_settingsText, label(),
                                    !notTaken.isEmpty() ? notTaken
                                    : !taken            ? port->errorString()
                                                        : QStringLiteral("its receiver cannot be turned on"),
                                    DefaultSerialSettings)
                         : OpenErrorText(label(), path, *port, m_advice);
        port->close();
        port->deleteLater();
        m_lock.release();
        return false;
    }
    m_lock.announce();
    m_openedPath = path;
    auto* stream = new SerialStream(port, this);
    connect(stream, &LinkStream::readyRead, this, &SerialLink::received);
    connect(port, &QSerialPort::errorOccurred, this, &SerialLink::onError);
    m_serial = port;
    m_session = stream;
    if (ownReader) {
        m_readable = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
        connect(m_readable, &QSocketNotifier::activated, this, &SerialLink::readBatch);
    }
    return true;
}

bool SerialLink::openNetwork(QString* error)
{
    QString problem;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(device(), &problem);
    if (!address) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2.").arg(label(), problem);
        return false;
    }
    auto* stream = new NetworkStream(*address, m_settings, this);
    QString failure;
    QEventLoop wait;
    connect(stream, &NetworkStream::ready, &wait, &QEventLoop::quit);
    connect(stream, &NetworkStream::failed, &wait, [&](const QString& reason) {
        failure = reason;
        wait.quit();
    });
    m_openCancelled = false;
    m_opening = &wait;
    emit connecting(QStringLiteral("Connecting to %1...").arg(address->text()));
    stream->start(m_connectTimeoutMs);
    wait.exec();
    m_opening = nullptr;
    stream->disconnect(&wait);
    if (!stream->isReady() || m_openCancelled) {
        stream->close();
        stream->deleteLater();
        if (error)
            *error = m_openCancelled ? QStringLiteral("Connecting to %1 was abandoned.").arg(label())
                                     : QStringLiteral("Cannot open %1: %2.").arg(label(), failure);
        return false;
    }
    m_notice = address->kind == NetworkAddress::Kind::Socket
                   ? QStringLiteral("%1 carries the bytes as they are: the line settings are the device "
                                    "server's own, not %2.")
                         .arg(label(), m_settingsText)
                   : QString();
    m_network = true;
    m_openedPath = device();
    connect(stream, &LinkStream::readyRead, this, &SerialLink::received);
    connect(stream, &NetworkStream::failed, this, &SerialLink::lose);
    m_session = stream;
    return true;
}

void SerialLink::cancelOpening()
{
    if (!m_opening)
        return;
    m_openCancelled = true;
    m_opening->quit();
}

bool SerialLink::openReader(const QString& path)
{
    m_readFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return m_readFd >= 0; // else Qt reads, as for any other port
}

void SerialLink::closeReader()
{
    m_batchTimer.stop();
    if (m_readable) {
        // It may be the very notifier whose signal is being handled.
        m_readable->setEnabled(false);
        m_readable->deleteLater();
        m_readable = nullptr;
    }
    if (m_readFd >= 0)
        ::close(m_readFd);
    m_readFd = -1;
}

void SerialLink::readBatch()
{
    if (m_readFd < 0)
        return;
    // The notifier says the device is readable; a timer only that a batch is due.
    const bool woken = sender() == m_readable;
    const qsizetype before = m_read.size();
    QString failure;
    char buffer[4096];
    // A batch is bounded: a device that delivers faster than the program reads would otherwise
    // hold the event loop (and the keys waiting in it) in this loop, and the batch in memory.
    bool full = false;
    for (;;) {
        if (m_read.size() - before >= MaxBatchBytes) {
            full = true;
            break;
        }
        // A serial port reads 0 when nothing is waiting (Qt sets no minimum to wait for).
        const ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
        if (n > 0) {
            m_read.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            failure = QString::fromLocal8Bit(std::strerror(errno));
        break;
    }
    const bool arrived = m_read.size() > before;
    // Readable but nothing to read: the device has hung up, as Qt's own reading takes it.
    if (woken && !arrived && failure.isEmpty())
        failure = QStringLiteral("the device hung up");
    if (failure.isEmpty()) {
        // While bytes keep coming the next read waits for the batch; after a quiet spell the
        // first byte wakes the link again.
        if (m_readable)
            m_readable->setEnabled(!arrived);
        // A full batch leaves bytes waiting: the next is read at the next turn of the event
        // loop, after whatever else is waiting there, so that the device's buffer never overflows.
        if (arrived)
            m_batchTimer.start(full ? 0 : m_batchMs);
    }
    if (arrived)
        emit received();
    if (!failure.isEmpty() && m_readFd >= 0)
        lose(failure);
}

QByteArray SerialLink::readAll()
{
    if (m_readFd >= 0 || !m_read.isEmpty())
        return std::exchange(m_read, {});
    LinkStream* stream = session();
    return stream ? stream->readAll() : QByteArray();
}

void SerialLink::close()
{
    cancelOpening();
    closeReader();
    m_read.clear();
    if (!m_session)
        return;
    LinkStream* stream = m_session;
    m_session.clear();
    stream->disconnect(this);
    if (auto* network = qobject_cast<NetworkStream*>(stream))
        network->close();
    if (m_serial) {
        m_serial->disconnect(this);
        if (m_serial->isOpen()) {
            m_serial->clear(QSerialPort::Output); // what the OS still holds must not reach the line either
            m_serial->close();
        }
    }
    m_serial.clear();
    stream->deleteLater();
    if (std::exchange(m_network, false))
        return; // a network port takes no lock
    m_lock.release();
}

void SerialLink::onError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError)
        return;
    lose(m_serial ? m_serial->errorString() : QString());
}

void SerialLink::lose(const QString& reason)
{
    const bool network = m_network;
    close();
    if (network) {
        emit lost(QStringLiteral("The connection to %1 was lost: %2.").arg(label(), reason));
        return;
    }
    // An adapter that is unplugged takes its device file with it; its last error
    // ("Inappropriate ioctl for device", "Input/output error") says nothing to the user.
    if (!QFileInfo::exists(m_openedPath)) {
        emit lost(
            QStringLiteral("The connection to %1 was lost: the device was removed (unplugged or switched "
                           "off).")
                .arg(label()));
        return;
    }
    emit lost(QStringLiteral("The connection to %1 was lost (%2). The device may have been unplugged or "
                             "switched off.")
                  .arg(label(), reason));
}

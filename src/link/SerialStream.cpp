/*
 * Presents an opened QSerialPort as a LinkStream, passing its signals on and asking the operating
 * system about output Qt has already handed over.
 */
#include "link/SerialStream.h"

#include <sys/ioctl.h>
#include <termios.h>

SerialStream::SerialStream(QSerialPort* port, QObject* parent) : LinkStream(parent), m_port(port)
{
    // The stream now owns the port and deletes it with itself.
    port->setParent(this);
    connect(port, &QSerialPort::bytesWritten, this, &LinkStream::bytesWritten);
    connect(port, &QSerialPort::readyRead, this, &LinkStream::readyRead);
}

qint64 SerialStream::queuedInSystem() const
{
    int queued = 0;
    if (!m_port->isOpen() || ::ioctl(int(m_port->handle()), TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void SerialStream::drain()
{
    // Blocks until the system has sent its queued output.
    if (m_port->isOpen())
        ::tcdrain(int(m_port->handle()));
}

void SerialStream::dropOutput()
{
    if (m_port->isOpen())
        m_port->clear(QSerialPort::Output);
}

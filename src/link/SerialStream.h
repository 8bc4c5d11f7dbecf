#pragma once
#include "link/LinkStream.h"

#include <QSerialPort>

// A local serial port as a link stream. It takes an open port and owns it from then on.
class SerialStream : public LinkStream {
    Q_OBJECT
public:
    explicit SerialStream(QSerialPort* port, QObject* parent = nullptr);

    QSerialPort* port() const { return m_port; }

    bool isOpen() const override { return m_port->isOpen(); }
    using LinkStream::write;
    qint64 write(const char* data, qint64 size) override { return m_port->write(data, size); }
    void flush() override { m_port->flush(); }
    qint64 bytesToWrite() const override { return m_port->bytesToWrite(); }
    qint64 queuedInSystem() const override;
    void drain() override;
    void dropOutput() override;
    QByteArray readAll() override { return m_port->readAll(); }
    QString errorString() const override { return m_port->errorString(); }

private:
    QSerialPort* m_port;
};

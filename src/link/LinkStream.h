#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

// The line to a printer as the transfers and the terminal use it, whatever carries it: a local
// serial port or a serial port on a device server across the network. Everything counts the
// printer's own bytes; what a carrier adds or escapes on its way stays inside it.
class LinkStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOpen() const = 0;
    // Queues bytes for the line; returns how many were taken, -1 on a failure (then reported
    // by the link as lost).
    virtual qint64 write(const char* data, qint64 size) = 0;
    qint64 write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Hands what is queued in the program to the OS now.
    virtual void flush() = 0;
    // Still in the program, not yet taken by the OS.
    virtual qint64 bytesToWrite() const = 0;
    // Taken by the OS and not yet gone: a serial port's output queue, a socket's unsent bytes.
    virtual qint64 queuedInSystem() const = 0;
    // Waits for the last few characters the hardware holds (a local UART's FIFO); the network
    // has nothing of the kind.
    virtual void drain() = 0;
    // Drops everything still queued, in the program and the OS, so none of it reaches the line.
    virtual void dropOutput() = 0;
    virtual QByteArray readAll() = 0;
    virtual QString errorString() const = 0;

signals:
    void bytesWritten(qint64 bytes); // taken by the OS, in the printer's bytes
    void readyRead();
};

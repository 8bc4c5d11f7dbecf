#include "terminal/FileSender.h"

#include "link/PacedWriter.h"

#include <QFileInfo>
#include <QSerialPort>

FileSender::FileSender(QObject* parent) : QObject(parent) {}

FileSender::~FileSender() = default;

bool FileSender::start(const QString& path, QSerialPort* port, double charactersPerSecond, QString* error)
{
    stop();
    // A FIFO or a device has no size to send and no end to wait for.
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        *error = QStringLiteral("Cannot send %1: it is not a regular file.").arg(path);
        return false;
    }
    m_file.setFileName(path);
    // Unbuffered: the file is read as the line takes it, so a file cut short meanwhile is
    // noticed at once instead of after a buffer's worth of stale bytes.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("Cannot read %1: %2.").arg(path, m_file.errorString());
        return false;
    }
    m_total = m_file.size();
    m_port = port;
    m_writer = new PacedWriter(port, charactersPerSecond, this);
    connect(m_writer, &PacedWriter::advanced, this,
            [this](qint64 sent) { emit progress(int(sent * 100 / std::max<qint64>(1, m_total))); });
    connect(m_writer, &PacedWriter::finished, this, [this] {
        emit progress(100);
        end(QStringLiteral("Sent %1 (%2 bytes)").arg(m_file.fileName()).arg(m_total));
    });
    connect(m_writer, &PacedWriter::failed, this, &FileSender::stop);
    emit started(m_total);
    m_writer->start(&m_file, m_total);
    return true;
}

void FileSender::stop(const QString& why)
{
    if (!m_writer)
        return;
    // Counted before the queue is dropped: what the far end has got.
    const qint64 delivered = m_writer->deliveredBytes();
    m_writer->stop();
    if (m_port && m_port->isOpen())
        m_port->clear(QSerialPort::Output); // what is still queued must not reach the line
    QString note = QStringLiteral("Sending stopped after %1 of %2 bytes").arg(delivered).arg(m_total);
    if (!why.isEmpty())
        note += QStringLiteral(": ") + why;
    end(note);
}

void FileSender::end(const QString& note)
{
    m_writer->deleteLater();
    m_writer = nullptr;
    m_file.close();
    m_port.clear();
    emit finished(note);
}

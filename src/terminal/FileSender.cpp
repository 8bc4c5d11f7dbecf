#include "terminal/FileSender.h"

#include "link/PacedWriter.h"

#include "link/LinkStream.h"
#include <QFileInfo>

namespace {
// Reads the file for the paced writer and keeps what it read, for the log, until it has gone
// out on the line: at most the short stretch the writer keeps ahead of the line.
class RecordingReader : public QIODevice {
public:
    RecordingReader(QIODevice* file, QByteArray* record) : m_file(file), m_record(record) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = m_file->read(data, maxSize);
        if (got > 0)
            m_record->append(data, got);
        else if (got < 0)
            setErrorString(m_file->errorString());
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* m_file;
    QByteArray* m_record;
};
} // namespace

FileSender::FileSender(QObject* parent) : QObject(parent) {}

FileSender::~FileSender() = default;

bool FileSender::start(const QString& path, LinkStream* port, double charactersPerSecond, QString* error)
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
    m_unsaid.clear();
    m_said = 0;
    m_reader = std::make_unique<RecordingReader>(&m_file, &m_unsaid);
    m_reader->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_port = port;
    m_writer = new PacedWriter(port, charactersPerSecond, this);
    connect(m_writer, &PacedWriter::advanced, this, [this](qint64 sent) {
        catchUp();
        emit progress(int(sent * 100 / std::max<qint64>(1, m_total)));
    });
    connect(m_writer, &PacedWriter::finished, this, [this] {
        say(m_total);
        emit progress(100);
        end(QStringLiteral("Sent %1 (%2 bytes)").arg(m_file.fileName()).arg(m_total));
    });
    connect(m_writer, &PacedWriter::failed, this, &FileSender::stop);
    emit started(m_total);
    m_writer->start(m_reader.get(), m_total);
    return true;
}

void FileSender::stop(const QString& why)
{
    if (!m_writer)
        return;
    // Counted before the queue is dropped: what the far end has got.
    const qint64 delivered = m_writer->deliveredBytes();
    say(delivered);
    m_writer->stop();
    if (m_port && m_port->isOpen())
        m_port->dropOutput(); // what is still queued must not reach the line
    QString note = QStringLiteral("Sending stopped after %1 of %2 bytes").arg(delivered).arg(m_total);
    if (!why.isEmpty())
        note += QStringLiteral(": ") + why;
    end(note);
}

void FileSender::catchUp()
{
    if (m_writer)
        say(m_writer->deliveredBytes());
}

void FileSender::say(qint64 upTo)
{
    const qint64 count = std::min<qint64>(upTo - m_said, m_unsaid.size());
    if (count <= 0)
        return;
    const QByteArray bytes = m_unsaid.left(count);
    m_unsaid.remove(0, count);
    m_said += count;
    emit sent(bytes);
}

void FileSender::end(const QString& note)
{
    m_writer->deleteLater();
    m_writer = nullptr;
    if (m_reader)
        m_reader->close();
    m_unsaid.clear();
    m_file.close();
    m_port.clear();
    emit finished(note);
}

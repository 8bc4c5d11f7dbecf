#include "link/PacedWriter.h"

#include <algorithm>

namespace {
constexpr int TickMs = 10;
constexpr double AheadSeconds = 0.05; // how far ahead of the line the queue is kept
constexpr qint64 MinimumWindow = 64;
} // namespace

PacedWriter::PacedWriter(LinkStream* port, double charactersPerSecond, QObject* parent)
    : QObject(parent), m_port(port), m_charactersPerSecond(charactersPerSecond),
      m_window(std::max<qint64>(MinimumWindow, qint64(charactersPerSecond * AheadSeconds)))
{
    m_timer.setInterval(TickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PacedWriter::tick);
    if (port)
        connect(port, &LinkStream::bytesWritten, this, &PacedWriter::onBytesWritten);
}

void PacedWriter::start(const QByteArray& bytes)
{
    // QBuffer ignores setData while it is open.
    m_bytes.close();
    m_bytes.setData(bytes);
    m_bytes.open(QIODevice::ReadOnly);
    start(&m_bytes, bytes.size());
}

void PacedWriter::start(QIODevice* source, qint64 total)
{
    m_source = source;
    m_total = std::max<qint64>(0, total);
    m_clock.start();
    m_timer.start();
    // This first tick runs inside start, so a total of 0 emits finished before start returns;
    // connect the signals beforehand.
    tick();
}

void PacedWriter::stop()
{
    m_timer.stop();
    if (m_port)
        m_port->disconnect(this);
    m_port.clear();
    m_source = nullptr;
}

void PacedWriter::onBytesWritten(qint64 bytes)
{
    // The port also writes what others give it (a key typed in the terminal meanwhile): only
    // what this writer handed over is counted, or the count would pass the total and never end.
    bytes = std::min(bytes, m_handed - m_written);
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    m_written += bytes;
    m_lineFreeAtMs = std::max(m_lineFreeAtMs, now) + 1000.0 * double(bytes) / m_charactersPerSecond;
}

qint64 PacedWriter::osQueue() const
{
    return m_port->queuedInSystem();
}

qint64 PacedWriter::deliveredBytes() const
{
    // A port that closed under the writer (a lost line) can no longer be asked: what the OS held
    // when it was last asked did not get out, everything else it took did.
    const qint64 queued = m_port && m_port->isOpen() ? osQueue() : m_lastOsQueue;
    return std::max(m_sent, m_written - std::min(queued, m_written));
}

qint64 PacedWriter::modelledQueue() const
{
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    return std::max<qint64>(0, qint64((m_lineFreeAtMs - now) * m_charactersPerSecond / 1000.0 + 0.999));
}

void PacedWriter::tick()
{
    if (!m_port || !m_port->isOpen()) {
        stop();
        emit failed(QStringLiteral("the port is closed"));
        return;
    }
    m_lastOsQueue = osQueue();
    const qint64 queued = std::max(m_lastOsQueue, modelledQueue());
    const qint64 sent = std::max(m_sent, m_written - std::min(queued, m_written));
    if (sent > m_sent) {
        m_sent = sent;
        emit advanced(m_sent);
        if (!isRunning())
            return; // a receiver stopped us
    }
    handOver();
    if (!isRunning())
        return;
    if (m_sent == m_total && m_port->bytesToWrite() == 0) {
        m_port->drain(); // only the UART's own FIFO is left: a few characters
        stop();
        emit finished();
    }
}

void PacedWriter::handOver()
{
    const qint64 ahead = m_handed - m_sent;
    if (ahead >= m_window || m_handed >= m_total)
        return;
    const qint64 chunk = std::min(m_window - ahead, m_total - m_handed);
    if (m_unwritten.size() < chunk) {
        QByteArray more(chunk - m_unwritten.size(), Qt::Uninitialized);
        const qint64 got = m_source->read(more.data(), more.size());
        if (got < 0 || (got == 0 && m_unwritten.isEmpty())) {
            // The reason is composed before stop, which clears m_source.
            const QString why =
                got < 0 ? m_source->errorString()
                        : QStringLiteral("it ended after %1 of %2 bytes").arg(m_handed).arg(m_total);
            stop();
            emit failed(why);
            return;
        }
        more.truncate(got);
        m_unwritten += more;
    }
    const qint64 taken = m_port->write(m_unwritten.constData(), std::min<qint64>(chunk, m_unwritten.size()));
    if (taken > 0) { // a failed write is reported by the port's error signal
        m_unwritten.remove(0, taken);
        m_handed += taken;
    }
}

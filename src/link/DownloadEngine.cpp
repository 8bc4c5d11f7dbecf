#include "DownloadEngine.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <termios.h>

namespace {
constexpr int TickMs = 10;
constexpr double AheadSeconds = 0.05; // how far ahead of the line the queue is kept
constexpr qint64 MinimumWindow = 64;
constexpr double ProgressScale = BlockWire::ImageLength;
} // namespace

QByteArray DownloadEngine::streamFor(const QString& image)
{
    QByteArray stream = image.toLatin1();
    stream += BlockWire::trailer();
    return stream;
}

int DownloadEngine::percentFor(qint64 sent)
{
    return std::min(100, int((100.0 / ProgressScale) * double(sent)));
}

DownloadEngine::DownloadEngine(QSerialPort* port, const QString& image, double charactersPerSecond,
                               QObject* parent)
    : QObject(parent), m_port(port), m_stream(streamFor(image)), m_imageLength(image.size()),
      m_charactersPerSecond(charactersPerSecond),
      m_window(std::max<qint64>(MinimumWindow, qint64(charactersPerSecond * AheadSeconds)))
{
    m_timer.setInterval(TickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DownloadEngine::tick);
    connect(port, &QSerialPort::bytesWritten, this, &DownloadEngine::onBytesWritten);
}

void DownloadEngine::start()
{
    m_clock.start();
    m_timer.start();
    tick();
}

void DownloadEngine::stop()
{
    m_timer.stop();
    if (m_port)
        m_port->disconnect(this);
    m_port.clear();
}

void DownloadEngine::onBytesWritten(qint64 bytes)
{
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    m_written += bytes;
    m_lineFreeAtMs = std::max(m_lineFreeAtMs, now) + 1000.0 * double(bytes) / m_charactersPerSecond;
}

qint64 DownloadEngine::osQueue() const
{
    int queued = 0;
    if (::ioctl(int(m_port->handle()), TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

qint64 DownloadEngine::deliveredCharacters() const
{
    if (!m_port || !m_port->isOpen())
        return m_sent;
    return std::max(m_sent, m_written - std::min(osQueue(), m_written));
}

qint64 DownloadEngine::modelledQueue() const
{
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    return std::max<qint64>(0, qint64((m_lineFreeAtMs - now) * m_charactersPerSecond / 1000.0 + 0.999));
}

void DownloadEngine::reportProgress()
{
    const int q = percentFor(std::min(m_sent, m_imageLength));
    while (m_shown < q && isRunning())
        emit progress(++m_shown);
}

void DownloadEngine::tick()
{
    if (!m_port || !m_port->isOpen()) {
        stop();
        return;
    }
    const qint64 queued = std::max(osQueue(), modelledQueue());
    m_sent = std::max(m_sent, m_written - std::min(queued, m_written));
    reportProgress();
    if (!isRunning())
        return; // a progress receiver stopped us
    const qint64 ahead = m_handed - m_sent;
    if (ahead < m_window && m_handed < m_stream.size()) {
        const qint64 chunk = std::min(m_window - ahead, m_stream.size() - m_handed);
        const qint64 taken = m_port->write(m_stream.constData() + m_handed, chunk);
        if (taken > 0) // a failed write is reported by the port's error signal
            m_handed += taken;
    }
    if (m_sent == m_stream.size()) {
        ::tcdrain(int(m_port->handle())); // only the UART's own FIFO is left: a few characters
        stop();
        emit finished();
    }
}

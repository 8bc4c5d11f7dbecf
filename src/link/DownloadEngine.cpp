/*
 * Builds the bytes for an image, hands them to a PacedWriter and turns the writer's byte counts
 * into percentages.
 */
#include "link/DownloadEngine.h"

#include <algorithm>

namespace {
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
    // The cast drops the fraction: 4000 characters on the 8007 scale make 49.95, shown as 49.
    return std::min(100, int((100.0 / ProgressScale) * double(sent)));
}

DownloadEngine::DownloadEngine(LinkStream* port, const QString& image, double charactersPerSecond,
                               QObject* parent)
    : QObject(parent), m_stream(streamFor(image)), m_imageLength(image.size()),
      m_writer(port, charactersPerSecond)
{
    connect(&m_writer, &PacedWriter::advanced, this, &DownloadEngine::reportProgress);
    connect(&m_writer, &PacedWriter::finished, this, &DownloadEngine::finished);
}

void DownloadEngine::start()
{
    m_writer.start(m_stream);
}

void DownloadEngine::stop()
{
    m_writer.stop();
}

void DownloadEngine::reportProgress(qint64 sent)
{
    const int q = percentFor(std::min(sent, m_imageLength));
    // A jump from 3 to 6 emits 4, 5 and 6; isRunning is asked each time because a slot may call
    // stop.
    while (m_shown < q && isRunning())
        emit progress(++m_shown);
}

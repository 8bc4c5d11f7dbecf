#pragma once
#include "block/BlockWire.h"
#include "link/PacedWriter.h"

#include <QByteArray>
#include <QObject>

// Sends one ticket block: the image as it was at the start, then "FF" 181 times, through the
// paced writer, so that progress and the end follow what has really gone out on the line and
// the port is closed only after the last byte.
class DownloadEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int TrailerRepeats = BlockWire::TrailerRepeats;
    // The bytes on the line for an image.
    static QByteArray streamFor(const QString& image);
    // The progress percentage once `sent` characters of the image have gone (fixed 8007 scale).
    static int percentFor(qint64 sent);

    DownloadEngine(LinkStream* port, const QString& image, double charactersPerSecond,
                   QObject* parent = nullptr);

    void start();
    // Writes nothing more, ever; signals nothing more.
    void stop();
    bool isRunning() const { return m_writer.isRunning(); }
    qint64 sentCharacters() const { return m_writer.sentBytes(); }
    // What the far end gets if the port closes now: everything the OS took, less what it
    // still holds (closing drops that).
    qint64 deliveredCharacters() const { return m_writer.deliveredBytes(); }
    qint64 totalCharacters() const { return m_stream.size(); }

signals:
    void progress(int percent); // 1 to 100, each value once, as the image goes out
    void finished();            // every byte has left the program and the OS

private:
    void reportProgress(qint64 sent);

    QByteArray m_stream;
    qint64 m_imageLength;
    int m_shown = 0;
    PacedWriter m_writer;
};

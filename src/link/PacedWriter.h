#pragma once
#include "link/LinkStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

// Writes bytes to a link stream at the line's own pace: the download's block and the
// terminal's file both go out through it.
//
// The stream queues without limit and the OS holds more, so "written" says little about the
// line. The writer keeps only a short stretch (about 50 ms of the line) ahead of it and counts
// a byte as sent once it has left the OS queue and the line, at its rate, can have
// carried it (a pseudo-terminal has no queue to ask). Progress and the end follow that count,
// so a caller closes the port only after the last byte has gone out, and stopping leaves at
// most that short stretch queued. Everything runs on a timer and the stream's signals;
// nothing waits on the UI thread.
class PacedWriter : public QObject {
    Q_OBJECT
public:
    PacedWriter(LinkStream* port, double charactersPerSecond, QObject* parent = nullptr);

    void start(const QByteArray& bytes);
    // Reads `total` bytes from `source` as the line takes them, so a file of any size costs
    // only the stretch ahead of the line. The source stays the caller's and must outlive the run.
    void start(QIODevice* source, qint64 total);
    // Writes nothing more, ever; signals nothing more.
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    qint64 totalBytes() const { return m_total; }
    // Gone out on the line, as far as the writer can tell.
    qint64 sentBytes() const { return m_sent; }
    // What the far end gets if the port closes now: everything the OS took, less what it
    // still holds (closing drops that).
    qint64 deliveredBytes() const;

signals:
    void advanced(qint64 sent); // more has gone out on the line
    void finished();            // every byte has left the program and the OS
    // The source could not be read, or the port closed under the writer; nothing more is written.
    void failed(const QString& reason);

private:
    void onBytesWritten(qint64 bytes);
    void tick();
    void handOver();
    qint64 osQueue() const;
    qint64 modelledQueue() const;

    QPointer<LinkStream> m_port;
    double m_charactersPerSecond;
    qint64 m_window;
    QBuffer m_bytes; // the source of start(QByteArray)
    QIODevice* m_source = nullptr;
    QByteArray m_unwritten; // read from the source, not yet taken by the port
    qint64 m_total = 0;
    qint64 m_handed = 0;      // given to the stream
    qint64 m_written = 0;     // taken by the OS
    qint64 m_sent = 0;        // gone out on the line
    qint64 m_lastOsQueue = 0; // what the OS held at the last look
    double m_lineFreeAtMs = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

#pragma once
#include "BlockWire.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

// Sends one ticket block: the image as it was at the start, then "FF" 181 times.
//
// QSerialPort queues without limit and the OS holds more, so "written" says little about the
// line. The engine keeps only a short stretch ahead of the line and counts a character as
// sent once it has left the OS queue (TIOCOUTQ) and the line, at its rate, can have carried
// it (a pseudo-terminal has no queue to ask). Progress and the end follow that count, so the
// port is closed only after the last byte has gone out. Everything runs on timers and
// QSerialPort's signals; nothing waits on the UI thread.
class DownloadEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int TrailerRepeats = BlockWire::TrailerRepeats;
    // The bytes on the line for an image.
    static QByteArray streamFor(const QString& image);
    // The progress percentage once `sent` characters of the image have gone (fixed 8007 scale).
    static int percentFor(qint64 sent);

    DownloadEngine(QSerialPort* port, const QString& image, double charactersPerSecond,
                   QObject* parent = nullptr);

    void start();
    // Writes nothing more, ever; signals nothing more.
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    qint64 sentCharacters() const { return m_sent; }
    // What the far end gets if the port closes now: everything the OS took, less what it
    // still holds (closing drops that).
    qint64 deliveredCharacters() const;
    qint64 totalCharacters() const { return m_stream.size(); }

signals:
    void progress(int percent); // 1 to 100, each value once, as the image goes out
    void finished();            // every byte has left the program and the OS

private:
    void onBytesWritten(qint64 bytes);
    void tick();
    qint64 osQueue() const;
    qint64 modelledQueue() const;
    void reportProgress();

    QPointer<QSerialPort> m_port;
    QByteArray m_stream;
    qint64 m_imageLength;
    double m_charactersPerSecond;
    qint64 m_window;
    qint64 m_handed = 0;  // given to QSerialPort
    qint64 m_written = 0; // taken by the OS
    qint64 m_sent = 0;    // gone out on the line
    double m_lineFreeAtMs = 0;
    int m_shown = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

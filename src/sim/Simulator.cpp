/*
 * Plays the printer's end of a pseudo-terminal line. Capture collects a download, waits until the
 * line rate would have delivered it, checks it and writes the image; transmission reads a block
 * file, waits for the far end to set up the port and sends the stream at the line rate. Both
 * report through Say() and return 0 or 1. The signal handler just sets a flag that the loops poll,
 * so InstallStopHandlers() must run before them for a signal to end them in order.
 */
#include "sim/Simulator.h"

#include "block/BlockFile.h"
#include "sim/DownloadCheck.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {
// Nothing here sets the flag back, so one signal also ends the loops that come later.
volatile std::sig_atomic_t stopSignal = 0;
void onStopSignal(int)
{
    stopSignal = 1;
}

constexpr qint64 IdleTimeoutMs = 3000; // a download that stops this long is over
constexpr qint64 ExtraGraceMs = 300;   // after a full download, room to notice extra characters
constexpr qint64 FarEndStalledMs = 10000;

// The target counts from the clock's start, not from now: with 3000 ms elapsed, a target of 8700
// sleeps 5700, and one already past returns at once.
void sleepUntil(const QElapsedTimer& clock, double ms)
{
    const qint64 left = qint64(ms) - clock.elapsed();
    if (left > 0)
        QThread::msleep(quint64(left));
}

// The image is returned even when it is unusable, so the caller must pass an empty error string
// and test it afterwards.
QString readBlockImage(const QString& path, QString* error)
{
    const BlockFileRead read = ReadBlockFile(path);
    if (!read.ok())
        *error = read.error;
    else if (!read.image.startsWith(QLatin1Char(':')) || read.image.size() < BlockWire::ImageLength)
        *error = QStringLiteral("%1 holds no block image (\":\" and 8006 hexadecimal digits)").arg(path);
    return read.image;
}

// Reads until a whole download is in, or the sender has stopped.
QByteArray receiveDownload(int master, QElapsedTimer& clock)
{
    // The clock starts at the first bytes, so the wait for a sender has no limit, and the caller
    // can measure the line time from the same clock.
    QByteArray received;
    qint64 lastByteMs = 0;
    bool started = false;
    char buffer[4096];
    while (!StopRequested()) {
        // The short wait lets the loop look at the stop flag and the quiet time while nothing
        // arrives.
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                if (!started) {
                    clock.start();
                    started = true;
                    Say(QStringLiteral("receiving a download ..."));
                }
                received.append(buffer, n);
                lastByteMs = clock.elapsed();
            }
        }
        if (!started)
            continue;
        const qint64 quiet = clock.elapsed() - lastByteMs;
        // A full download ends after more than 300 ms of quiet, a shorter one only after more than
        // 3000 ms. Extra characters within the grace time are kept, so that the trailer check
        // finds them.
        if ((received.size() >= CapturedStreamLength && quiet > ExtraGraceMs) || quiet > IdleTimeoutMs)
            break;
    }
    return received;
}
} // namespace

bool StopRequested()
{
    return stopSignal != 0;
}

void InstallStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void Say(const QString& message)
{
    std::fprintf(stdout, "k4750-sim: %s\n", message.toLocal8Bit().constData());
    // Flushed at each message, so that a program reading the output through a pipe sees it at
    // once.
    std::fflush(stdout);
}

int RunCapture(const PseudoTerminal& line, const SerialSettings& settings, const QString& blockFile)
{
    Say(QStringLiteral("ticket buffer capture (parameter 78): waiting for a download on %1")
            .arg(line.devicePath()));
    QElapsedTimer clock;
    const QByteArray received = receiveDownload(line.master(), clock);
    // A stop after some characters have come goes on instead, and the part received is checked and
    // reported.
    if (StopRequested() && received.isEmpty()) {
        Say(QStringLiteral("stopped before anything arrived"));
        return 1;
    }
    // The printer takes in the characters at the line rate, however fast they came.
    sleepUntil(clock, 1000.0 * double(received.size()) / settings.charactersPerSecond());
    const DownloadCheck check = CheckDownload(received);
    for (const QString& finding : check.findings)
        Say(finding);
    // An image of the right form is written even if its check word or trailer is wrong; the return
    // value still reports the failure.
    if (!check.image.isEmpty()) {
        QString error;
        if (!WriteBlockFile(blockFile, check.image, &error)) {
            Say(QStringLiteral("error: ") + error);
            return 1;
        }
        Say(QStringLiteral("block image written to %1").arg(blockFile));
    }
    Say(check.ok ? QStringLiteral("capture complete")
                 : QStringLiteral("capture FAILED: the download is malformed"));
    return check.ok ? 0 : 1;
}

int RunTransmit(PseudoTerminal& line, const SerialSettings& settings, const QString& blockFile)
{
    QString error;
    const QString image = readBlockImage(blockFile, &error);
    if (!error.isEmpty()) {
        Say(QStringLiteral("error: ") + error);
        return 1;
    }
    Say(QStringLiteral("ticket buffer transmission (parameter 77): waiting for %1 to be opened")
            .arg(line.devicePath()));
    while (!line.farEndConfigured()) {
        if (StopRequested())
            return 1;
        QThread::msleep(20);
    }
    const QByteArray stream = TransmissionStream(image);
    Say(QStringLiteral("the port is open; sending %1 characters").arg(stream.size()));
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    qint64 lastProgressMs = 0;
    while (sent < stream.size() && !StopRequested()) {
        // The characters due by now, plus one so that the first goes out at once: at 960 a second,
        // 100 ms gives 96 + 1 = 97. The total caps it.
        const qint64 due = std::min<qint64>(
            stream.size(), qint64(clock.elapsed() * settings.charactersPerSecond() / 1000.0) + 1);
        if (due > sent) {
            // The master does not block, so a write may take only part of what is due or fail;
            // sent grows by what was taken, and the rest is tried in the next round.
            const ssize_t n = ::write(line.master(), stream.constData() + sent, size_t(due - sent));
            if (n > 0) {
                sent += n;
                lastProgressMs = clock.elapsed();
            }
        }
        if (clock.elapsed() - lastProgressMs > FarEndStalledMs) {
            Say(QStringLiteral("error: the far end stopped reading after %1 characters").arg(sent));
            return 1;
        }
        QThread::msleep(5);
    }
    Say(QStringLiteral("sent %1 characters in %2 s")
            .arg(sent)
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2));
    // The line stays until the far end is done with it and closes the port: gone any sooner, it
    // would take characters still on their way (or not yet read, on a busy machine) with it.
    // A far end that keeps the port open is left after the same time as one that stops reading.
    line.releaseDevice();
    const qint64 sentAtMs = clock.elapsed();
    bool closed = false;
    // Hang-up can only be seen now that our own hold on the device is gone.
    while (!closed && !StopRequested() && clock.elapsed() - sentAtMs < FarEndStalledMs)
        closed = line.farEndClosed(50);
    if (!closed && !StopRequested())
        Say(QStringLiteral("the far end still has the port open; leaving the line"));
    // A stop during the wait for the close still counts as success if the whole stream was sent.
    return sent == stream.size() ? 0 : 1;
}

#pragma once
#include "link/SerialLink.h"
#include "link/TransferQuestions.h"
#include "link/UploadCollector.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class DownloadEngine;

// How a download or an upload ended, with what the front ends report.
struct TransferOutcome {
    enum class Kind { Download, Upload };
    enum class Result {
        Done,       // the whole block went out, or a whole sound block arrived
        Damaged,    // a whole block arrived but fails its check (damage says why)
        Cancelled,  // the user said no before the line was touched
        CannotOpen, // the port could not be opened; message says why
        Aborted,    // Abort, Esc, or the program ending it
        Lost,       // the line went away; message says how
        TimedOut,   // the upload was not complete within the time-out
        CutOff,     // the line was taken for the terminal
    };
    Kind kind = Kind::Download;
    Result result = Result::Cancelled;
    QString message;
    QString damage;          // for Damaged: what is wrong with the block
    QString image;           // an upload's text from its colon on (partial unless whole)
    bool blockBegan = false; // an upload's colon arrived
    qint64 characters = 0;   // reached the far end (download) or arrived (upload)
    qint64 total = 0;        // the characters of the whole transfer
    qint64 elapsedMs = 0;    // since the port was opened
    int timeoutSeconds = 0;  // for TimedOut
    bool ok() const { return result == Result::Done; }
};

// One transfer over one serial port, for the window and the command line alike: it opens the
// port, runs a download or an upload, publishes its state, progress and status message, asks
// what it must through TransferQuestions and tells how it ended with finished(). The port
// is closed whenever the session is idle. Several sessions may run side by side, one a port.
class TransferSession : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Downloading, UploadWaiting, UploadReceiving };
    Q_ENUM(State)
    using Result = TransferOutcome::Result;

    // The main port's receive buffer (8092, not 8192).
    static constexpr qint64 ReceiveBufferSize = 8092;

    explicit TransferSession(TransferQuestions& questions, QObject* parent = nullptr);
    ~TransferSession() override;

    // The port's number, settings and device; its open state belongs to the session.
    SerialLink& port() { return m_port; }
    const SerialLink& port() const { return m_port; }
    // An upload not complete this many seconds after the port opened ends as TimedOut;
    // 0 waits without limit.
    void setTimeout(int seconds) { m_timeoutSeconds = seconds; }

    // Sends the image as it is now, then the trailer. False when nothing started (the user
    // cancelled, the port could not be opened); finished() has said which.
    bool download(const QString& image);
    // Opens the port and collects the block that the printer sends. False as for download.
    bool upload();
    // Ends whatever runs as Abort does, and closes the port.
    void abort();
    // Another window takes the line: a transfer under way ends as CutOff; an upload still
    // waiting for its colon has lost nothing and stays waiting, without the port.
    void yieldLine();

    State state() const { return m_state; }
    bool isBusy() const { return m_state != State::Idle; }
    bool isUploading() const { return m_state == State::UploadWaiting || m_state == State::UploadReceiving; }
    // The status text: the upload prompt or the progress of the transfer; empty when idle.
    QString message() const { return m_message; }
    int progress() const { return m_progress; }
    // Characters that have reached the far end (download) or arrived (upload) so far.
    qint64 characters() const;
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

    // What is wrong with a block that arrived whole, as a sentence part; empty when nothing.
    static QString damageOf(const QString& image);

signals:
    void stateChanged(TransferSession::State state);
    void messageChanged(const QString& message);
    void progressChanged(int percent);
    // A colon arrived: a new block begins; what it replaces is gone.
    void blockRestarted();
    void finished(const TransferOutcome& outcome);

private:
    bool openPort(TransferOutcome::Kind kind);
    void setState(State state);
    void setMessage(const QString& message);
    void setProgress(int percent);
    void onDownloadProgress(int percent);
    void onReceived();
    void onLost(const QString& message);
    void onTimeout();
    void finish(Result result, const QString& message = {});
    void stopWork();

    TransferQuestions& m_questions;
    SerialLink m_port;
    State m_state = State::Idle;
    TransferOutcome::Kind m_kind = TransferOutcome::Kind::Download;
    QPointer<DownloadEngine> m_download;
    UploadCollector m_upload;
    QElapsedTimer m_clock;
    QTimer m_timeout;
    int m_timeoutSeconds = 0;
    QString m_message;
    int m_progress = 0;
};

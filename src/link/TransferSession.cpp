/*
 * Runs one ticket block transfer at a time to its outcome. A download is driven by the engine's
 * signals, an upload by the batches that arrive on the port and are fed to the collector.
 * Completion, loss of the line, time-out, abort and a yielded line all meet in finish(), which
 * gathers the outcome, releases engine and port and reports last. A start that is refused or
 * cannot open the port reports its outcome directly and leaves state, message and progress as they
 * were.
 */
#include "link/TransferSession.h"

#include "block/BlockImage.h"
#include "link/DownloadEngine.h"

namespace {
const QString UploadPrompt = QStringLiteral("Start TICKET BUFFER TRANSMISSION in K4750 now! (parameter 77)");
} // namespace

TransferSession::TransferSession(TransferQuestions& questions, QObject* parent)
    : QObject(parent), m_questions(questions), m_port(ReceiveBufferSize)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &TransferSession::onTimeout);
    connect(&m_port, &SerialLink::received, this, &TransferSession::onReceived);
    connect(&m_port, &SerialLink::lost, this, &TransferSession::onLost);
}

TransferSession::~TransferSession()
{
    // Whoever owns us is going away: stop writing, tell no one.
    stopWork();
    m_port.close();
}

QString TransferSession::damageOf(const QString& image)
{
    // The check word is compared only once the image has passed this test, so a malformed block is
    // described by its first problem and not by a mismatch.
    if (const QString problem = BlockImageProblem(image); !problem.isEmpty())
        return problem;
    const CheckWordReport check = CheckBlockImage(image);
    if (!check.matches())
        return QStringLiteral("check word mismatch: the block says %1, its data gives %2")
            .arg(check.stored, check.computed);
    return {};
}

qint64 TransferSession::characters() const
{
    if (m_kind == TransferOutcome::Kind::Upload)
        return m_upload.image().size();
    return m_download ? m_download->deliveredCharacters() : 0;
}

void TransferSession::setState(State state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so a slot that calls state() already sees the new value.
    m_state = state;
    emit stateChanged(state);
}

void TransferSession::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged(message);
}

void TransferSession::setProgress(int percent)
{
    if (m_progress == percent)
        return;
    m_progress = percent;
    emit progressChanged(percent);
}

bool TransferSession::openPort(TransferOutcome::Kind kind)
{
    QString error;
    if (m_port.open(&error)) {
        m_clock.start();
        return true;
    }
    // A transfer that already runs (the window lets a second one be started) goes on.
    TransferOutcome outcome;
    // Taken from the argument because m_kind still describes the previous or running transfer; the
    // callers set it only after the port has opened.
    outcome.kind = kind;
    // Abort or Esc while a server was being reached: the user ended it, nothing failed.
    outcome.result = m_port.openWasAbandoned() ? Result::Aborted : Result::CannotOpen;
    outcome.message = error;
    emit finished(outcome);
    return false;
}

bool TransferSession::download(const QString& image)
{
    if (!m_questions.startCapture()) {
        // The defaults already say Download and Cancelled, so nothing needs to be filled in.
        TransferOutcome cancelled;
        emit finished(cancelled);
        return false;
    }
    if (!openPort(TransferOutcome::Kind::Download))
        return false;
    m_kind = TransferOutcome::Kind::Download;
    m_upload = UploadCollector();
    // The image is taken now: a block changed during the download is not mixed into it.
    auto* engine =
        new DownloadEngine(m_port.session(), image, m_port.lineSettings().charactersPerSecond(), this);
    m_download = engine;
    connect(engine, &DownloadEngine::progress, this, &TransferSession::onDownloadProgress);
    connect(engine, &DownloadEngine::finished, this, [this] { finish(Result::Done); });
    setProgress(0);
    setState(State::Downloading);
    // Started last: the signals are connected and the state is set, so even an engine that
    // reported at once would find the session ready, and Downloading could not overwrite the Idle
    // that finish() sets.
    engine->start();
    return true;
}

void TransferSession::onDownloadProgress(int percent)
{
    setProgress(percent);
    setMessage(QStringLiteral("Transmitting ticket block to K4750 ... %1%").arg(percent));
}

bool TransferSession::upload()
{
    if (!m_questions.startUpload()) {
        TransferOutcome cancelled;
        cancelled.kind = TransferOutcome::Kind::Upload;
        emit finished(cancelled);
        return false;
    }
    if (!openPort(TransferOutcome::Kind::Upload))
        return false;
    m_kind = TransferOutcome::Kind::Upload;
    m_upload = UploadCollector();
    // One time-out covers the whole upload, the wait for the colon included, and arriving batches
    // do not extend it: 30 seconds start a 30000 ms timer once.
    if (m_timeoutSeconds > 0)
        m_timeout.start(m_timeoutSeconds * 1000);
    setProgress(0);
    setMessage(UploadPrompt);
    setState(State::UploadWaiting);
    return true;
}

void TransferSession::onReceived()
{
    LinkStream* port = m_port.session();
    if (!port)
        return;
    // Read before the state is checked, so that bytes arriving outside an upload are discarded and
    // do not pile up.
    const QByteArray batch = port->readAll();
    if (!isUploading() || batch.isEmpty())
        return;
    const UploadCollector::Step step = m_upload.feed(batch);
    if (!m_upload.receiving())
        return; // noise before the block: still waiting
    if (step.restarted)
        emit blockRestarted();
    setState(State::UploadReceiving);
    setProgress(m_upload.percent());
    if (step.complete) {
        // Only the verdict is needed here; finish() calls damageOf() again for the text.
        finish(damageOf(m_upload.image()).isEmpty() ? Result::Done : Result::Damaged);
        return;
    }
    // The percentage is cut off, not rounded: 4000 of 8007 characters give 49.96 and show as 49%.
    setMessage(QStringLiteral("Receiving ticket buffer from K4750 ... %1%").arg(m_upload.percent()));
}

void TransferSession::onLost(const QString& message)
{
    if (isBusy())
        finish(Result::Lost, message);
}

void TransferSession::onTimeout()
{
    if (isUploading())
        finish(Result::TimedOut);
}

void TransferSession::abort()
{
    m_port.cancelOpening(); // a network port still connecting
    if (isBusy())
        finish(Result::Aborted);
    m_port.close();
}

void TransferSession::yieldLine()
{
    const bool underWay = (m_state == State::Downloading && m_download && m_download->isRunning()) ||
                          m_state == State::UploadReceiving;
    if (underWay)
        finish(Result::CutOff);
    // An upload still waiting keeps its state and its running time-out, so it can yet end as
    // TimedOut.
    m_port.close();
}

void TransferSession::stopWork()
{
    m_timeout.stop();
    if (m_download) {
        m_download->stop();
        // Deleted later because finish() can be running inside this engine's own finished signal.
        m_download->deleteLater();
    }
    m_download.clear();
}

void TransferSession::finish(Result result, const QString& message)
{
    TransferOutcome outcome;
    outcome.kind = m_kind;
    outcome.result = result;
    outcome.message = message;
    // Must come before stopWork(), which clears the engine that a download's count and total are
    // read from.
    outcome.characters = characters(); // while the port still says what it holds
    if (m_kind == TransferOutcome::Kind::Download) {
        outcome.total = m_download ? m_download->totalCharacters() : 0;
        if (result == Result::Done)
            outcome.characters = outcome.total;
    } else {
        outcome.total = BlockWire::ImageLength;
        outcome.image = m_upload.image();
        outcome.blockBegan = m_upload.receiving();
        if (result == Result::Damaged)
            outcome.damage = damageOf(outcome.image);
    }
    outcome.elapsedMs = elapsedMs();
    outcome.timeoutSeconds = m_timeoutSeconds;
    stopWork();
    m_port.close();
    setState(State::Idle);
    setMessage(QString());
    setProgress(0);
    // Emitted when the session is idle and the port closed, so a slot may start the next transfer;
    // the outcome is a local copy that this would not change.
    emit finished(outcome);
}

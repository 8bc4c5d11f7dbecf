#include "shell/LinkController.h"

#include "block/BlockImage.h"
#include "terminal/Terminal.h"

#include "ui/Dialogs.h"
#include <QApplication>

LinkController::LinkController(LinkHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_questions(host), m_session(m_questions, this),
      m_mainPort(m_session.port())
{
    m_blinkTimer.setInterval(1500);
    connect(&m_blinkTimer, &QTimer::timeout, this, &LinkController::blink);
    m_blinkTimer.start();
    connect(&m_session, &TransferSession::stateChanged, this, &LinkController::onSessionState);
    connect(&m_session, &TransferSession::messageChanged, this, &LinkController::onSessionMessage);
    connect(&m_session, &TransferSession::progressChanged, this, &LinkController::setProgress);
    connect(&m_session, &TransferSession::blockRestarted, this, &LinkController::onBlockRestarted);
    connect(&m_session, &TransferSession::finished, this, &LinkController::onFinished);
    // A port on a device server takes a moment to reach; Esc and Abort end the wait.
    connect(&m_mainPort, &SerialLink::connecting, this, [this](const QString& status) {
        setMessage(status);
        setMessageVisible(true);
        if (!m_abortOffered && m_session.state() == State::Idle) {
            m_abortOffered = true;
            emit stateChanged(state());
        }
    });
    qApp->installEventFilter(this);
}

LinkController::~LinkController()
{
    // The main window is going away: the session stops writing and leaves its block alone.
    qApp->removeEventFilter(this);
    m_session.disconnect(this);
}

LinkController::State LinkController::state() const
{
    if (m_session.state() == State::Idle && m_abortOffered)
        return State::Downloading;
    return m_session.state();
}

void LinkController::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged(message);
}

void LinkController::setMessageVisible(bool visible)
{
    if (m_messageVisible == visible)
        return;
    m_messageVisible = visible;
    emit messageVisibleChanged(visible);
}

void LinkController::setProgress(int percent)
{
    if (m_progress == percent)
        return;
    m_progress = percent;
    emit progressChanged(percent);
}

void LinkController::blink()
{
    // The message blinks while it holds text; an empty one stays hidden.
    setMessageVisible(!m_message.isEmpty() && !m_messageVisible);
    m_blinkTimer.setInterval(m_messageVisible ? 1500 : 500);
}

void LinkController::onSessionState(State state)
{
    // The prompt blinks until the first batch of the block arrives.
    if (state == State::UploadWaiting)
        m_blinkTimer.start();
    else if (state == State::UploadReceiving)
        m_blinkTimer.stop();
    emit stateChanged(this->state());
}

void LinkController::onSessionMessage(const QString& message)
{
    // Progress shows steadily; the upload prompt is left to the blink timer.
    const State now = m_session.state();
    if (!message.isEmpty() && (now == State::Downloading || now == State::UploadReceiving))
        setMessageVisible(true);
    setMessage(message);
}

void LinkController::onBlockRestarted()
{
    m_host.clearTicketList();
    m_host.setBlockImage(QString());
    m_host.clearEditor();
    emit blockRestarted();
}

void LinkController::EndTransfer()
{
    // The caption is emptied whatever it shows.
    m_message.clear();
    emit messageChanged(m_message);
    m_abortOffered = false;
    m_session.abort(); // a transfer under way tells how far it came (onFinished)
    setProgress(0);
    // The commands are set from the list again, even when nothing was running.
    emit stateChanged(state());
}

void LinkController::releaseLine()
{
    EndTransfer();
    if (m_terminal)
        m_terminal->port().close();
}

void LinkController::Download()
{
    // The image is taken now: a block changed during the download is not mixed into it.
    const QString image = m_host.blockImage();
    // The printer rejects a damaged block; asked before the printer is made ready for it.
    if (const QString damage = BlockDamage(image);
        !damage.isEmpty() &&
        dialogs().ask(m_host.dialogParent(), QStringLiteral("Warning"),
                      QStringLiteral("The current ticket block is damaged: %1. The K4750 "
                                     "rejects a damaged block. Download it all the same?")
                          .arg(damage),
                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_session.download(image);
}

void LinkController::Upload()
{
    m_session.upload();
}

void LinkController::reportError(const QString& title, const QString& text)
{
    dialogs().ask(m_host.dialogParent(), title, text, QMessageBox::Critical, QMessageBox::Ok);
}

QString LinkController::cutOffText(const TransferOutcome& outcome) const
{
    if (outcome.kind == TransferOutcome::Kind::Download)
        return QStringLiteral(
                   "The Terminal Window took the serial line from the download: the K4750 received "
                   "only %1 of %2 characters of the ticket block. Download the block again.")
            .arg(outcome.characters)
            .arg(outcome.total);
    return QStringLiteral(
               "The Terminal Window took the serial line from the upload: only %1 of %2 characters "
               "of the ticket block arrived. Upload the block again.")
        .arg(outcome.characters)
        .arg(outcome.total);
}

void LinkController::onFinished(const TransferOutcome& outcome)
{
    using Result = TransferOutcome::Result;
    const bool download = outcome.kind == TransferOutcome::Kind::Download;
    switch (outcome.result) {
    case Result::Cancelled:
        return;
    case Result::CannotOpen:
        // Abort is offered from the download's start, also when its port cannot be opened.
        if (download && !m_session.isBusy()) {
            m_abortOffered = true;
            emit stateChanged(state());
        }
        reportError(download ? QString() : QStringLiteral("Error"), outcome.message);
        return;
    case Result::Done:
    case Result::Damaged:
        if (download)
            EndTransfer();
        else
            completeUpload(outcome);
        tellPortNotice();
        return;
    default:
        break;
    }
    // An upload ends the same way whatever ends it: once its colon has arrived the list stays
    // empty and the block holds what came, as far as it came.
    if (!download && outcome.blockBegan)
        m_host.setBlockImage(outcome.image);
    if (outcome.result == Result::Aborted)
        return; // EndTransfer asked for it and does the rest
    EndTransfer();
    if (outcome.result == Result::Lost) {
        reportError(QStringLiteral("Error"),
                    outcome.message + QStringLiteral(" The transfer has been ended."));
    } else if (outcome.result == Result::CutOff) {
        // Told once the terminal holds the line: a box shown now would reactivate the terminal
        // before its port is open.
        const QString text = cutOffText(outcome);
        QTimer::singleShot(0, this, [this, text] {
            QWidget* parent =
                m_terminal && m_terminal->isVisible() ? m_terminal.data() : m_host.dialogParent();
            dialogs().ask(parent, QStringLiteral("Error"), text, QMessageBox::Critical, QMessageBox::Ok);
        });
    }
}

void LinkController::tellPortNotice()
{
    const QString notice = m_mainPort.notice();
    if (notice.isEmpty() || m_toldNotices.contains(notice))
        return;
    m_toldNotices.insert(notice);
    dialogs().ask(m_host.dialogParent(), QString(), notice, QMessageBox::Information, QMessageBox::Ok);
}

void LinkController::completeUpload(const TransferOutcome& outcome)
{
    EndTransfer();
    m_host.setBlockImage(outcome.image);
    m_host.clearTicketList();
    m_host.fillTicketListFromImage(); // warns when the check word does not match
    // The rarer damage that a matching check word does not show.
    if (outcome.result == TransferOutcome::Result::Damaged && CheckBlockImage(outcome.image).matches())
        dialogs().ask(m_host.dialogParent(), QStringLiteral("Warning"),
                      QStringLiteral("The ticket block from the K4750 is damaged: %1.").arg(outcome.damage),
                      QMessageBox::Warning, QMessageBox::Ok);
    emit stateChanged(state()); // the list has changed: what can be downloaded has too
}

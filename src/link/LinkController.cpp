#include "LinkController.h"

#include "DownloadEngine.h"
#include "Terminal.h"

#include <Dialogs.h>
#include <QApplication>

namespace {
constexpr qint64 MainReceiveBuffer = 8092;
const QString UploadPrompt = QStringLiteral("Start TICKET BUFFER TRANSMISSION in K4750 now! (parameter 77)");
} // namespace

LinkController::LinkController(LinkHost& host, QObject* parent)
    : QObject(parent), m_host(host), MSComm1(MainReceiveBuffer)
{
    Timer1.setInterval(1500);
    connect(&Timer1, &QTimer::timeout, this, &LinkController::Timer1_Timer);
    Timer1.start();
    connect(&MSComm1, &SerialLink::received, this, &LinkController::MSComm1_OnComm);
    connect(&MSComm1, &SerialLink::lost, this, &LinkController::reportLostPort);
    qApp->installEventFilter(this);
}

LinkController::~LinkController()
{
    // The main window is going away: stop writing, but leave its block alone.
    qApp->removeEventFilter(this);
    if (m_download)
        m_download->stop();
}

void LinkController::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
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

void LinkController::Timer1_Timer()
{
    // The message blinks while it holds text; an empty one stays hidden.
    setMessageVisible(!m_message.isEmpty() && !m_messageVisible);
    Timer1.setInterval(m_messageVisible ? 1500 : 500);
}

void LinkController::stopTransfers()
{
    if (m_download) {
        m_download->stop();
        m_download->deleteLater();
    }
    m_download.clear();
    if (m_state == State::UploadReceiving && !m_upload.complete())
        m_host.setBlockImage(m_upload.image()); // the partial block, as far as it came
}

void LinkController::EndTransfer()
{
    // The caption is emptied whatever it shows.
    m_message.clear();
    emit messageChanged(m_message);
    stopTransfers();
    setProgress(0);
    // The commands are set from the list again, even when nothing was running.
    m_state = State::Idle;
    emit stateChanged(m_state);
    if (MSComm1.isOpen())
        MSComm1.close();
}

void LinkController::Download()
{
    QWidget* parent = m_host.dialogParent();
    if (dialogs().ask(
            parent, QString(),
            QStringLiteral("Start TICKET BUFFER CAPTURING in K4750 (parameter 78),\nthen click OK button."),
            QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Abort is offered from here on, also when the port cannot be opened.
    setState(State::Downloading);
    QString error;
    if (!MSComm1.open(&error)) {
        dialogs().ask(parent, QString(), error, QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // The image is taken now: a block changed during the download is not mixed into it.
    auto* engine = new DownloadEngine(MSComm1.session(), m_host.blockImage(),
                                      MSComm1.lineSettings().charactersPerSecond(), this);
    m_download = engine;
    connect(engine, &DownloadEngine::progress, this, &LinkController::showDownloadProgress);
    connect(engine, &DownloadEngine::finished, this, &LinkController::EndTransfer);
    engine->start();
}

void LinkController::showDownloadProgress(int percent)
{
    setProgress(percent);
    setMessageVisible(true);
    setMessage(QStringLiteral("Transmitting ticket block to K4750 ... %1%").arg(percent));
}

void LinkController::Upload()
{
    QWidget* parent = m_host.dialogParent();
    if (m_host.ticketCount() > 0 &&
        dialogs().ask(parent, QStringLiteral("Warning"),
                      QStringLiteral("Items in ticket block will be lost."), QMessageBox::Critical,
                      QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The colon empties the editor, so its ticket is offered for saving first.
    if (!m_host.offerToSaveChangedTicket())
        return;
    QString error;
    if (!MSComm1.open(&error)) {
        dialogs().ask(parent, QStringLiteral("Error"), error, QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    m_upload = UploadCollector();
    setMessage(UploadPrompt);
    Timer1.start();
    setState(State::UploadWaiting);
}

void LinkController::MSComm1_OnComm()
{
    QSerialPort* port = MSComm1.session();
    if (!port)
        return;
    const QByteArray batch = port->readAll();
    if (!isUploading() || batch.isEmpty())
        return;
    const UploadCollector::Step step = m_upload.feed(batch);
    if (!m_upload.receiving())
        return; // noise before the block: still waiting
    if (step.restarted) {
        m_host.clearTicketList();
        m_host.setBlockImage(QString());
        m_host.clearEditor();
        emit blockRestarted();
    }
    setState(State::UploadReceiving);
    Timer1.stop();
    if (step.complete) {
        completeUpload();
        return;
    }
    setProgress(m_upload.percent());
    setMessageVisible(true);
    setMessage(QStringLiteral("Receiving ticket buffer from K4750 ... %1%").arg(m_upload.percent()));
}

void LinkController::completeUpload()
{
    const QString image = m_upload.image();
    EndTransfer();
    m_host.setBlockImage(image);
    m_host.clearTicketList();
    m_host.fillTicketListFromImage();
    emit stateChanged(m_state); // the list has changed: what can be downloaded has too
}

void LinkController::reportLostPort(const QString& message)
{
    EndTransfer();
    dialogs().ask(m_host.dialogParent(), QStringLiteral("Error"),
                  message + QStringLiteral(" The transfer has been ended."), QMessageBox::Critical,
                  QMessageBox::Ok);
}

#include "LinkController.h"

#include "DownloadEngine.h"
#include "Terminal.h"

#include <Dialogs.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {
constexpr qint64 MainReceiveBuffer = 8092;
const QString UploadPrompt = QStringLiteral("Start TICKET BUFFER TRANSMISSION in K4750 now! (parameter 77)");
} // namespace

LinkController::LinkController(LinkHost& host, const LinkControls& controls, QObject* parent)
    : QObject(parent), m_host(host), m_controls(controls), MSComm1(MainReceiveBuffer)
{
    Timer1.setInterval(1500);
    connect(&Timer1, &QTimer::timeout, this, &LinkController::Timer1_Timer);
    Timer1.start();
    connect(&MSComm1, &SerialLink::received, this, &LinkController::MSComm1_OnComm);
    connect(&MSComm1, &SerialLink::lost, this, &LinkController::reportLostPort);
    connectControls();
    qApp->installEventFilter(this);
}

LinkController::~LinkController()
{
    // The main window is going away: stop writing, but leave its block alone.
    qApp->removeEventFilter(this);
    if (m_download)
        m_download->stop();
}

void LinkController::connectControls()
{
    const LinkControls& c = m_controls;
    if (c.abort)
        connect(c.abort, &QAction::triggered, this, &LinkController::Abort);
    if (c.retrieve)
        connect(c.retrieve, &QAction::triggered, this, &LinkController::Upload);
    if (c.transmit)
        connect(c.transmit, &QAction::triggered, this, &LinkController::Download);
    if (c.serial)
        connect(c.serial, &QAction::triggered, this, &LinkController::SerialPortConfiguration);
    if (c.openTerminal)
        connect(c.openTerminal, &QAction::triggered, this, &LinkController::OpenTerminalWindow);
    if (c.k4750Menu)
        connect(c.k4750Menu, &QMenu::aboutToShow, this, &LinkController::K4750_Opening);
    if (c.uploadButton)
        connect(c.uploadButton, &QPushButton::clicked, this, [this] {
            m_host.focusTicketList();
            Upload();
        });
    if (c.downloadButton)
        connect(c.downloadButton, &QPushButton::clicked, this, [this] {
            m_host.focusTicketList();
            Download();
        });
}

void LinkController::K4750_Opening()
{
    const bool enable = m_host.ticketCount() > 0 && m_controls.retrieve && m_controls.retrieve->isEnabled();
    if (m_controls.transmit)
        m_controls.transmit->setEnabled(enable);
    if (m_controls.downloadButton)
        m_controls.downloadButton->setEnabled(enable);
}

void LinkController::Timer1_Timer()
{
    QLabel* message = m_controls.message;
    if (!message)
        return;
    // The label's own Visible setting, whatever the window's.
    message->setVisible(!message->text().isEmpty() && message->isHidden());
    Timer1.setInterval(message->isHidden() ? 500 : 1500);
}

void LinkController::stopTransfers()
{
    if (m_download) {
        m_download->stop();
        m_download->deleteLater();
    }
    m_download.clear();
    if (m_uploading && m_upload.receiving() && !m_upload.complete())
        m_host.setBlockImage(m_upload.image()); // the partial block, as far as it came
    m_uploading = false;
}

void LinkController::EndTransfer()
{
    const LinkControls& c = m_controls;
    const bool list = m_host.ticketCount() > 0;
    if (c.message)
        c.message->setText(QString());
    if (c.retrieve)
        c.retrieve->setEnabled(true);
    if (c.transmit)
        c.transmit->setEnabled(list);
    if (c.uploadButton)
        c.uploadButton->setEnabled(true);
    if (c.downloadButton)
        c.downloadButton->setEnabled(list);
    if (c.serial)
        c.serial->setEnabled(true);
    if (c.abort)
        c.abort->setVisible(false);
    stopTransfers();
    if (MSComm1.isOpen())
        MSComm1.close();
}

void LinkController::Download()
{
    QWidget* parent = m_host.window();
    if (dialogs().ask(
            parent, QString(),
            QStringLiteral("Start TICKET BUFFER CAPTURING in K4750 (parameter 78),\nthen click OK button."),
            QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    if (m_controls.abort)
        m_controls.abort->setVisible(true);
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
    QLabel* message = m_controls.message;
    if (!message)
        return;
    message->setVisible(true);
    message->setText(QStringLiteral("Transmitting ticket block to K4750 ... %1%").arg(percent));
    message->repaint();
}

void LinkController::Upload()
{
    QWidget* parent = m_host.window();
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
    m_uploading = true;
    const LinkControls& c = m_controls;
    if (c.message)
        c.message->setText(UploadPrompt);
    Timer1.start();
    if (c.abort)
        c.abort->setVisible(true);
    for (QAction* a : {c.retrieve, c.transmit})
        if (a)
            a->setEnabled(false);
    for (QPushButton* b : {c.uploadButton, c.downloadButton})
        if (b)
            b->setEnabled(false);
    if (c.serial)
        c.serial->setEnabled(false);
}

void LinkController::MSComm1_OnComm()
{
    QSerialPort* port = MSComm1.session();
    if (!port)
        return;
    const QByteArray batch = port->readAll();
    if (!m_uploading || batch.isEmpty())
        return;
    const UploadCollector::Step step = m_upload.feed(batch);
    if (!m_upload.receiving())
        return; // noise before the block: still waiting
    if (step.restarted) {
        m_host.clearTicketList();
        if (m_controls.editButton)
            m_controls.editButton->setEnabled(false);
        m_host.setBlockImage(QString());
        m_host.clearEditor();
    }
    Timer1.stop();
    if (step.complete) {
        completeUpload();
        return;
    }
    if (m_controls.message) {
        m_controls.message->setVisible(true);
        m_controls.message->setText(
            QStringLiteral("Receiving ticket buffer from K4750 ... %1%").arg(m_upload.percent()));
    }
}

void LinkController::completeUpload()
{
    const QString image = m_upload.image();
    m_uploading = false;
    EndTransfer();
    m_host.setBlockImage(image);
    m_host.clearTicketList();
    m_host.fillTicketListFromImage();
    const bool list = m_host.ticketCount() > 0;
    if (m_controls.transmit)
        m_controls.transmit->setEnabled(list);
    if (m_controls.downloadButton)
        m_controls.downloadButton->setEnabled(list);
}

void LinkController::reportLostPort(const QString& message)
{
    EndTransfer();
    dialogs().ask(m_host.window(), QStringLiteral("Error"),
                  message + QStringLiteral(" The transfer has been ended."), QMessageBox::Critical,
                  QMessageBox::Ok);
}

// The terminal's tools: hex view, timestamps, a log file, reconnecting after a replug and
// sending a file, with their settings in the group "Terminal".
#include "Terminal.h"

#include <Dialogs.h>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSettings>
#include <QToolButton>

namespace {
const QString HexViewKey = QStringLiteral("Terminal/HexView");
const QString TimestampsKey = QStringLiteral("Terminal/Timestamps");
const QString ReconnectKey = QStringLiteral("Terminal/Reconnect");
const QString LogToFileKey = QStringLiteral("Terminal/LogToFile");
const QString LogFileKey = QStringLiteral("Terminal/LogFile");
const QString SendFolderKey = QStringLiteral("Terminal/SendFolder");
const QString ScrollbackKey = QStringLiteral("Terminal/Scrollback");
const QString SendFileText = QStringLiteral("Send &File...");

constexpr int ReconnectPollMs = 500;
constexpr int SendTickMs = 10;

// by-id links follow the adapter whatever name it gets when plugged in again.
QString stableNameOf(const QString& device)
{
    const QString byIdFolder = QStringLiteral("/dev/serial/by-id");
    if (QFileInfo(device).absolutePath() == byIdFolder)
        return device;
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QDir byId(byIdFolder);
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    return {};
}
} // namespace

void Terminal::createTools()
{
    m_toolsMenu = new QMenu(this);
    m_hexAction = m_toolsMenu->addAction(QStringLiteral("&Hex View"));
    m_hexAction->setCheckable(true);
    m_timestampsAction = m_toolsMenu->addAction(QStringLiteral("Time&stamps"));
    m_timestampsAction->setCheckable(true);
    m_logAction = m_toolsMenu->addAction(QStringLiteral("&Log to File..."));
    m_logAction->setCheckable(true);
    m_reconnectAction = m_toolsMenu->addAction(QStringLiteral("&Reconnect after Replug"));
    m_reconnectAction->setCheckable(true);
    m_reconnectAction->setChecked(true);
    m_toolsMenu->addSeparator();
    m_sendAction = m_toolsMenu->addAction(SendFileText);
    connect(m_hexAction, &QAction::toggled, this, &Terminal::setHexView);
    connect(m_timestampsAction, &QAction::toggled, this, &Terminal::setTimestamps);
    connect(m_reconnectAction, &QAction::toggled, this, &Terminal::setReconnect);
    connect(m_logAction, &QAction::triggered, this, &Terminal::LogToFile);
    connect(m_sendAction, &QAction::triggered, this, &Terminal::SendFile);

    m_tools = new QToolButton(this);
    m_tools->setObjectName(QStringLiteral("Tools"));
    m_tools->setText(QStringLiteral("&Tools"));
    m_tools->setMenu(m_toolsMenu);
    m_tools->setPopupMode(QToolButton::InstantPopup);
    m_sendProgress = new QProgressBar(this);
    m_sendProgress->setObjectName(QStringLiteral("SendProgress"));
    m_sendProgress->setRange(0, 100);
    m_sendProgress->hide();

    Text1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Text1, &QWidget::customContextMenuRequested, this, &Terminal::showLogMenu);

    m_reconnectTimer.setInterval(ReconnectPollMs);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &Terminal::tryReconnect);
    m_sendTimer.setInterval(SendTickMs);
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sendTimer, &QTimer::timeout, this, &Terminal::sendTick);
}

void Terminal::loadToolSettings()
{
    const QSettings settings;
    bool ok = false;
    const qint64 scrollback = settings.value(ScrollbackKey).toLongLong(&ok);
    m_view.setScrollback(ok && scrollback > 0 ? scrollback : TerminalView::DefaultScrollback);
    m_timestampsAction->setChecked(settings.value(TimestampsKey, false).toBool());
    m_reconnectAction->setChecked(settings.value(ReconnectKey, true).toBool());
    m_hexAction->setChecked(settings.value(HexViewKey, false).toBool());
    const QString logFile = settings.value(LogFileKey).toString();
    if (settings.value(LogToFileKey, false).toBool() && !logFile.isEmpty() && !startLogging(logFile))
        m_view.appendNote(
            QStringLiteral("Cannot go on logging to %1: %2").arg(logFile, m_logFile.errorString()));
}

void Terminal::showLogMenu(const QPoint& position)
{
    QMenu* menu = Text1->createStandardContextMenu();
    menu->addSeparator();
    menu->addActions(m_toolsMenu->actions());
    menu->exec(Text1->viewport()->mapToGlobal(position));
    delete menu;
}

void Terminal::setHexView(bool on)
{
    m_view.setHex(on);
    QSettings().setValue(HexViewKey, on);
}

void Terminal::setTimestamps(bool on)
{
    m_view.setTimestamps(on);
    QSettings().setValue(TimestampsKey, on);
}

void Terminal::setReconnect(bool on)
{
    QSettings().setValue(ReconnectKey, on);
    if (on && m_lost)
        m_reconnectTimer.start();
    else if (!on)
        m_reconnectTimer.stop();
}

void Terminal::LogToFile(bool on)
{
    QSettings settings;
    if (!on) {
        stopLogging(QStringLiteral("Logging to %1 stopped").arg(m_logFile.fileName()));
        settings.setValue(LogToFileKey, false);
        return;
    }
    const QFileInfo last(settings.value(LogFileKey).toString());
    FileDialogRequest request;
    request.folder = last.fileName().isEmpty() ? QDir::homePath() : last.absolutePath();
    request.fileName = last.fileName();
    request.defaultSuffix = QStringLiteral("log");
    request.filterDescription = QStringLiteral("All Files");
    request.filterPattern = QStringLiteral("*");
    const std::optional<QString> path = dialogs().saveFile(this, request);
    if (!path || !startLogging(*path)) {
        if (path)
            dialogs().ask(
                this, QStringLiteral("Error"),
                QStringLiteral("Cannot write the log file %1: %2.").arg(*path, m_logFile.errorString()),
                QMessageBox::Critical, QMessageBox::Ok);
        m_logAction->setChecked(false);
        return;
    }
    settings.setValue(LogFileKey, *path);
    settings.setValue(LogToFileKey, true);
}

bool Terminal::startLogging(const QString& path)
{
    m_logFile.close();
    m_logFile.setFileName(path);
    // Unbuffered: every write reaches the file at once, so nothing shown is missing from it.
    if (!m_logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_logAction->setChecked(false);
        return false;
    }
    m_logAction->setChecked(true);
    m_view.appendNote(QStringLiteral("Logging to %1").arg(path));
    return true;
}

void Terminal::stopLogging(const QString& why)
{
    if (!m_logFile.isOpen())
        return;
    m_logFile.close();
    m_logAction->setChecked(false);
    m_view.appendNote(why);
}

void Terminal::writeToLog(const QByteArray& bytes)
{
    if (!m_logFile.isOpen())
        return;
    if (m_logFile.write(bytes) == bytes.size() && m_logFile.flush())
        return;
    const QString reason = m_logFile.errorString();
    stopLogging(QStringLiteral("Logging to %1 stopped, the file could not be written: %2")
                    .arg(m_logFile.fileName(), reason));
    QSettings().setValue(LogToFileKey, false);
}

void Terminal::rememberDevice()
{
    m_openedOverride = TerminalComm.deviceOverride();
    m_openedDevice = TerminalComm.device();
    m_stableName = stableNameOf(m_openedDevice);
}

void Terminal::tryReconnect()
{
    if (!m_lost || TerminalComm.isOpen() || !isVisible()) {
        m_reconnectTimer.stop();
        return;
    }
    const bool stableThere = !m_stableName.isEmpty() && QFileInfo::exists(m_stableName);
    const bool pathThere = QFileInfo::exists(m_openedDevice);
    if (!stableThere && !pathThere) {
        m_deviceWentAway = true;
        return;
    }
    // A device that failed but never went away is not reopened over and over: only its return.
    if (!m_deviceWentAway)
        return;
    TerminalComm.setDevice(stableThere ? m_stableName : m_openedOverride);
    QString error;
    if (!TerminalComm.open(&error))
        return; // not ready yet (its permissions often come a moment later): the next poll tries again
    m_lost = false;
    m_reconnectTimer.stop();
    showConnected(true);
    m_view.appendNote(QStringLiteral("Reconnected to %1").arg(TerminalComm.label()));
}

void Terminal::SendFile()
{
    if (isSending()) {
        abortSend();
        return;
    }
    if (!TerminalComm.session()) {
        dialogs().ask(this, QStringLiteral("Error"),
                      QStringLiteral("The terminal is not connected; there is no line to send a file on."),
                      QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    QSettings settings;
    FileDialogRequest request;
    request.folder = settings.value(SendFolderKey, QDir::homePath()).toString();
    request.filterDescription = QStringLiteral("All Files");
    request.filterPattern = QStringLiteral("*");
    const std::optional<QString> path = dialogs().openFile(this, request);
    if (!path)
        return;
    m_sendFile.setFileName(*path);
    if (!m_sendFile.open(QIODevice::ReadOnly)) {
        dialogs().ask(this, QStringLiteral("Error"),
                      QStringLiteral("Cannot read %1: %2.").arg(*path, m_sendFile.errorString()),
                      QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    settings.setValue(SendFolderKey, QFileInfo(*path).absolutePath());
    m_sendTotal = m_sendFile.size();
    m_sendDone = 0;
    m_sendPacedFrom = 0;
    m_sendProgress->setValue(0);
    m_sendProgress->setVisible(m_sendProgress->width() >= 40);
    m_sendAction->setText(QStringLiteral("Stop &Sending (Esc)"));
    m_view.appendNote(QStringLiteral("Sending %1 (%2 bytes); Esc stops it").arg(*path).arg(m_sendTotal));
    m_sendClock.start();
    m_sendTimer.start();
    sendTick();
}

void Terminal::sendTick()
{
    QSerialPort* port = TerminalComm.session();
    if (!port) {
        finishSend(QStringLiteral("Sending stopped after %1 of %2 bytes: the port is closed")
                       .arg(m_sendDone)
                       .arg(m_sendTotal));
        return;
    }
    // Progress and the end follow what has left the program, not what is queued in it.
    m_sendProgress->setValue(
        int((m_sendDone - port->bytesToWrite()) * 100 / std::max<qint64>(1, m_sendTotal)));
    if (m_sendDone >= m_sendTotal && port->bytesToWrite() == 0) {
        finishSend(QStringLiteral("Sent %1 (%2 bytes)").arg(m_sendFile.fileName()).arg(m_sendTotal));
        return;
    }
    // The line's pace: what it can have carried since the start, never more than 50 ms ahead,
    // so that Esc stops it at once.
    const double perSecond = TerminalComm.lineSettings().charactersPerSecond();
    const qint64 slice = std::max<qint64>(1, qint64(perSecond * 0.05));
    if (port->bytesToWrite() >= slice || m_sendDone >= m_sendTotal)
        return;
    qint64 due = m_sendPacedFrom + qint64(double(m_sendClock.elapsed()) * perSecond / 1000.0) - m_sendDone;
    if (due > 2 * slice) {
        // A stall (a message box, a busy moment) must not turn into a burst.
        m_sendPacedFrom = m_sendDone;
        m_sendClock.restart();
        due = slice;
    }
    due = std::min({due, slice, m_sendTotal - m_sendDone});
    if (due <= 0)
        return;
    const QByteArray bytes = m_sendFile.read(due);
    if (bytes.isEmpty()) {
        finishSend(QStringLiteral("Sending stopped after %1 of %2 bytes: %3")
                       .arg(m_sendDone)
                       .arg(m_sendTotal)
                       .arg(m_sendFile.errorString()));
        return;
    }
    if (!writeToPort(port, bytes))
        return; // reported as a lost port, which ends the sending
    m_sendDone += bytes.size();
}

void Terminal::finishSend(const QString& note)
{
    m_sendTimer.stop();
    m_sendFile.close();
    m_sendProgress->hide();
    m_sendAction->setText(SendFileText);
    m_view.appendNote(note);
}

void Terminal::abortSend()
{
    if (!isSending())
        return;
    if (QSerialPort* port = TerminalComm.session())
        port->clear(QSerialPort::Output); // what is still queued must not reach the line
    finishSend(QStringLiteral("Sending stopped after %1 of %2 bytes").arg(m_sendDone).arg(m_sendTotal));
}

bool Terminal::writeToPort(QSerialPort* port, const QByteArray& bytes)
{
    if (port->write(bytes) == bytes.size())
        return true;
    const QString message = QStringLiteral("The connection to %1 was lost (%2). The device may have been "
                                           "unplugged or switched off.")
                                .arg(TerminalComm.label(), port->errorString());
    TerminalComm.close();
    TerminalComm_Lost(message);
    return false;
}

#include "Terminal.h"

#include "Cp1252.h"
#include "TerminalGeometry.h"

#include "Fonts.h"
#include <Dialogs.h>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {
constexpr qint64 TerminalReceiveBuffer = 1024;
constexpr int AppendBatchMs = 50;
const QString Caption = QStringLiteral("Terminal Window");

} // namespace

Terminal::Terminal(const SerialLink& mainPort, QWidget* parent)
    : QDialog(parent), m_mainPort(mainPort), TerminalComm(TerminalReceiveBuffer, this),
      Text1(new QPlainTextEdit(this)), Command1(new QPushButton(QStringLiteral("&Clear"), this)),
      Command2(new QPushButton(QStringLiteral("&Exit"), this)), m_view(Text1)
{
    setObjectName(QStringLiteral("Terminal"));
    setWindowTitle(Caption);
    setSizeGripEnabled(true);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(CourierFont());
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->installEventFilter(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false); // Esc reaches it through reject()
    connect(Command1, &QPushButton::clicked, this, &Terminal::clearLog);
    connect(Command2, &QPushButton::clicked, this, &Terminal::CloseTerminal);
    m_appendTimer.setSingleShot(true);
    m_appendTimer.setInterval(AppendBatchMs);
    connect(&m_appendTimer, &QTimer::timeout, this, &Terminal::appendReceived);
    connect(&TerminalComm, &SerialLink::received, this, &Terminal::TerminalComm_OnComm);
    connect(&TerminalComm, &SerialLink::lost, this, &Terminal::TerminalComm_Lost);
    createTools();
    loadToolSettings();
    resize(Twips::toPixels(4800), Twips::toPixels(5610));
}

Terminal::~Terminal()
{
    // The log file holds everything up to here; the port closes with TerminalComm.
    m_logFile.close();
}

void Terminal::Form_Activate()
{
    if (TerminalComm.isOpen() || m_lost)
        return; // reactivated after a message box or another window
    QString error;
    TerminalComm.setDevice(m_mainPort.deviceOverride());
    TerminalComm.setPortNumber(m_mainPort.portNumber());
    TerminalComm.setSettings(m_mainPort.settings());
    emit aboutToOpenPort();
    if (TerminalComm.open(&error)) {
        m_reportedError.clear();
        rememberDevice();
        showConnected(true);
        return;
    }
    showConnected(false);
    if (error == m_reportedError)
        return;
    m_reportedError = error;
    dialogs().ask(this, QStringLiteral("Error"),
                  error + QStringLiteral("\nThe terminal stays open; what you type "
                                         "is not sent."),
                  QMessageBox::Critical, QMessageBox::Ok);
}

void Terminal::showConnected(bool connected)
{
    setWindowTitle(connected ? Caption : Caption + QStringLiteral(" (not connected)"));
}

void Terminal::TerminalComm_Lost(const QString& message)
{
    m_lost = true;
    m_deviceWentAway = false;
    showConnected(false);
    if (isSending())
        finishSend(QStringLiteral("Sending stopped after %1 of %2 bytes: the port was lost")
                       .arg(m_sendDone)
                       .arg(m_sendTotal));
    const bool reconnect = m_reconnectAction->isChecked();
    m_view.appendNote(reconnect ? message + QStringLiteral(" Waiting for it to come back.") : message);
    if (reconnect)
        m_reconnectTimer.start();
    dialogs().ask(
        this, QStringLiteral("Error"),
        reconnect ? message + QStringLiteral("\nThe terminal opens it again by itself when it comes back.")
                  : message,
        QMessageBox::Critical, QMessageBox::Ok);
}

void Terminal::CloseTerminal()
{
    abortSend();
    m_reconnectTimer.stop();
    TerminalComm.close();
    m_reportedError.clear();
    m_lost = false;
    QDialog::done(QDialog::Rejected);
}

void Terminal::reject()
{
    if (isSending())
        abortSend();
    else
        CloseTerminal();
}

void Terminal::clearLog()
{
    m_pending.clear();
    m_view.clear();
}

bool Terminal::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QDialog::event(event);
}

bool Terminal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress)
        Text1_KeyPress(*static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void Terminal::Text1_KeyPress(const QKeyEvent& key)
{
    QSerialPort* port = TerminalComm.session();
    if (!port)
        return;
    char code = 0;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        code = 13;
    else if (key.key() == Qt::Key_Backspace)
        code = 8;
    else if (key.key() == Qt::Key_Escape || key.text().size() != 1)
        return;
    else if (const auto byte = Cp1252::fromUnicode(key.text().at(0)))
        code = char(*byte);
    else
        return;
    if (!writeToPort(port, QByteArray(1, code)))
        return;
    writeToLog(QByteArray(1, code));
    if (m_view.hex())
        m_view.appendTyped(code); // the text log gets it; the hex view shows what arrives
}

void Terminal::TerminalComm_OnComm()
{
    QSerialPort* port = TerminalComm.session();
    if (!port)
        return;
    const QByteArray bytes = port->readAll();
    if (bytes.isEmpty())
        return;
    writeToLog(bytes); // the file gets every byte at once; the view catches up in batches
    m_pending.append({QDateTime::currentMSecsSinceEpoch(), bytes});
    if (!m_appendTimer.isActive())
        m_appendTimer.start();
}

void Terminal::appendReceived()
{
    if (m_pending.isEmpty())
        return;
    const QList<TerminalView::Chunk> batch = std::exchange(m_pending, {});
    m_view.appendReceived(batch);
}

void Terminal::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void Terminal::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        Form_Resize();
}

void Terminal::Form_Resize()
{
    const int outerWidth = Twips::fromPixels(width()) + FrameWidthTwips;
    const int outerHeight = Twips::fromPixels(height()) + FrameHeightTwips;
    const std::optional<TerminalLayout> layout = LayoutTerminal(outerWidth, outerHeight);
    if (!layout || (windowState() & Qt::WindowMinimized)) {
        // Too small to use: back to normal, and closed as Exit does.
        setWindowState(Qt::WindowNoState);
        resize(Twips::toPixels(4800), Twips::toPixels(5610));
        if (isVisible())
            CloseTerminal();
        return;
    }
    Text1->setGeometry(TwipsToPixels(layout->text1));
    Command1->setGeometry(TwipsToPixels(layout->command1));
    Command2->setGeometry(TwipsToPixels(layout->command2));
    // The tools sit in the gap between the two buttons, where the window leaves room.
    const QRect gap(layout->command1.right() + 120, layout->command1.top(),
                    layout->command2.left() - layout->command1.right() - 240, layout->command1.height());
    const QRect tools(gap.left(), gap.top(), 855, gap.height());
    m_tools->setVisible(gap.width() >= tools.width());
    m_tools->setGeometry(TwipsToPixels(tools));
    const QRect progress(tools.right() + 120, gap.top() + 120, gap.right() - tools.right() - 120,
                         gap.height() - 240);
    m_sendProgress->setGeometry(TwipsToPixels(progress));
    m_sendProgress->setVisible(isSending() && progress.width() >= 600);
}

void Terminal::closeEvent(QCloseEvent* event)
{
    // The close box discards the window, its log and its port.
    abortSend();
    m_reconnectTimer.stop();
    TerminalComm.close();
    event->accept();
    QDialog::done(QDialog::Rejected);
    deleteLater();
}

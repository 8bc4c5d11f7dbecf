#include "terminal/Terminal.h"

#include "link/NetworkAddress.h"

#include "terminal/SendLine.h"
#include "terminal/TerminalEdit.h"
#include "terminal/TerminalGeometry.h"
#include "terminal/TerminalView.h"

#include "ui/CaptionFit.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/ScreenFit.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {
constexpr qint64 TerminalReceiveBuffer = 1024;
// A stream at any speed is read in batches this far apart, not at every arrival (each a
// wakeup of the program); the first bytes after a pause are read at once.
constexpr int ReadBatchMs = 20;
constexpr int AppendBatchMs = 50;
// What the view takes of one batch, the newest bytes: about 1.3 MB a second, far more than a
// person can read and more than any serial line at up to 12 Mbit/s brings. A device that
// delivers faster (a USB device can bring 40 MB a second) would otherwise keep the window busy
// drawing text that is gone before it is seen, and hold it all in memory; what the view has
// no room for is counted in the log, and the log file still gets every byte.
constexpr qint64 ViewBatchBytes = 64 * 1024;
const QString Caption = QStringLiteral("Terminal Window");
} // namespace

Terminal::Terminal(const SerialLink& mainPort, QWidget* parent)
    : QDialog(parent), m_mainPort(mainPort), m_port(TerminalReceiveBuffer, this),
      m_log(new TerminalEdit(this)), m_clearButton(new QPushButton(QStringLiteral("&Clear"), this)),
      m_exitButton(new QPushButton(QStringLiteral("&Exit"), this)),
      m_view(std::make_unique<TerminalView>(m_log)), m_watch(m_port)
{
    setObjectName(QStringLiteral("Terminal"));
    setWindowTitle(Caption);
    setSizeGripEnabled(true);
    m_port.setBatchedReading(ReadBatchMs);
    m_log->setObjectName(QStringLiteral("TerminalLog"));
    m_log->setAccessibleName(QStringLiteral("Terminal log"));
    m_log->setFont(CourierFont());
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->installEventFilter(this);
    m_clearButton->setObjectName(QStringLiteral("ClearButton"));
    m_exitButton->setObjectName(QStringLiteral("ExitButton"));
    m_clearButton->setAutoDefault(false);
    m_exitButton->setAutoDefault(false); // Esc reaches it through reject()
    m_sendLine = new SendLine(this);
    connect(m_clearButton, &QPushButton::clicked, this, &Terminal::clearLog);
    connect(m_exitButton, &QPushButton::clicked, this, &Terminal::CloseTerminal);
    m_appendTimer.setSingleShot(true);
    connect(&m_appendTimer, &QTimer::timeout, this, &Terminal::appendReceived);
    connect(&m_port, &SerialLink::received, this, &Terminal::showReceived);
    connect(&m_port, &SerialLink::lost, this, &Terminal::portLost);
    connect(m_log, &TerminalEdit::pasted, this, [this](const QString& text) { sendTyped(text, false); });
    m_sendLine->setSender([this](const QByteArray& bytes) {
        if (!sendBytes(bytes))
            return false;
        m_view->showTyped(bytes);
        return true;
    });
    connect(m_sendLine, &SendLine::refused, this,
            [this](const QString& why) { m_view->appendNote(QStringLiteral("Not sent: ") + why); });
    connect(&m_watch, &ReconnectWatch::reopened, this, [this] {
        connected((m_lost ? QStringLiteral("Reconnected to %1") : QStringLiteral("Connected to %1"))
                      .arg(m_port.label()));
    });
    connect(&m_logFile, &TerminalLogFile::failed, this, &Terminal::logFailed);
    // What Send File puts on the line is part of the session, as typed text is.
    connect(&m_sender, &FileSender::sent, &m_logFile, &TerminalLogFile::write);
    createTools();
    // The log first, where keys go straight to the wire, then the send line, then the buttons.
    QWidget* order[] = {m_log,
                        m_sendLine->modeBox(),
                        m_sendLine->textEdit(),
                        m_sendLine->lineEndBox(),
                        m_sendLine->sendButton(),
                        m_clearButton,
                        m_tools,
                        m_exitButton};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    loadToolSettings();
    resizeToFirstSize();
}

int Terminal::sendLineHeight() const
{
    return std::max(SendLineHeightTwips, Twips::fromPixels(m_sendLine->sizeHint().height()));
}

void Terminal::resizeToFirstSize()
{
    // The rule's size, as far as the screen has room for it: at a large scale factor on a
    // laptop it is taller than the screen, and Clear and Exit are at the bottom.
    ResizeToFitScreen(
        this, QSize(Twips::toPixels(InitialWidthTwips),
                    Twips::toPixels(InitialLogWindowHeightTwips + sendLineHeight() + SendLineGapTwips)));
}

// The log file holds everything up to here; the port closes with the terminal.
Terminal::~Terminal() = default;

void Terminal::Form_Activate()
{
    if (m_port.isOpen() || m_port.isOpening() || m_lost)
        return; // reactivated after a message box or another window, or while a server is reached
    m_port.setDevice(m_mainPort.deviceOverride());
    m_port.setPortNumber(m_mainPort.portNumber());
    m_port.setSettings(m_mainPort.settings());
    emit aboutToOpenPort();
    m_watch.remember();
    QString error;
    if (m_port.open(&error)) {
        connected(QString());
        if (!m_port.notice().isEmpty())
            m_view->appendNote(m_port.notice());
        return;
    }
    showConnected(false);
    reportOpenFailure(error);
}

void Terminal::reportOpenFailure(const QString& error)
{
    const bool watching = m_reconnect;
    if (watching)
        m_watch.start();
    if (error == m_reportedError)
        return;
    m_reportedError = error;
    // An adapter that is not plugged in is waited for; a box would only stand in the way.
    if (watching && !LooksLikeNetworkAddress(m_port.device()) && !QFileInfo::exists(m_port.device())) {
        m_view->appendNote(error.section(QLatin1Char('\n'), 0, 0) +
                           QStringLiteral(" The terminal connects when it is plugged in."));
        return;
    }
    // A port another program holds is waited for too: it connects once that program lets go.
    const QString after = watching && m_watch.isWaitingForHolder()
                              ? QStringLiteral("\nThe terminal stays open and connects once the port is "
                                               "free; until then what you type is not sent.")
                              : QStringLiteral("\nThe terminal stays open; what you type is not sent.");
    dialogs().ask(this, QStringLiteral("Error"), error + after, QMessageBox::Critical, QMessageBox::Ok);
}

void Terminal::connected(const QString& note)
{
    m_watch.stop();
    m_watch.remember(); // its stable name, now that the device is there
    m_reportedError.clear();
    m_lost = false;
    m_refusalSaid = false;
    showConnected(true);
    if (!note.isEmpty())
        m_view->appendNote(note);
}

void Terminal::showConnected(bool connected)
{
    // The port and its settings, so that two terminals or a wrong speed show at a glance.
    QString title = Caption + QStringLiteral(" - ") + m_port.label() + QLatin1Char(' ') + m_port.settings();
    if (!connected)
        title += QStringLiteral(" (not connected)");
    setWindowTitle(title);
}

void Terminal::portLost(const QString& message)
{
    m_lost = true;
    showConnected(false);
    m_sender.stop(QStringLiteral("the port was lost"));
    // While the terminal watches for the device, the log says so once and nothing stands in
    // the way; without the watch the user must act, and is told so.
    if (m_reconnect) {
        m_view->appendNote(message + QStringLiteral(" Waiting for it to come back."));
        m_watch.start();
        return;
    }
    m_view->appendNote(message);
    dialogs().ask(this, QStringLiteral("Error"), message, QMessageBox::Critical, QMessageBox::Ok);
}

void Terminal::CloseTerminal()
{
    m_sender.stop();
    m_watch.stop();
    m_port.close();
    m_reportedError.clear();
    m_lost = false;
    m_refusalSaid = false;
    QDialog::done(QDialog::Rejected);
}

void Terminal::reject()
{
    if (isSending())
        m_sender.stop();
    else
        CloseTerminal();
}

void Terminal::clearLog()
{
    m_pending.clear();
    m_pendingBytes = 0;
    m_unshown = 0;
    m_view->clear();
}

bool Terminal::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QDialog::event(event);
}

void Terminal::showReceived()
{
    const QByteArray bytes = m_port.readAll();
    if (bytes.isEmpty())
        return;
    // The file gets every byte at once, after what a file being sent put on the line before
    // them; the view catches up in batches.
    m_sender.catchUp();
    m_logFile.write(bytes);
    keepForView(bytes);
    // The view takes a batch at most every AppendBatchMs. While bytes keep coming a later read
    // brings it, so that showing costs no wakeup of its own; the timer shows the last bytes of
    // a stream that stops.
    if (!m_sinceAppend.isValid() || m_sinceAppend.elapsed() >= AppendBatchMs)
        appendReceived();
    else if (!m_appendTimer.isActive())
        m_appendTimer.start(int(AppendBatchMs - m_sinceAppend.elapsed()) + ReadBatchMs);
}

void Terminal::keepForView(const QByteArray& bytes)
{
    m_pending.append({QDateTime::currentMSecsSinceEpoch(), bytes});
    m_pendingBytes += bytes.size();
    // The oldest bytes of the batch give way: the newest are what the user is watching for.
    while (m_pendingBytes > ViewBatchBytes) {
        QByteArray& oldest = m_pending.first().bytes;
        const qint64 excess = std::min<qint64>(m_pendingBytes - ViewBatchBytes, oldest.size());
        m_unshown += excess;
        m_pendingBytes -= excess;
        if (excess == oldest.size())
            m_pending.removeFirst();
        else
            oldest.remove(0, excess);
    }
}

void Terminal::appendReceived()
{
    m_appendTimer.stop();
    if (m_pending.isEmpty())
        return;
    m_sinceAppend.start();
    if (m_unshown > 0) {
        // Said where the bytes are missing, so that no line reads as if it had arrived whole.
        m_view->appendNote(QStringLiteral("%1 bytes arrived faster than the log can show them and are not "
                                          "shown here (Log to File keeps every byte)")
                               .arg(std::exchange(m_unshown, 0)));
    }
    m_pendingBytes = 0;
    const QList<TerminalDisplay::Chunk> batch = std::exchange(m_pending, {});
    m_view->appendReceived(batch);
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
    const std::optional<TerminalLayout> layout = LayoutTerminal(outerWidth, outerHeight, sendLineHeight());
    if (!layout || (windowState() & Qt::WindowMinimized)) {
        // Too small to use: back to normal, and closed as Exit does.
        setWindowState(Qt::WindowNoState);
        resizeToFirstSize();
        if (isVisible())
            CloseTerminal();
        return;
    }
    m_log->setGeometry(TwipsToPixels(layout->terminalLog));
    m_sendLine->setVisible(!layout->sendLine.isEmpty());
    m_sendLine->setGeometry(TwipsToPixels(layout->sendLine));
    m_clearButton->setGeometry(TwipsToPixels(layout->clearButton));
    m_exitButton->setGeometry(TwipsToPixels(layout->exitButton));
    // The tools sit in the gap between the two buttons, where the window leaves room.
    const QRect gap(layout->clearButton.right() + 120, layout->clearButton.top(),
                    layout->exitButton.left() - layout->clearButton.right() - 240,
                    layout->clearButton.height());
    const QRect tools(gap.left(), gap.top(), 855, gap.height());
    m_tools->setVisible(gap.width() >= tools.width());
    m_tools->setGeometry(TwipsToPixels(tools));
    const QRect progress(tools.right() + 120, gap.top() + 120, gap.right() - tools.right() - 120,
                         gap.height() - 240);
    m_sendProgress->setGeometry(TwipsToPixels(progress));
    m_sendProgress->setVisible(isSending() && progress.width() >= 600);
    // The rule's buttons were drawn for smaller fonts than a Linux desktop's.
    CaptionFit::fitCaptions(this);
}

void Terminal::closeEvent(QCloseEvent* event)
{
    // The close box discards the window, its log and its port.
    m_sender.stop();
    m_watch.stop();
    m_port.close();
    event->accept();
    QDialog::done(QDialog::Rejected);
    deleteLater();
}

/*
 * Shows what arrives on a serial port in a text box and sends what is typed there. Activating the
 * window copies the main port's device, number and settings into TerminalComm and opens it.
 * Received bytes collect in m_pending until a short timer appends them to the log, while each key
 * goes out at once. Exit and Esc hide the window for later use; the close box destroys it.
 */
#include "Terminal.h"

#include "Cp1252.h"
#include "TerminalGeometry.h"

#include "Fonts.h"
#include <Dialogs.h>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {
constexpr qint64 TerminalReceiveBuffer = 1024;
constexpr int AppendBatchMs = 20;
const QString Caption = QStringLiteral("Terminal Window");

} // namespace

Terminal::Terminal(const SerialLink& mainPort, QWidget* parent)
    : QDialog(parent), m_mainPort(mainPort), TerminalComm(TerminalReceiveBuffer, this),
      Text1(new QPlainTextEdit(this)), Command1(new QPushButton(QStringLiteral("&Clear"), this)),
      Command2(new QPushButton(QStringLiteral("&Exit"), this))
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
    connect(Command1, &QPushButton::clicked, Text1, &QPlainTextEdit::clear);
    connect(Command2, &QPushButton::clicked, this, &Terminal::CloseTerminal);
    m_appendTimer.setSingleShot(true);
    m_appendTimer.setInterval(AppendBatchMs);
    connect(&m_appendTimer, &QTimer::timeout, this, &Terminal::appendReceived);
    connect(&TerminalComm, &SerialLink::received, this, &Terminal::TerminalComm_OnComm);
    connect(&TerminalComm, &SerialLink::lost, this, [this](const QString& message) {
        // Set before the message box opens: closing the box activates this window again, and
        // Form_Activate() would otherwise reopen the port at once.
        m_lost = true;
        showConnected(false);
        dialogs().ask(this, QStringLiteral("Error"), message, QMessageBox::Critical, QMessageBox::Ok);
    });
    resize(4800 / TwipsPerPixel, 5610 / TwipsPerPixel);
}

void Terminal::Form_Activate()
{
    if (TerminalComm.isOpen() || m_lost)
        return; // reactivated after a message box or another window
    QString error;
    TerminalComm.setDevice(m_mainPort.deviceOverride());
    TerminalComm.setPortNumber(m_mainPort.portNumber());
    TerminalComm.setSettings(m_mainPort.settings());
    // The main port uses the same device, so the listener has to close it during this signal,
    // before open() below tries to take it.
    emit aboutToOpenPort();
    if (TerminalComm.open(&error)) {
        m_reportedError.clear();
        showConnected(true);
        return;
    }
    showConnected(false);
    if (error == m_reportedError)
        return;
    // Stored before the box is shown, because closing the box activates the window and retries the
    // port. The same error then stays silent; a different one is reported.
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

void Terminal::CloseTerminal()
{
    TerminalComm.close();
    // With both cleared, the next showing tries the port again and reports its error afresh.
    m_reportedError.clear();
    m_lost = false;
    // done() and not reject(), which is overridden to call this method and would recurse without
    // end.
    QDialog::done(QDialog::Rejected);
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
    // The key is not consumed, so Text1 also handles it and typed characters appear in the log
    // without an echo from the far end.
    return QDialog::eventFilter(watched, event);
}

void Terminal::Text1_KeyPress(const QKeyEvent& key)
{
    QSerialPort* port = TerminalComm.session();
    if (!port)
        return;
    char code = 0;
    // Return and Enter send a bare CR (13), with no LF. Escape is left to the dialog, which closes
    // by it. Keys without exactly one character of text, such as the arrows, send nothing, and
    // neither does a character that Cp1252 lacks.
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
    port->write(&code, 1);
}

void Terminal::TerminalComm_OnComm()
{
    if (QSerialPort* port = TerminalComm.session())
        m_pending += port->readAll();
    // A running timer is not restarted, so steady traffic cannot postpone the display: text
    // appears about 20 ms after the first byte of a batch.
    if (!m_appendTimer.isActive())
        m_appendTimer.start();
}

void Terminal::appendReceived()
{
    if (m_pending.isEmpty())
        return;
    QString text = Cp1252::decode(m_pending);
    m_pending.clear();
    // Pairs go first: "A\r\nB" gives one line break, where replacing the lone CR first would give
    // two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A cursor of its own puts the text at the end wherever the user has clicked; the caret then
    // follows it there.
    QTextCursor cursor(Text1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    Text1->setTextCursor(cursor);
    Text1->ensureCursorVisible();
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
    // width() and height() leave out the window frame, while the layout is worked out from outer
    // sizes in twips, so the frame is added.
    const int outerWidth = width() * TwipsPerPixel + FrameWidthTwips;
    const int outerHeight = height() * TwipsPerPixel + FrameHeightTwips;
    const std::optional<TerminalLayout> layout = LayoutTerminal(outerWidth, outerHeight);
    if (!layout || (windowState() & Qt::WindowMinimized)) {
        // Too small to use: back to normal, and closed as Exit does.
        setWindowState(Qt::WindowNoState);
        resize(4800 / TwipsPerPixel, 5610 / TwipsPerPixel);
        // A window not yet shown only gets its size back; there is nothing to close.
        if (isVisible())
            CloseTerminal();
        return;
    }
    Text1->setGeometry(TwipsToPixels(layout->text1));
    Command1->setGeometry(TwipsToPixels(layout->command1));
    Command2->setGeometry(TwipsToPixels(layout->command2));
}

void Terminal::closeEvent(QCloseEvent* event)
{
    // The close box discards the window, its log and its port.
    TerminalComm.close();
    event->accept();
    QDialog::done(QDialog::Rejected);
    // Deferred, because Qt is still delivering this event to the object. The window must therefore
    // be created with new.
    deleteLater();
}

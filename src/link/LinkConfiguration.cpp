// The Serial Port Configuration command, Esc and the terminal: the parts of the controller
// that are not transfers.
#include "LinkController.h"

#include "LeadingNumber.h"
#include "PortMap.h"
#include "Terminal.h"

#include <Dialogs.h>
#include <QKeyEvent>
#include <QWidget>

namespace {
const QString ConfigurationPrompt =
    QStringLiteral("\n\n\nEnter PC's Serial Port Parameters\n(COM: BaudRate, Parity, DataBits, StopBits)");

void showError(QWidget* parent, const QString& text)
{
    dialogs().ask(parent, QStringLiteral("ERROR"), text, QMessageBox::Critical, QMessageBox::Ok);
}
} // namespace

void LinkController::SerialPortConfiguration()
{
    const QString current = QStringLiteral("%1:%2").arg(MSComm1.portNumber()).arg(MSComm1.settings());
    const std::optional<QString> answer = dialogs().input(
        m_host.dialogParent(), QStringLiteral("COM Port Parameters"), ConfigurationPrompt, current);
    if (!answer || answer->isEmpty())
        return;
    applyConfigurationAnswer(*answer);
}

void LinkController::applyConfigurationAnswer(const QString& answer)
{
    QWidget* parent = m_host.dialogParent();
    const qsizetype colon = answer.indexOf(QLatin1Char(':'));
    QString error;
    if (colon < 0) {
        showError(parent,
                  QStringLiteral("Invalid argument: the answer has no \":\" between the port number and "
                                 "the settings, as in 1:9600,n,8,1."));
    } else {
        const QString portPart = answer.left(colon).trimmed();
        if (portPart.startsWith(QLatin1Char('/')))
            SetDeviceForPort(MSComm1.portNumber(), portPart); // a device path names the current port
        else if (!MSComm1.setPortNumber(RoundHalfEven(LeadingNumber(portPart)), &error))
            showError(parent, error);
    }
    if (!MSComm1.setSettings(answer.mid(colon + 1), &error))
        showError(parent, error);
}

bool LinkController::isMainWindowKey(QObject* receiver) const
{
    QWidget* window = m_host.dialogParent();
    auto* widget = qobject_cast<QWidget*>(receiver);
    return window && widget && (widget == window || window->isAncestorOf(widget));
}

bool LinkController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key the focused widget ignores travels up to its parents; abort once per key.
        if (key != m_lastEsc && key->text() == QString(QChar(27)) && isMainWindowKey(watched)) {
            m_lastEsc = key;
            Abort();
        }
    } else if (event->type() == QEvent::KeyRelease) {
        m_lastEsc = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

Terminal* LinkController::ensureTerminal()
{
    if (!m_terminal) {
        m_terminal = new Terminal(MSComm1, m_host.dialogParent());
        // The terminal takes the line: the main port closes under a running transfer, which
        // then sends and receives nothing more, and the window stays busy until Abort.
        connect(m_terminal, &Terminal::aboutToOpenPort, this, [this] {
            if (m_download)
                m_download->stop();
            if (MSComm1.isOpen())
                MSComm1.close();
        });
    }
    return m_terminal;
}

void LinkController::OpenTerminalWindow()
{
    ensureTerminal()->exec();
}

Terminal* LinkController::terminal() const
{
    return m_terminal;
}

// The Serial Port Configuration command, Esc and the terminal: the parts of the controller
// that are not transfers.
#include "shell/LinkController.h"

#include "codec/LeadingNumber.h"
#include "files/SettingsFile.h"
#include "link/ConfigurationAnswer.h"
#include "link/DevicePath.h"
#include "link/PortMap.h"
#include "link/SerialSettings.h"
#include "terminal/Terminal.h"

#include "ui/Dialogs.h"
#include <QKeyEvent>
#include <QWidget>

namespace {
const QString ConfigurationPrompt =
    QStringLiteral("\n\n\nEnter PC's Serial Port Parameters\n(COM: BaudRate, Parity, DataBits, StopBits)");

const QString NoColonText =
    QStringLiteral("Invalid argument: the answer has no \":\" between the port and the settings, as in %1.");

void showError(QWidget* parent, const QString& text)
{
    dialogs().ask(parent, QStringLiteral("ERROR"), text, QMessageBox::Critical, QMessageBox::Ok);
}
} // namespace

void LinkController::SerialPortConfiguration()
{
    const QString current = QStringLiteral("%1:%2").arg(m_mainPort.portNumber()).arg(m_mainPort.settings());
    // The ports of this computer and those named in the settings, each with the answer that
    // selects it; the answer can still be typed.
    QList<InputChoice> choices;
    for (const PortChoice& port : PortChoices(FindSerialPorts(), m_mainPort.settings()))
        choices.append({port.answer + QStringLiteral("    ") + port.label, port.answer});
    if (choices.isEmpty())
        choices.append({NoPortsText(), QString()});
    const std::optional<QString> answer = dialogs().inputWithChoices(
        m_host.dialogParent(), QStringLiteral("COM Port Parameters"), ConfigurationPrompt, current, choices);
    if (!answer || answer->isEmpty())
        return;
    applyConfigurationAnswer(*answer);
}

void LinkController::applyConfigurationAnswer(const QString& answer)
{
    const ConfigurationAnswer parsed = ParseConfigurationAnswer(answer);
    QWidget* parent = m_host.dialogParent();
    QString error;
    switch (parsed.kind) {
    case ConfigurationAnswer::Kind::NoColon:
        // A port-number answer still offers its settings; a device goes only with its settings.
        if (answer.trimmed().startsWith(u'/')) {
            showError(parent, NoColonText.arg(QStringLiteral("/dev/ttyUSB0:") + DefaultSerialSettings));
            return;
        }
        showError(parent, NoColonText.arg(QStringLiteral("1:") + DefaultSerialSettings));
        break;
    case ConfigurationAnswer::Kind::PortNumber:
        if (!m_mainPort.setPortNumber(parsed.portNumber, &error))
            showError(parent, error);
        break;
    case ConfigurationAnswer::Kind::Device:
        applyDeviceAnswer(parsed.device, parsed.settings);
        return;
    }
    if (!m_mainPort.setSettings(parsed.settings, &error))
        showError(parent, error);
}

void LinkController::applyDeviceAnswer(const QString& device, const QString& settings)
{
    // Device and settings go together: a refused answer leaves both as they were.
    QWidget* parent = m_host.dialogParent();
    SerialSettings parsed;
    QString error;
    if (!ParseSerialSettings(settings, &parsed, &error)) {
        showError(parent, error);
        return;
    }
    // Kept in the store at once: the terminal and quillet-cli find a port's device there.
    SetDeviceForPort(m_mainPort.portNumber(), device);
    KeepRunSettingsNow();
    m_mainPort.setSettings(settings);
    // The answer stands (the adapter may be plugged in later), but the user hears of it now
    // rather than at the next transfer.
    if (const QString problem = DeviceWarning(device); !problem.isEmpty())
        dialogs().ask(
            parent, QStringLiteral("Warning"),
            QStringLiteral("%1. COM%2 names it all the same; a transfer on it cannot begin until it "
                           "names a serial device that is there.")
                .arg(problem)
                .arg(m_mainPort.portNumber()),
            QMessageBox::Warning, QMessageBox::Ok);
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
        m_terminal = new Terminal(m_mainPort, m_host.dialogParent());
        connect(m_terminal, &Terminal::aboutToOpenPort, this, &LinkController::yieldLineToTerminal);
    }
    return m_terminal;
}

void LinkController::yieldLineToTerminal()
{
    // A block cut off by the terminal is ended as Abort ends it, and the user learns how much
    // of it got through (onFinished); an upload still waiting for its colon has lost nothing
    // and waits on.
    m_session.yieldLine();
}

void LinkController::OpenTerminalWindow()
{
    ensureTerminal()->exec();
}

Terminal* LinkController::terminal() const
{
    return m_terminal;
}

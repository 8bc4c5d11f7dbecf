// What the user sends: keys typed in the log, pasted text and the send line all go out here,
// or are refused where they were typed while the port is not open.
#include "codec/Cp1252.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalEdit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace {
const QString NotConnectedRefusal =
    QStringLiteral("Not connected: what you type is not sent until the port is open again");
} // namespace

bool Terminal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_log && event->type() == QEvent::KeyPress) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        // Ctrl and a letter sends its control character (Ctrl+C is 0x03), and Ctrl+A and
        // Ctrl+C then also select and copy, as in a text box. Ctrl+Shift and the letter, as in
        // a Linux terminal, copy, paste or select all and send nothing.
        if (key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
            switch (key.key()) {
            case Qt::Key_C:
                m_log->copy();
                return true;
            case Qt::Key_V:
                pasteFrom(QClipboard::Clipboard);
                return true;
            case Qt::Key_A:
                m_log->selectAll();
                return true;
            default:
                break;
            }
        }
        if (key.matches(QKeySequence::Paste)) {
            // Ctrl+Shift+Insert pastes the selection, as Qt's own paste does.
            const bool selection = key.key() == Qt::Key_Insert &&
                                   key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   QGuiApplication::clipboard()->supportsSelection();
            pasteFrom(selection ? QClipboard::Selection : QClipboard::Clipboard);
            return true;
        }
        if (logKeyPress(key))
            return true;
    } else if (watched == m_log && event->type() == QEvent::InputMethod) {
        // Text an input method commits is typing too.
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (!input->commitString().isEmpty() && !sendTyped(input->commitString(), !m_view->hex()))
            input->setCommitString(QString());
    }
    return QDialog::eventFilter(watched, event);
}

// True when the key is refused and must not take its ordinary effect.
bool Terminal::logKeyPress(const QKeyEvent& key)
{
    QString text;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        text = QStringLiteral("\r");
    else if (key.key() == Qt::Key_Backspace)
        text = QStringLiteral("\b");
    else if (key.key() == Qt::Key_Escape || key.text().isEmpty())
        return false; // no character: moving the caret, selecting, copying
    else
        text = key.text();
    // The control shows a key in the text log by itself; the hex view shows only what arrives.
    return !sendTyped(text, !m_view->hex());
}

bool Terminal::sendTyped(const QString& text, bool shownByControl)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    bool lastWasCr = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A line end goes out as Enter does, once, whatever the pasted text used.
        if (c == QLatin1Char('\n') && lastWasCr) {
            lastWasCr = false;
            continue;
        }
        lastWasCr = c == QLatin1Char('\r');
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            bytes += '\r';
            continue;
        }
        const std::optional<unsigned char> code = Cp1252::fromUnicode(c);
        if (!code) {
            const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            refuseTyping(
                QStringLiteral("Not sent: \"%1\" has no code in the line's character set (Windows-1252)")
                    .arg(text.mid(i, length)));
            return false;
        }
        bytes += char(*code);
    }
    if (!sendBytes(bytes))
        return false;
    if (!shownByControl)
        m_view->showTyped(bytes);
    return true;
}

bool Terminal::sendBytes(const QByteArray& bytes)
{
    LinkStream* port = m_port.session();
    if (!port) {
        if (!std::exchange(m_refusalSaid, true))
            refuseTyping(NotConnectedRefusal);
        else
            QApplication::beep();
        return false;
    }
    m_sender.catchUp(); // a file being sent: its bytes that went out first come first
    if (!writeToPort(port, bytes))
        return false;
    m_logFile.write(bytes);
    return true;
}

void Terminal::refuseTyping(const QString& why)
{
    QApplication::beep();
    m_view->appendNote(why);
}

void Terminal::pasteFrom(QClipboard::Mode mode)
{
    // An empty clipboard may have no data at all, or data with no formats: nothing to paste.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    if (!data || !data->hasText())
        return;
    const QString text = data->text();
    if (!text.isEmpty())
        sendTyped(text, false);
}

bool Terminal::writeToPort(LinkStream* port, const QByteArray& bytes)
{
    if (port->write(bytes) == bytes.size()) {
        // A key goes to the line now, not at the next turn of the event loop; a device that
        // fails meanwhile is reported by the link as lost.
        port->flush();
        return true;
    }
    const QString message = QStringLiteral("The connection to %1 was lost (%2). The device may have been "
                                           "unplugged or switched off.")
                                .arg(m_port.label(), port->errorString());
    m_port.close();
    portLost(message);
    return false;
}

#pragma once
#include "terminal/SendText.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

// The terminal's send line: text or hexadecimal bytes typed in full and sent with Return or
// Send, with a choice of line end and a history browsed with Up and Down. Keys typed in the
// log still go straight to the wire; this is beside them.
class SendLine : public QWidget {
    Q_OBJECT
public:
    explicit SendLine(QWidget* parent = nullptr);

    // Puts the bytes on the line; true when they went out. Only then is the line emptied and
    // its text remembered; otherwise it stays for another try.
    void setSender(std::function<bool(const QByteArray&)> sender) { m_sender = std::move(sender); }

    SendMode mode() const;
    void setMode(SendMode mode);
    LineEnd lineEnd() const;
    void setLineEnd(LineEnd end);
    const SendHistory& history() const { return m_history; }

    QComboBox* modeBox() const { return m_mode; }
    QLineEdit* textEdit() const { return m_text; }
    QComboBox* lineEndBox() const { return m_lineEnd; }
    QPushButton* sendButton() const { return m_send; }

    // Return or Send.
    void submit();

signals:
    void refused(const QString& why); // the text is no bytes in its mode; nothing was sent
    void modeChanged(SendMode mode);
    void lineEndChanged(LineEnd end);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_mode;
    QLineEdit* m_text;
    QComboBox* m_lineEnd;
    QPushButton* m_send;
    SendHistory m_history;
    std::function<bool(const QByteArray&)> m_sender;
};

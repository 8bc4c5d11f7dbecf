/*
 * Builds the row of mode, text, line end and button, and turns what is typed into bytes for the
 * sender callback. Return and the button both lead to submit(), which encodes the text, hands it
 * over and adds it to the history only when the sender reports success. The event filter on the
 * text field takes Up and Down to walk that same history.
 */
#include "terminal/SendLine.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

SendLine::SendLine(QWidget* parent)
    : QWidget(parent), m_mode(new QComboBox(this)), m_text(new QLineEdit(this)),
      m_lineEnd(new QComboBox(this)), m_send(new QPushButton(QStringLiteral("Sen&d"), this))
{
    setObjectName(QStringLiteral("SendLine"));
    m_mode->setObjectName(QStringLiteral("SendAs"));
    m_mode->setAccessibleName(QStringLiteral("Send as"));
    m_mode->setToolTip(
        QStringLiteral("Send the line as text, or as bytes written in hexadecimal (02 41 0D)"));
    // The enum value travels as item data, which mode() and setMode() use, so the order of the
    // items does not matter to them.
    for (const SendMode mode : {SendMode::Text, SendMode::Hex})
        m_mode->addItem(SendModeName(mode), int(mode));
    m_text->setObjectName(QStringLiteral("SendText"));
    m_text->setAccessibleName(QStringLiteral("Line to send"));
    m_text->setPlaceholderText(QStringLiteral("Line to send"));
    m_text->installEventFilter(this);
    m_lineEnd->setObjectName(QStringLiteral("LineEnd"));
    m_lineEnd->setAccessibleName(QStringLiteral("Line end"));
    m_lineEnd->setToolTip(QStringLiteral("What follows a line of text on the wire"));
    for (const LineEnd end : {LineEnd::None, LineEnd::Cr, LineEnd::Lf, LineEnd::CrLf})
        m_lineEnd->addItem(LineEndName(end), int(end));
    // Uses the enum value as an index, which holds only while the loop above adds the line ends in
    // enum order. Set before the signals are connected, so the default is not announced as a
    // change.
    m_lineEnd->setCurrentIndex(int(LineEnd::Cr));
    m_send->setObjectName(QStringLiteral("Send"));
    m_send->setAutoDefault(false); // Return in the line sends it; no button takes it first

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_mode);
    row->addWidget(m_text, 1);
    row->addWidget(m_lineEnd);
    row->addWidget(m_send);

    connect(m_text, &QLineEdit::returnPressed, this, &SendLine::submit);
    connect(m_send, &QPushButton::clicked, this, &SendLine::submit);
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] {
        // Hex bytes are sent as written: a line end is one of them when it is wanted.
        m_lineEnd->setEnabled(mode() == SendMode::Text);
        emit modeChanged(mode());
    });
    connect(m_lineEnd, &QComboBox::currentIndexChanged, this, [this] { emit lineEndChanged(lineEnd()); });
}

SendMode SendLine::mode() const
{
    return SendMode(m_mode->currentData().toInt());
}

// A real change emits modeChanged just as a choice by the user does; setting the current mode
// again emits nothing.
void SendLine::setMode(SendMode mode)
{
    m_mode->setCurrentIndex(m_mode->findData(int(mode)));
}

LineEnd SendLine::lineEnd() const
{
    return LineEnd(m_lineEnd->currentData().toInt());
}

void SendLine::setLineEnd(LineEnd end)
{
    m_lineEnd->setCurrentIndex(m_lineEnd->findData(int(end)));
}

void SendLine::submit()
{
    const QString text = m_text->text();
    QString error;
    // In text mode an empty field still yields its line end, so Return alone sends 0D with CR
    // chosen. Empty hex, or empty text with no line end, yields no bytes and stops at the check
    // below.
    const std::optional<QByteArray> bytes = SendLineBytes(text, mode(), lineEnd(), &error);
    if (!bytes) {
        emit refused(error);
        return;
    }
    if (bytes->isEmpty() || !m_sender || !m_sender(*bytes))
        return;
    m_history.add(text);
    m_text->clear();
}

bool SendLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        std::optional<QString> recalled;
        if (key->key() == Qt::Key_Up && key->modifiers() == Qt::NoModifier)
            recalled = m_history.older(m_text->text());
        else if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier)
            recalled = m_history.newer();
        else
            return QWidget::eventFilter(watched, event);
        if (recalled)
            m_text->setText(*recalled);
        // Plain Up and Down are consumed even when the history has nothing to give, so the field
        // never sees them.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

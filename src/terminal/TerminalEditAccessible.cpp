/*
 * Answers a screen reader's text queries by translating between its flat character offsets and the
 * log control's line-and-column positions. Offsets are converted by offset() and position(), which
 * ask the TerminalLines the control shows at that moment; nothing is cached. Offsets count from
 * the oldest line kept, so they shift when lines are dropped from the top, while positions do not.
 */
#include "terminal/TerminalEditAccessible.h"

#include "terminal/TerminalEdit.h"
#include "terminal/TerminalLines.h"

#include <QAccessibleWidget>

namespace {
// What a screen reader reads of the log: its text, the caret, the selection and where each
// character is, as a text box tells them.
class AccessibleLog : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleLog(TerminalEdit* log) : QAccessibleWidget(log, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets a void*, so the cast to the text base has to happen here: the object's
        // two bases lie at different addresses.
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.readOnly = log()->isReadOnly();
        s.editable = !log()->isReadOnly();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return log()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && log()->hasSelection()) {
            *start = offset(log()->selectionStart());
            *end = offset(log()->selectionEnd());
        }
    }
    int selectionCount() const override { return log()->hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { log()->setCaret(log()->caret()); }
    void setSelection(int, int start, int end) override { log()->select(position(start), position(end)); }
    int cursorPosition() const override { return offset(log()->caret()); }
    void setCursorPosition(int at) override { log()->setCaret(position(at)); }
    QString text(int start, int end) const override
    {
        return lines() ? lines()->text(position(start), position(end)) : QString();
    }
    // characters() counts one more than the text holds: lines "ab" and "c" are 3 characters, 1
    // line end and 1 more, so 5 becomes 4, and an empty log gives 0.
    int characterCount() const override { return lines() ? int(lines()->characters() - 1) : 0; }
    QRect characterRect(int at) const override
    {
        const QPoint corner = log()->pointFor(position(at));
        const QPoint next = log()->pointFor(position(at + 1));
        // A character reaches to the start of the next one; at a line's end the next one is on
        // another row, so the width falls back to 1.
        const int width = next.y() == corner.y() && next.x() > corner.x() ? next.x() - corner.x() : 1;
        return QRect(log()->viewport()->mapToGlobal(corner), QSize(width, log()->lineHeight()));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return offset(log()->positionAt(log()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override { log()->setCaret(position(start)); }
    QString attributes(int at, int* start, int* end) const override
    {
        *start = *end = at;
        return {};
    }

private:
    TerminalEdit* log() const { return static_cast<TerminalEdit*>(widget()); }
    const TerminalLines* lines() const { return log()->lines(); }
    int offset(TerminalEdit::Position at) const { return lines() ? int(lines()->offsetOf(at)) : 0; }
    TerminalEdit::Position position(int at) const
    {
        return lines() ? lines()->positionOf(at) : TerminalEdit::Position{};
    }
};

} // namespace

QAccessibleInterface* AccessibleTerminalLog(const QString& className, QObject* object)
{
    // The name is compared before the cast, which checks nothing itself. Null tells Qt that this
    // factory does not handle the class.
    if (className == QLatin1String("TerminalEdit") && object && object->isWidgetType())
        return new AccessibleLog(static_cast<TerminalEdit*>(object));
    return nullptr;
}

/*
 * Gives each AnswerBox its own accessibility object, made by a factory that the first box's
 * constructor registers with Qt; that object reads the live widget and leaves the rest to
 * QAccessibleWidget.
 */
#include "ui/AnswerBox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace {
class AccessibleAnswerBox : public QAccessibleWidget {
public:
    explicit AccessibleAnswerBox(AnswerBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        // Only the value is the held text; the name falls through to the base class, which uses
        // the accessible name set on the widget.
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = box()->isEditable();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override
    {
        // Each action added here needs its branch in doAction.
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    AnswerBox* box() const { return static_cast<AnswerBox*>(widget()); }
};

QAccessibleInterface* accessibleAnswerBox(const QString& className, QObject* object)
{
    // Must equal the class name Q_OBJECT records; the match also justifies the cast. Null lets Qt
    // try elsewhere.
    if (className == QLatin1String("AnswerBox") && object && object->isWidgetType())
        return new AccessibleAnswerBox(static_cast<AnswerBox*>(object));
    return nullptr;
}
} // namespace

AnswerBox::AnswerBox(QWidget* parent) : QComboBox(parent)
{
    // A static initialiser runs once, however many boxes are made.
    static const bool accessible = (QAccessible::installFactory(accessibleAnswerBox), true);
    Q_UNUSED(accessible);
}

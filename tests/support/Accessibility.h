#pragma once
#include <QAccessible>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

// What a screen reader says for the controls of a window: every visible control the user acts
// on (buttons, boxes, lists, text fields, progress bars) must have a name made of words.
namespace Accessibility {

inline bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::ProgressBar:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

// "objectName (Class): name" of each control whose name is empty or holds no word (a caption
// such as "-->" is said sign by sign).
inline QStringList unnamedControls(QWidget* window)
{
    QStringList unnamed;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    for (QWidget* widget : widgets) {
        if (widget != window && !widget->isVisibleTo(window))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face || !isControl(face->role()))
            continue;
        const QString name = face->text(QAccessible::Name);
        if (!name.contains(word))
            unnamed << QStringLiteral("%1 (%2): \"%3\"")
                           .arg(widget->objectName(), QLatin1String(widget->metaObject()->className()), name);
    }
    return unnamed;
}

} // namespace Accessibility

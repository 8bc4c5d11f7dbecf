/*
 * Paints a check box in two steps: the style draws it without a caption, then the painter writes
 * the caption, wrapped, into the style's contents rectangle.
 */
#include "editor/WrappingCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void WrappingCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Copied before the option's text is cleared, since the second step still needs it.
    const QString caption = option.text;
    option.text.clear();
    style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
    const QRect textRect = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect, Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic,
                     caption);
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const
{
    // The whole widget takes the click, so each line of a wrapped caption does too.
    return rect().contains(pos);
}

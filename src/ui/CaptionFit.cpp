#include "ui/CaptionFit.h"

#include "ui/WrappingButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

namespace {
constexpr qreal SmallestPoints = 6;
constexpr qreal Step = 0.25;
// Style sheets often size fonts in pixels; 8 px is about 6 points.
constexpr int SmallestPixels = 8;
constexpr int Unbounded = 100000;

bool within(QSize need, QSize room)
{
    return need.width() <= room.width() && need.height() <= room.height();
}

bool labelFits(const QLabel* label, const QFont& font)
{
    const QFontMetrics fm(font);
    const int m = label->margin();
    const QRect area = label->contentsRect().adjusted(m, m, -m, -m);
    int flags = Qt::TextExpandTabs;
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    if (label->buddy())
        flags |= Qt::TextShowMnemonic;
    return within(fm.boundingRect(area, flags, label->text()).size(), area.size());
}

// The indicator, its spacing and the caption beside it, as the style sizes a check box; only the
// caption has to fit the height, the style draws the indicator within the box.
bool checkBoxFits(const QCheckBox* box, const QFont& font)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QStyle* style = box->style();
    const QFontMetrics fm(font);
    const int beside = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) +
                       style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
    const QSize text = box->inherits("WrappingCheckBox")
                           ? fm.boundingRect(QRect(0, 0, std::max(box->width() - beside, 1), Unbounded),
                                             Qt::TextWordWrap | Qt::TextShowMnemonic, box->text())
                                 .size()
                           : fm.size(Qt::TextShowMnemonic, box->text());
    QSize need = style->sizeFromContents(QStyle::CT_CheckBox, &option, text, box);
    need.setHeight(text.height());
    return within(need, box->size());
}

// The caption inside the style's margin and frame; a style's wish for a wider button is no need.
bool pushButtonFits(const QPushButton* button, const QFont& font)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle* style = button->style();
    int around = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
                 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    if (button->autoDefault())
        around += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
    const QFontMetrics fm(font);
    const QSize text =
        qobject_cast<const WrappingButton*>(button)
            ? fm.boundingRect(QRect(0, 0, std::max(button->width() - around, 1), Unbounded),
                              Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, button->text())
                  .size()
            : fm.size(Qt::TextShowMnemonic, button->text());
    return within(text + QSize(around, around), button->size());
}

bool fits(const QWidget* control, const QFont& font)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text().trimmed().isEmpty() || label->textFormat() == Qt::RichText ||
               labelFits(label, font);
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return box->text().isEmpty() || checkBoxFits(box, font);
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return button->text().isEmpty() || pushButtonFits(button, font);
    return true;
}
// One step smaller, in the unit the font is sized in; false at the smallest.
bool shrink(QFont& font)
{
    if (font.pointSizeF() > 0) {
        if (font.pointSizeF() - Step < SmallestPoints)
            return false;
        font.setPointSizeF(font.pointSizeF() - Step);
        return true;
    }
    if (font.pixelSize() - 1 < SmallestPixels)
        return false;
    font.setPixelSize(font.pixelSize() - 1);
    return true;
}

bool underStyleSheet(const QWidget* control)
{
    if (!qApp->styleSheet().isEmpty())
        return true;
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (!w->styleSheet().isEmpty())
            return true;
    return false;
}
} // namespace

namespace CaptionFit {
void setCaptionFont(QWidget* control, const QFont& font)
{
    // A style sheet's font wins over setFont; the control's own sheet wins over every other.
    if (!underStyleSheet(control)) {
        control->setFont(font);
        return;
    }
    const QString size = font.pointSizeF() > 0 ? QString::number(font.pointSizeF()) + QLatin1String("pt")
                                               : QString::number(font.pixelSize()) + QLatin1String("px");
    control->setStyleSheet(QStringLiteral("font-size: %1;").arg(size));
    control->ensurePolished();
}

bool fitCaption(QWidget* control)
{
    // The font the control will show with: an application style sheet applies on polishing.
    control->ensurePolished();
    QFont font = control->font();
    if (auto* tool = qobject_cast<QToolButton*>(control)) {
        // Its style sizes it (a menu's arrow too): each smaller font is tried on the button itself.
        while (!tool->text().isEmpty() && !within(tool->sizeHint(), tool->size()) && shrink(font))
            setCaptionFont(tool, font);
        return tool->text().isEmpty() || within(tool->sizeHint(), tool->size());
    }
    if (fits(control, font))
        return true;
    while (shrink(font)) {
        if (fits(control, font)) {
            setCaptionFont(control, font);
            return true;
        }
    }
    setCaptionFont(control, font);
    return false;
}

void fitCaptions(QWidget* window)
{
    for (QWidget* control : window->findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control) ||
            qobject_cast<QPushButton*>(control) || qobject_cast<QToolButton*>(control))
            fitCaption(control);
}
} // namespace CaptionFit

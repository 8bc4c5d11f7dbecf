#pragma once
#include <QFont>

// The fixed-pitch face of the editor, the pickers and the terminal: Courier 9.75 point, or the
// desktop's nearest fixed-pitch face where Courier is missing.
inline QFont CourierFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(9.75);
    return font;
}

#pragma once
#include "Twips.h"

#include <QRect>
#include <optional>

// Where the terminal's controls go for an outer window size, in twips (15 to a pixel).
struct TerminalLayout {
    QRect text1;    // Text1
    QRect command1; // Command1, "&Clear"
    QRect command2; // Command2, "&Exit"
};

inline constexpr int TwipsPerPixel = Twips::PerPixel;
// The sizable frame of the original window around its client area, so the rule gives the
// same layout whatever frame the window manager draws.
inline constexpr int FrameWidthTwips = 120;
inline constexpr int FrameHeightTwips = 405;

// Nothing when the window is too small for the rule (narrower than 345 or lower than 1140 twips).
inline std::optional<TerminalLayout> LayoutTerminal(int outerWidth, int outerHeight)
{
    if (outerWidth - 345 < 0 || outerHeight - 1140 < 0)
        return std::nullopt;
    TerminalLayout l;
    l.text1 = QRect(120, 60, outerWidth - 345, outerHeight - 1140);
    l.command1 = QRect(120, outerHeight - 950, 855, 495);
    l.command2 = QRect(outerWidth - 1100, outerHeight - 950, 855, 495);
    return l;
}

inline QRect TwipsToPixels(const QRect& r)
{
    return Twips::rect(r.x(), r.y(), r.width(), r.height());
}

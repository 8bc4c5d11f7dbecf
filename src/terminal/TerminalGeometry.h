#pragma once
#include "ui/Twips.h"

#include <QRect>
#include <optional>

// Where the terminal's controls go for an outer window size, in twips (15 to a pixel).
struct TerminalLayout {
    QRect terminalLog;
    QRect clearButton; // "&Clear"
    QRect exitButton;  // "&Exit"
    QRect sendLine;    // the send line between the log and the buttons; empty when there is no room
};

inline constexpr int TwipsPerPixel = Twips::PerPixel;
// The sizable frame of the original window around its client area, so the rule gives the
// same layout whatever frame the window manager draws.
inline constexpr int FrameWidthTwips = 120;
inline constexpr int FrameHeightTwips = 405;
// The send line's row (at least this high, or as high as its controls need at the desktop's
// font) and the gap above it are taken from the log's height. The window starts that much
// higher than the log alone needs, so the log keeps its first size.
inline constexpr int SendLineHeightTwips = 375;
inline constexpr int SendLineGapTwips = 60;
inline constexpr int InitialWidthTwips = 4800;
inline constexpr int InitialLogWindowHeightTwips = 5610;

// Nothing when the window is too small for the rule (narrower than 345 or lower than 1140 twips).
inline std::optional<TerminalLayout> LayoutTerminal(int outerWidth, int outerHeight,
                                                    int sendLineHeight = SendLineHeightTwips)
{
    if (outerWidth - 345 < 0 || outerHeight - 1140 < 0)
        return std::nullopt;
    TerminalLayout l;
    const int logHeight = outerHeight - 1140;
    const int row = sendLineHeight + SendLineGapTwips;
    // A window too low for a usable log beside the send line keeps the log alone.
    const bool room = logHeight - row >= sendLineHeight;
    l.terminalLog = QRect(120, 60, outerWidth - 345, room ? logHeight - row : logHeight);
    if (room)
        l.sendLine = QRect(120, 60 + logHeight - sendLineHeight, outerWidth - 345, sendLineHeight);
    l.clearButton = QRect(120, outerHeight - 950, 855, 495);
    l.exitButton = QRect(outerWidth - 1100, outerHeight - 950, 855, 495);
    return l;
}

inline QRect TwipsToPixels(const QRect& r)
{
    return Twips::rect(r.x(), r.y(), r.width(), r.height());
}

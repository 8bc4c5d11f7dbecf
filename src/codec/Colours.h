#pragma once
#include <QtGlobal>

// An RGB colour as 0xRRGGBB; the same integer type as QRgb, without needing QtGui.
using Rgb = unsigned int;

// The editor colours. They carry meaning and are compared exactly, as RGB.
inline constexpr Rgb PlainColour = 0x000000;
inline constexpr Rgb SeparatorColour = 0x00A000;
inline constexpr Rgb AsciiTokenColour = 0xFF00FF;
inline constexpr Rgb ControlTokenColour = 0xFF0000;
inline constexpr Rgb PrintTokenColour = 0x0000FF;

// Colours hold only RGB (no alpha) so that equality is a plain integer compare.
inline constexpr Rgb rgbOnly(Rgb c)
{
    return c & 0xFFFFFF;
}

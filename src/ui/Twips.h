#pragma once
#include <QRect>
#include <QtGlobal>
#include <algorithm>
#include <limits>

// Window geometry is kept in twips (1/1440 inch); at Qt's logical 96 dpi a pixel is 15 twips.
// Every conversion between the two goes through here.
namespace Twips {
inline constexpr int PerPixel = 15;
// To the nearest pixel, halves away from zero; any int converts without overflow.
inline constexpr int toPixels(int twips)
{
    const qint64 t = twips;
    return int((t + (t >= 0 ? PerPixel / 2 : -(PerPixel / 2))) / PerPixel);
}
// Saturates instead of overflowing.
inline constexpr int fromPixels(int pixels)
{
    const qint64 t = qint64(pixels) * PerPixel;
    return int(std::clamp<qint64>(t, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
inline QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}
} // namespace Twips

#pragma once
#include <QRect>

// Window geometry is kept in twips (1/1440 inch); at Qt's logical 96 dpi a pixel is 15 twips.
namespace Twips {
inline constexpr int PerPixel = 15;
inline int toPixels(int twips)
{
    return (twips + (twips >= 0 ? PerPixel / 2 : -PerPixel / 2)) / PerPixel;
}
inline int fromPixels(int pixels)
{
    return pixels * PerPixel;
}
inline QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}
} // namespace Twips

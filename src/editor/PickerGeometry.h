#pragma once
#include <QRect>
#include <QSize>

// The pickers are laid out in twips; at Qt's logical 96 dpi a pixel is 15 twips.
namespace PickerGeometry {
inline int pixels(int twips)
{
    return (twips + 7) / 15;
}
inline QRect rect(int left, int top, int width, int height)
{
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}
inline QSize size(int width, int height)
{
    return QSize(pixels(width), pixels(height));
}
} // namespace PickerGeometry

#pragma once
#include "ui/Twips.h"

#include <QRect>
#include <QSize>

// The pickers' places in twips, converted as every window's are.
namespace PickerGeometry {
inline QRect rect(int left, int top, int width, int height)
{
    return Twips::rect(left, top, width, height);
}
inline QSize size(int width, int height)
{
    return QSize(Twips::toPixels(width), Twips::toPixels(height));
}
} // namespace PickerGeometry

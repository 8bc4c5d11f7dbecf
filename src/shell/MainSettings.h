#pragma once
#include "shell/FileCommands.h"

#include <QList>
#include <QRect>
#include <Qt>

class LinkController;
class QWidget;

// The main window's settings: folders, the main port, the window's placement.
namespace MainSettings {
FileFolders readFolders();
void writeFolders(const FileFolders& folders);
// A stored value the port refuses falls back to the first-run value.
void readPort(LinkController& link);
void writePort(const LinkController& link);

// The stored placement of the window, in twips as stored (0 when absent), and its state.
struct Placement {
    int left = 0, top = 0, width = 0, height = 0;
    Qt::WindowState state = Qt::WindowNoState;
};
Placement readPlacement();

// The main window's outer size, as the settings store it and the layout's rules read it, is its
// client size plus the frame, and never below the minimum; all in twips.
inline constexpr int FrameWidthTwips = 120;
inline constexpr int FrameHeightTwips = 300;
inline constexpr int MinimumOuterWidthTwips = 7725;
inline constexpr int MinimumOuterHeightTwips = 5600;
// The window's outer size in twips: a window at its minimum size is a pixel short of the minimum
// in twips, and counts as the minimum.
QSize outerSizeTwips(const QWidget& window);

// A window's outer rectangle in pixels, wide enough for stored values of any size.
struct WantedRect {
    qint64 left = 0, top = 0, width = 0, height = 0;
};
// Where a window asked for at `wanted` goes among screens of the given available geometries
// (the primary first): on the screen it overlaps most, or the nearest, moved inside it and
// shrunk to fit, but never below `minimum`. When `minimum` does not fit there, `firstRun` at
// the primary screen's top left corner.
QRect fitToScreens(const WantedRect& wanted, const QList<QRect>& screens, const QSize& minimum,
                   const QSize& firstRun);
void writePlacement(const QWidget& window);
} // namespace MainSettings

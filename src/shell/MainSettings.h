#pragma once
#include "FileCommands.h"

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
void writePlacement(const QWidget& window);
} // namespace MainSettings

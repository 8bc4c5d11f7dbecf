#pragma once
#include <QIcon>

class QWidget;

// The program's icon: the desktop's icon theme first, the renderings built into the program
// where no theme has it (a build tree, a moved prefix).
QIcon QuilletIcon();

// The renderings built into the program. They are decoded when something first draws them, so a
// platform that shows no window icons (offscreen, Wayland) never spends time on them.
QIcon BuiltInIcon();

// Gives the application its icon for the window: the built-in renderings at once and, once the
// window has first been painted, the theme's where the desktop's icon theme has one. Looking an
// icon up reads the theme's whole index, which under X would delay the first paint by a quarter.
void SetApplicationIcon(QWidget* window);

#pragma once
#include <QIcon>

// The program's icon: the desktop's icon theme first, the renderings built into the program
// where no theme has it (a build tree, a moved prefix).
QIcon QuilletIcon();

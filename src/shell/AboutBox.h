#pragma once
#include <QString>

class QWidget;

// The about box: version, copyright and how to reach us, lines separated by empty lines
// (CR LF line breaks).
QString AboutText();

// The `about` command: a message box without icon, OK, titled "Quillet".
void ShowAbout(QWidget* parent);

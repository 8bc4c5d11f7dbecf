// The floor for the window's start-up: a bare QMainWindow with a menu bar (the program's five
// menus and commands, as titles) and a QTextEdit, shown and painted. With --editor-font the
// QTextEdit shows the ticket editor's own face (Courier 9.75 points, or the face the desktop puts
// in its place), which the first paint of any ticket editor has to load.
#include "ui/Fonts.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTextEdit>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* title : {"&File", "&K4750 Communications", "&Control Codes", "&Print Codes",
                              "&ASCII Codes", "&Terminal Window", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(title));
    auto* edit = new QTextEdit;
    if (argc > 1 && std::strcmp(argv[1], "--editor-font") == 0)
        edit->setFont(CourierFont());
    window.setCentralWidget(edit);
    window.resize(507, 380);
    window.show();
    return app.exec();
}

// The floor for the window's start-up: a bare QMainWindow with a menu bar (the program's five
// menus and commands, as titles) and a QTextEdit, shown and painted.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTextEdit>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* title : {"&File", "&K4750 Communications", "&Control Codes", "&Print Codes",
                              "&ASCII Codes", "&Terminal Window", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(title));
    window.setCentralWidget(new QTextEdit);
    window.resize(507, 380);
    window.show();
    return app.exec();
}

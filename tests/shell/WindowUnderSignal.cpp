// The main window as a program of its own, for a test that signals it mid-download: it keeps
// its settings in the folder given, opens the block file given, installs what the program's
// main() installs for signals, clicks Down load and says "downloading" once the transfer runs.
#include "ScriptedDialogs.h"
#include "TestSettings.h"
#include "shell/EndOnSignals.h"
#include "shell/LinkController.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: window-under-signal SETTINGS-FOLDER BLOCK-FILE\n", stderr);
        return 2;
    }
    KeepSettingsIn(QString::fromLocal8Bit(argv[1]), QStringLiteral("window-under-signal"));
    ScriptedDialogs dialogs;
    dialogs.answers = {QMessageBox::Ok}; // the printer is ready to capture
    MainWindow window;
    window.Form_Load(QString::fromLocal8Bit(argv[2]));
    EndOnSignals(window);
    window.show();
    QObject::connect(window.link(), &LinkController::stateChanged, &window, [](LinkController::State state) {
        if (state == LinkController::State::Downloading) {
            std::fputs("downloading\n", stdout);
            std::fflush(stdout);
        }
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("DownloadButton")), Qt::LeftButton);
    return app.exec();
}

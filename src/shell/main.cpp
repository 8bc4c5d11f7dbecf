#include "AppIcon.h"
#include "Form1.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char* Usage = "Usage: quillet [FILE.K4B | FILE.K4T]\n"
                    "Prepares the tickets of the K4750 ticket printer.\n\n"
                    "  FILE.K4B    open a ticket block file\n"
                    "  FILE.K4T    open a ticket file\n"
                    "  --help      show this text\n"
                    "  --version   show the version\n";

bool haveDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true; // the user chose a platform (offscreen, vnc, ...)
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillet %s\n", QUILLET_VERSION);
            return 0;
        }
    }
    if (!haveDisplay()) {
        std::fputs(
            "quillet: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
            "set).\nRun it in a desktop session, or try quillet-cli for work without a window.\n",
            stderr);
        return 1;
    }

    QApplication app(argc, argv);
    // The window's measures are those of a small 8-point dialog font; larger default fonts
    // would clip the captions of its narrow controls.
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
    // The settings live under the executable's own name.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setOrganizationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillet.Quillet"));

    // Everything after the program name is one path, as the user typed it.
    const QString commandLine = QCoreApplication::arguments().mid(1).join(u' ');

    Form1 window;
    SetApplicationIcon(&window);
    window.Form_Load(commandLine);
    window.showAsStored();
    return app.exec();
}

#include "files/FileNames.h"
#include "files/SafeFile.h"
#include "files/SettingsFile.h"
#include "shell/AppIcon.h"
#include "shell/EndOnSignals.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QIcon>

#include <cerrno>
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

// The text of --help or --version reaches standard output, or the program says why not.
int printed(const QByteArray& text)
{
    if (std::fputs(text.constData(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "quillet: Cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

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
    IgnoreFileSizeSignal();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return printed(Usage);
        if (std::strcmp(argv[i], "--version") == 0)
            return printed("quillet " QUILLET_VERSION "\n");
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
    const QString name = ExecutableSettingsName();
    UseSettingsOf(name);
    GuardSettingsFile(name, name);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillet.Quillet"));

    // Everything after the program name is one path, as the user typed it, and as the bytes it
    // is: a name that is not UTF-8 names that file (Qt has taken its own options out of argv).
    const QString commandLine = ArgumentsFromBytes(argc, argv).join(u' ');

    MainWindow window;
    SetApplicationIcon(&window);
    window.Form_Load(commandLine);
    EndOnSignals(window);
    window.showAsStored();
    return app.exec();
}

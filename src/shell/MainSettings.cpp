#include "MainSettings.h"

#include "LeadingNumber.h"
#include "LinkController.h"
#include "Twips.h"

#include <QSettings>
#include <QWidget>

namespace {
const QString DefaultPortSettings = QStringLiteral("9600,n,8,1");
// The window's outer size is its client size plus the frame, as the settings store it.
constexpr int FrameWidthTwips = 120;
constexpr int FrameHeightTwips = 300;
} // namespace

namespace MainSettings {
FileFolders readFolders()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Folders"));
    FileFolders folders;
    folders.loadTicket = settings.value(QStringLiteral("LoadTicket")).toString();
    folders.saveTicket = settings.value(QStringLiteral("SaveTicket")).toString();
    folders.loadList = settings.value(QStringLiteral("LoadList")).toString();
    folders.saveList = settings.value(QStringLiteral("SaveList")).toString();
    return folders;
}

void writeFolders(const FileFolders& folders)
{
    QSettings settings;
    settings.setValue(QStringLiteral("Folders/LoadTicket"), folders.loadTicket);
    settings.setValue(QStringLiteral("Folders/SaveTicket"), folders.saveTicket);
    settings.setValue(QStringLiteral("Folders/LoadList"), folders.loadList);
    settings.setValue(QStringLiteral("Folders/SaveList"), folders.saveList);
}

void readPort(LinkController& link)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Communications"));
    const int port =
        RoundHalfEven(LeadingNumber(settings.value(QStringLiteral("COM"), QStringLiteral("1")).toString()));
    if (!link.setPortNumber(port))
        link.setPortNumber(1);
    if (!link.setPortSettings(settings.value(QStringLiteral("Settings"), DefaultPortSettings).toString()))
        link.setPortSettings(DefaultPortSettings);
}

void writePort(const LinkController& link)
{
    QSettings settings;
    settings.setValue(QStringLiteral("Communications/COM"), QString::number(link.portNumber()));
    settings.setValue(QStringLiteral("Communications/Settings"), link.portSettings());
}

Placement readPlacement()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("WindowSize"));
    const auto number = [&](const char* key) {
        return RoundHalfEven(LeadingNumber(settings.value(QLatin1String(key)).toString()));
    };
    Placement placement{number("Left"), number("Top"), number("Width"), number("Height")};
    switch (number("State")) {
    case 1:
        placement.state = Qt::WindowMinimized;
        break;
    case 2:
        placement.state = Qt::WindowMaximized;
        break;
    default:
        break;
    }
    return placement;
}

void writePlacement(const QWidget& window)
{
    QSettings settings;
    const int state = window.isMinimized() ? 1 : window.isMaximized() ? 2 : 0;
    settings.setValue(QStringLiteral("WindowSize/State"), QString::number(state));
    if (state == 0) {
        const QRect frame = window.frameGeometry();
        settings.setValue(QStringLiteral("WindowSize/Top"), QString::number(Twips::fromPixels(frame.top())));
        settings.setValue(QStringLiteral("WindowSize/Left"),
                          QString::number(Twips::fromPixels(frame.left())));
        settings.setValue(QStringLiteral("WindowSize/Width"),
                          QString::number(Twips::fromPixels(window.width()) + FrameWidthTwips));
        settings.setValue(QStringLiteral("WindowSize/Height"),
                          QString::number(Twips::fromPixels(window.height()) + FrameHeightTwips));
    }
    settings.sync();
}
} // namespace MainSettings

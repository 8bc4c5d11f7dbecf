#include "MainSettings.h"

#include "LeadingNumber.h"
#include "LinkController.h"
#include "StoredSettings.h"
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
    folders.loadTicket = StoredText(settings, QStringLiteral("LoadTicket"));
    folders.saveTicket = StoredText(settings, QStringLiteral("SaveTicket"));
    folders.loadList = StoredText(settings, QStringLiteral("LoadList"));
    folders.saveList = StoredText(settings, QStringLiteral("SaveList"));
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
    const QSettings settings;
    link.setPortNumber(StoredPortNumber(settings));
    if (!link.setPortSettings(StoredPortSettings(settings)))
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
        return RoundHalfEven(LeadingNumber(StoredText(settings, QLatin1String(key))));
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

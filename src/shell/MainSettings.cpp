/*
 * Moves the main window's settings between the settings store and the program: folders, the main
 * port and the window's placement. Stored sizes and positions are twips, while fitToScreens works
 * in pixels, so the caller converts between readPlacement and fitToScreens. The placement is
 * written so that the last normal rectangle outlives a session that ends minimised or maximised.
 * Screen arithmetic is done in 64 bits, because stored numbers may be of any size.
 */
#include "shell/MainSettings.h"

#include "codec/LeadingNumber.h"
#include "link/SerialSettings.h"
#include "link/StoredSettings.h"
#include "shell/LinkController.h"
#include "ui/Twips.h"

#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace MainSettings {
QSize outerSizeTwips(const QWidget& window)
{
    // A client width of 7000 twips gives 7120 with the frame, which is below 7725, so 7725 is
    // returned.
    return {std::max(Twips::fromPixels(window.width()) + FrameWidthTwips, MinimumOuterWidthTwips),
            std::max(Twips::fromPixels(window.height()) + FrameHeightTwips, MinimumOuterHeightTwips)};
}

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
        link.setPortSettings(DefaultSerialSettings);
}

void writePort(const LinkController& link)
{
    QSettings settings;
    StorePort(settings, link.portNumber(), link.portSettings());
}

Placement readPlacement()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("WindowSize"));
    // Values are stored as text; the number at the start of the text counts, rounded to a whole
    // one.
    const auto number = [&](const char* key) {
        return RoundHalfEven(LeadingNumber(StoredText(settings, QLatin1String(key))));
    };
    Placement placement{number("Left"), number("Top"), number("Width"), number("Height")};
    // The codes mirror writePlacement: 1 minimised, 2 maximised. Any other number leaves the
    // window normal.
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
    // Position and size are stored for a normal window only. A maximised one would otherwise
    // overwrite the rectangle to return to with the screen's own.
    if (state == 0) {
        const QRect frame = window.frameGeometry();
        settings.setValue(QStringLiteral("WindowSize/Top"), QString::number(Twips::fromPixels(frame.top())));
        settings.setValue(QStringLiteral("WindowSize/Left"),
                          QString::number(Twips::fromPixels(frame.left())));
        // It must not come back smaller than the minimum.
        const QSize outer = outerSizeTwips(window);
        settings.setValue(QStringLiteral("WindowSize/Width"), QString::number(outer.width()));
        settings.setValue(QStringLiteral("WindowSize/Height"), QString::number(outer.height()));
    }
    settings.sync();
}
namespace {
qint64 overlap(const WantedRect& w, const QRect& s)
{
    // Left plus width is used because QRect::right() is one pixel less. A window at 100, 800 wide,
    // on a screen from 0 to 1920 gives 900 - 100 = 800.
    const qint64 across =
        std::min<qint64>(w.left + w.width, qint64(s.left()) + s.width()) - std::max<qint64>(w.left, s.left());
    const qint64 down =
        std::min<qint64>(w.top + w.height, qint64(s.top()) + s.height()) - std::max<qint64>(w.top, s.top());
    // Both extents must be positive: two negative ones, from a screen diagonally away, would
    // multiply to a positive area.
    return across > 0 && down > 0 ? across * down : 0;
}

// How far the wanted rectangle's centre lies outside a screen (0 inside), in each direction summed.
qint64 distance(const WantedRect& w, const QRect& s)
{
    const qint64 cx = w.left + w.width / 2, cy = w.top + w.height / 2;
    // The last pixel inside is from + length - 1. A centre at 2000 on a screen from 0, 1920 long,
    // is 2000 - 1919 = 81 outside.
    const auto outside = [](qint64 c, qint64 from, qint64 length) {
        return c < from ? from - c : c >= from + length ? c - (from + length - 1) : 0;
    };
    return outside(cx, s.left(), s.width()) + outside(cy, s.top(), s.height());
}
} // namespace

QRect fitToScreens(const WantedRect& wanted, const QList<QRect>& screens, const QSize& minimum,
                   const QSize& firstRun)
{
    if (screens.isEmpty())
        return QRect(QPoint(0, 0), firstRun);
    QRect screen = screens.first();
    // Starting below zero lets the first screen win even without overlap; the strict comparison
    // then keeps the earlier screen on a tie.
    qint64 best = -1;
    for (const QRect& s : screens) {
        const qint64 area = overlap(wanted, s);
        if (area > best) {
            best = area;
            screen = s;
        }
    }
    // No screen shows any part of the window, so the one closest to its centre is taken.
    if (best == 0) {
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (const QRect& s : screens)
            if (const qint64 d = distance(wanted, s); d < nearest) {
                nearest = d;
                screen = s;
            }
    }
    // This test also protects the clamps below: std::clamp needs its lower bound not to exceed its
    // upper one.
    if (minimum.width() > screen.width() || minimum.height() > screen.height()) {
        const QRect primary = screens.first();
        return QRect(primary.topLeft(), firstRun.boundedTo(primary.size()).expandedTo(minimum));
    }
    // The size is settled before the position, whose upper bound depends on it. Wanted at 1800 and
    // 800 wide on a 1920 screen from 0, the window may start at 1120 at most and is moved there.
    const qint64 width = std::clamp<qint64>(wanted.width, minimum.width(), screen.width());
    const qint64 height = std::clamp<qint64>(wanted.height, minimum.height(), screen.height());
    const qint64 left =
        std::clamp<qint64>(wanted.left, screen.left(), qint64(screen.left()) + screen.width() - width);
    const qint64 top =
        std::clamp<qint64>(wanted.top, screen.top(), qint64(screen.top()) + screen.height() - height);
    return QRect(int(left), int(top), int(width), int(height));
}
} // namespace MainSettings

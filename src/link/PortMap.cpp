/*
 * Translates between COM numbers and device paths, and lists the ports a user can choose from. A
 * number is looked up in the "Ports" settings on each call, falling back to the ttyS name, so no
 * mapping is cached here. The chooser list merges two sources: numbers with a stored entry come
 * first, then detected ports that no entry resolves to. Paths are compared after links are
 * resolved, so a by-id link and its ttyUSB name count as one port.
 */
#include "link/PortMap.h"

#include "link/StoredSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

#include <algorithm>

namespace {
QString portKey(int number)
{
    return QStringLiteral("Ports/COM%1").arg(number);
}
} // namespace

QString StableNameOf(const QString& device)
{
    // A path already in the by-id folder is returned as it stands, without checking that it
    // exists, so an unplugged adapter keeps its stable name.
    const QString byIdFolder = QStringLiteral("/dev/serial/by-id");
    if (QFileInfo(device).absolutePath() == byIdFolder)
        return device;
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QDir byId(byIdFolder);
    // QDir::System is needed because the links lead to device nodes, which QDir::Files alone
    // leaves out.
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    return {};
}

QString DeviceForPort(int number)
{
    return DeviceForPort(QSettings(), number);
}

QString DeviceForPort(const QSettings& settings, int number)
{
    // An entry of nothing but blanks counts as no entry; MappedPortNumbers() applies the same
    // test, so the two agree on which numbers are set.
    const QString stored = StoredText(settings, portKey(number)).trimmed();
    if (!stored.isEmpty())
        return stored;
    // COM numbers start at 1 and ttyS numbers at 0: COM1 is /dev/ttyS0. The number is not checked
    // here.
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
}

void SetDeviceForPort(int number, const QString& device)
{
    QSettings settings;
    if (device.isEmpty())
        settings.remove(portKey(number));
    else
        settings.setValue(portKey(number), device);
}

QString PortLabel(int number, const QString& device)
{
    if (number <= 0)
        return device;
    return QStringLiteral("COM%1 (%2)").arg(number).arg(device);
}

QList<FoundPort> FindSerialPorts()
{
    QList<FoundPort> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        FoundPort port;
        port.device = info.systemLocation();
        port.stableName = StableNameOf(port.device);
        QStringList about;
        // Equal manufacturer and description texts are shown once.
        for (const QString& part : {info.manufacturer(), info.description()})
            if (!part.isEmpty() && !about.contains(part))
                about << part;
        port.description = about.join(QLatin1Char(' '));
        port.manufacturer = info.manufacturer();
        port.product = info.description();
        port.serialNumber = info.serialNumber();
        found << port;
    }
    return found;
}

QString DescribePorts(const QList<FoundPort>& ports)
{
    QStringList lines;
    for (const FoundPort& port : ports) {
        QString line = port.device;
        if (!port.stableName.isEmpty())
            line += QStringLiteral(" (%1)").arg(port.stableName);
        if (!port.description.isEmpty())
            line += QStringLiteral(", ") + port.description;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QList<int> MappedPortNumbers()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Ports"));
    QList<int> numbers;
    for (const QString& key : settings.childKeys()) {
        bool ok = false;
        // Skips the three letters of "COM", so "COM12" gives 12; the prefix itself is checked in
        // the condition below.
        const int n = key.mid(3).toInt(&ok);
        if (key.startsWith(QLatin1String("COM")) && ok && n > 0 &&
            !StoredText(settings, key).trimmed().isEmpty())
            numbers << n;
    }
    // Sorted as numbers, since text order would put COM10 before COM2.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

namespace {
QString sameFile(const QString& path)
{
    // A path that does not exist has no canonical form and is compared as spelled.
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? path : real;
}

// Without a found port, as for a mapped adapter that is unplugged, only the number and device are
// shown. The by-id name or detected device is left out when it equals the device already listed.
QString describe(const QString& com, const QString& device, const FoundPort* found)
{
    QStringList parts;
    if (!com.isEmpty())
        parts << com;
    parts << device;
    if (found) {
        if (!found->device.isEmpty() && found->device != device)
            parts << found->device;
        if (!found->stableName.isEmpty() && found->stableName != device)
            parts << QStringLiteral("(%1)").arg(found->stableName);
        QStringList about;
        for (const QString& part : {found->manufacturer, found->product})
            if (!part.isEmpty() && !about.contains(part))
                about << part;
        if (!found->serialNumber.isEmpty())
            about << QStringLiteral("serial %1").arg(found->serialNumber);
        if (!about.isEmpty())
            parts << about.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral("  "));
}
} // namespace

QList<PortChoice> PortChoices(const QList<FoundPort>& found, const QString& settings)
{
    QList<PortChoice> choices;
    QList<int> named; // indexes into found that an entry names
    const auto findPort = [&](const QString& device) -> int {
        const QString real = sameFile(device);
        for (int i = 0; i < found.size(); ++i)
            if (sameFile(found[i].device) == real)
                return i;
        return -1;
    };
    const QList<int> mapped = MappedPortNumbers();
    for (int number : mapped) {
        const QString device = DeviceForPort(number);
        const int i = findPort(device);
        // Marks the port so that the second loop does not offer it again. Two numbers set to the
        // same device still get an entry each.
        if (i >= 0)
            named << i;
        choices.append({QStringLiteral("%1:%2").arg(number).arg(settings),
                        describe(QStringLiteral("COM%1").arg(number), device, i >= 0 ? &found[i] : nullptr)});
    }
    const QString ttyS = QStringLiteral("/dev/ttyS");
    for (int i = 0; i < found.size(); ++i) {
        if (named.contains(i))
            continue;
        const FoundPort& port = found[i];
        bool isNumber = false;
        // "/dev/ttyS0" leaves "0" and gives COM1. "/dev/ttySAC0" leaves "AC0", which fails to
        // convert, so isNumber must be checked as well as n.
        const int n = port.device.startsWith(ttyS) ? port.device.mid(ttyS.size()).toInt(&isNumber) + 1 : 0;
        // If COM1 is mapped to another device, answering "1" would open that one, so /dev/ttyS0 is
        // then offered by its path instead.
        if (isNumber && n > 0 && !mapped.contains(n)) {
            choices.append({QStringLiteral("%1:%2").arg(n).arg(settings),
                            describe(QStringLiteral("COM%1").arg(n), port.device, &port)});
            continue;
        }
        // No number names it: the answer names the device, by its stable name where it has one.
        const QString device = port.stableName.isEmpty() ? port.device : port.stableName;
        choices.append({QStringLiteral("%1:%2").arg(device, settings), describe(QString(), device, &port)});
    }
    return choices;
}

QString NoPortsText()
{
    return QStringLiteral(
        "No serial ports were found. Is the adapter plugged in, and are you a member of the "
        "group dialout (uucp on Arch)? Check with: id -nG");
}

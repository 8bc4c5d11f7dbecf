#include "PortMap.h"

#include "StoredSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

namespace {
QString portKey(int number)
{
    return QStringLiteral("Ports/COM%1").arg(number);
}

// by-id links name the same device however the adapter enumerates, so they are worth showing.
QString stableNameOf(const QString& device)
{
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    const QString target = QFileInfo(device).canonicalFilePath();
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    return {};
}
} // namespace

QString DeviceForPort(int number)
{
    const QString stored = StoredText(QSettings(), portKey(number)).trimmed();
    if (!stored.isEmpty())
        return stored;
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
        port.stableName = stableNameOf(port.device);
        QStringList about;
        for (const QString& part : {info.manufacturer(), info.description()})
            if (!part.isEmpty() && !about.contains(part))
                about << part;
        port.description = about.join(QLatin1Char(' '));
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

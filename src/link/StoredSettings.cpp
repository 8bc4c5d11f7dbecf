/*
 * Reads and writes the port number and line settings as text in the settings store. Both readers
 * go through StoredText and check what it gives, so a caller gets a port number and settings that
 * parse even from a badly edited file; StorePort writes the same two keys unchecked.
 */
#include "link/StoredSettings.h"

#include "codec/LeadingNumber.h"
#include "link/SerialLink.h"
#include "link/SerialSettings.h"

#include <QSettings>
#include <QStringList>

namespace {
const QString PortNumberKey = QStringLiteral("Communications/COM");
const QString PortSettingsKey = QStringLiteral("Communications/Settings");
} // namespace

QString StoredText(const QSettings& settings, const QString& key, const QString& fallback)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

int StoredPortNumber(const QSettings& settings)
{
    const int number = RoundHalfEven(LeadingNumber(StoredText(settings, PortNumberKey, QStringLiteral("1"))));
    return SerialLink::isPortNumber(number) ? number : 1;
}

QString StoredPortSettings(const QSettings& settings)
{
    const QString stored = StoredText(settings, PortSettingsKey, DefaultSerialSettings);
    SerialSettings parsed;
    QString error;
    // The text itself is returned, not a normalised form: "9600,N,8,1" keeps its capital N. The
    // parse serves only as a test.
    return ParseSerialSettings(stored, &parsed, &error) ? stored : DefaultSerialSettings;
}

void StorePort(QSettings& settings, int number, const QString& portSettings)
{
    settings.setValue(PortNumberKey, QString::number(number));
    settings.setValue(PortSettingsKey, portSettings);
}

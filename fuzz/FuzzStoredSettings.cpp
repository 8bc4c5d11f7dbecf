#include "LeadingNumber.h"
#include "PortMap.h"
#include "SerialLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

// The settings file as anyone may have edited it: any text as quillet.conf, read the way the
// program reads it at start-up (COM and its settings, the window numbers, the folders) and
// through the Ports mapping.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_stored_settings";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir home;
    static const QString file = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        QCoreApplication::setOrganizationName(QStringLiteral("quillet"));
        QCoreApplication::setApplicationName(QStringLiteral("quillet"));
        const QString path = QSettings().fileName();
        QDir().mkpath(QFileInfo(path).path());
        return path;
    }();
    static time_t stamp = 1;

    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // A new time for every input, so that the settings are read afresh even at the same size.
    const timespec times[2] = {{++stamp, 0}, {stamp, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);

    QSettings settings;
    settings.beginGroup(QStringLiteral("Folders"));
    for (const char* key : {"LoadTicket", "SaveTicket", "LoadList", "SaveList"})
        (void)settings.value(QLatin1String(key)).toString();
    settings.endGroup();

    SerialLink link(8092);
    settings.beginGroup(QStringLiteral("Communications"));
    const int port =
        RoundHalfEven(LeadingNumber(settings.value(QStringLiteral("COM"), QStringLiteral("1")).toString()));
    if (!link.setPortNumber(port) && !link.setPortNumber(1))
        std::abort();
    if (!link.setSettings(
            settings.value(QStringLiteral("Settings"), QStringLiteral("9600,n,8,1")).toString()) &&
        !link.setSettings(QStringLiteral("9600,n,8,1")))
        std::abort();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("WindowSize"));
    for (const char* key : {"Top", "Left", "Width", "Height"})
        (void)RoundHalfEven(LeadingNumber(settings.value(QLatin1String(key)).toString()));
    settings.endGroup();

    // Every port the file maps, and the one in use.
    for (int number = 1; number <= 16; ++number)
        if (DeviceForPort(number).isEmpty())
            std::abort();
    (void)link.device();
    (void)link.label();
    for (const QString& key : settings.allKeys())
        (void)settings.value(key).toString();
    return 0;
}

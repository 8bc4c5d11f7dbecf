#include "codec/LeadingNumber.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"
#include "link/StoredSettings.h"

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
    // QSettings reads a value written as @Variant(...) through QDataStream, which reserves room
    // for as many items as the bytes claim (22 GB for "\v7f\xff\xff"). A normal build only sets
    // address space aside for that and reads on; AddressSanitizer maps shadow memory for all of it
    // and calls it out of memory. That reading is Qt's own, so such files are left out here.
    if (QByteArrayView(data, size).contains("@Variant("))
        return 0;

    {
        // Written over and then cut to length: a file truncated to nothing and written again is
        // flushed to disk when closed (ext4), which would make every input a disk write.
        QFile out(file);
        if (!out.open(QIODevice::ReadWrite))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
        out.resize(qint64(size));
    }
    // A new time for every input, so that the settings are read afresh even at the same size.
    const timespec times[2] = {{++stamp, 0}, {stamp, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);

    QSettings settings;
    for (const char* key :
         {"Folders/LoadTicket", "Folders/SaveTicket", "Folders/LoadList", "Folders/SaveList"})
        (void)StoredText(settings, QLatin1String(key));

    // The port as start-up and quillet-cli read it: a number the port takes, settings it takes
    // or the first-run ones.
    SerialLink link(8092);
    if (!link.setPortNumber(StoredPortNumber(settings)) && !link.setPortNumber(1))
        std::abort();
    if (!link.setSettings(StoredPortSettings(settings)) && !link.setSettings(DefaultSerialSettings))
        std::abort();

    for (const char* key : {"WindowSize/Top", "WindowSize/Left", "WindowSize/Width", "WindowSize/Height"})
        (void)RoundHalfEven(LeadingNumber(StoredText(settings, QLatin1String(key))));

    // The ports the file maps, as the port in use and the first and last the list offers, read
    // from the settings open here; the link's own look-up opens them again, as the program does.
    for (int number : {1, 16, link.portNumber()})
        if (DeviceForPort(settings, number).isEmpty())
            std::abort();
    (void)link.device();
    (void)link.label();
    for (const QString& key : settings.allKeys())
        (void)settings.value(key).toString();
    return 0;
}

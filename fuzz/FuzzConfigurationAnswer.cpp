#include "LeadingNumber.h"
#include "PortMap.h"
#include "SerialLink.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The answer to the Serial Port Configuration question ("1:9600,n,8,1", "/dev/ttyUSB0:..."),
// taken apart as the command takes it: the port part before the first colon (a device path or a
// leading number), the settings after it. A refused part leaves the port as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_configuration_answer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir home;
    static const bool ready = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        QCoreApplication::setOrganizationName(QStringLiteral("quillet"));
        QCoreApplication::setApplicationName(QStringLiteral("quillet"));
        return true;
    }();
    (void)ready;

    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    SerialLink link(8092);
    const int port = link.portNumber();
    const QString settings = link.settings();
    const qsizetype colon = answer.indexOf(u':');
    QString error;
    if (colon >= 0) {
        const QString portPart = answer.left(colon).trimmed();
        if (portPart.startsWith(u'/')) {
            SetDeviceForPort(port, portPart);
            if (DeviceForPort(port) != portPart.trimmed())
                std::abort();
            SetDeviceForPort(port, QString());
        } else if (!link.setPortNumber(RoundHalfEven(LeadingNumber(portPart)), &error)) {
            if (link.portNumber() != port || error.isEmpty())
                std::abort();
        } else if (link.portNumber() <= 0) {
            std::abort();
        }
        (void)link.label();
    }
    if (!link.setSettings(answer.mid(colon + 1), &error) && (link.settings() != settings || error.isEmpty()))
        std::abort();
    return 0;
}

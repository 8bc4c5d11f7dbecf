#include "link/ConfigurationAnswer.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"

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
    const ConfigurationAnswer parsed = ParseConfigurationAnswer(answer);
    // Nothing of the answer is lost or cut: a device keeps every colon of its name.
    switch (parsed.kind) {
    case ConfigurationAnswer::Kind::NoColon:
        if (answer.contains(u':') || parsed.settings != answer)
            std::abort();
        break;
    case ConfigurationAnswer::Kind::Device:
        if (parsed.settings.contains(u':') || !parsed.device.startsWith(u'/') ||
            !answer.trimmed().startsWith(parsed.device))
            std::abort();
        break;
    case ConfigurationAnswer::Kind::PortNumber:
        if (!answer.endsWith(parsed.settings) ||
            answer.left(answer.size() - parsed.settings.size() - 1).contains(u':'))
            std::abort();
        break;
    }

    // Applied as the command applies it: a refused part leaves the port as it was.
    SerialLink link(8092);
    const int port = link.portNumber();
    const QString settings = link.settings();
    QString error;
    if (parsed.kind == ConfigurationAnswer::Kind::PortNumber &&
        !link.setPortNumber(parsed.portNumber, &error) && (link.portNumber() != port || error.isEmpty()))
        std::abort();
    if (parsed.kind == ConfigurationAnswer::Kind::Device) {
        SetDeviceForPort(port, parsed.device);
        if (DeviceForPort(port) != parsed.device)
            std::abort();
        SetDeviceForPort(port, QString());
    }
    if (!link.setSettings(parsed.settings, &error) && (link.settings() != settings || error.isEmpty()))
        std::abort();
    (void)link.label();
    return 0;
}

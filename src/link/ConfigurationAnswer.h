#pragma once
#include <QString>

// The answer to the Serial Port Configuration question, taken apart: "2:19200,e,7,1" names a
// port number, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0:9600,n,8,1" a device.
// Device names may hold colons and settings hold none, so a device ends at the last colon; a
// port number ends at the first.
struct ConfigurationAnswer {
    enum class Kind { PortNumber, Device, NoColon };
    Kind kind = Kind::NoColon;
    int portNumber = 0; // the leading number before the colon, rounded half to even
    QString device;     // the path before the last colon, blanks trimmed
    QString settings;   // after the colon; the whole answer when it has none
};

ConfigurationAnswer ParseConfigurationAnswer(const QString& answer);

#pragma once
#include <QList>
#include <QString>

// Port numbers name devices through the settings section "Ports" (keys COM1, COM2, ...
// holding a device path); without an entry COM<n> is /dev/ttyS<n-1>.
QString DeviceForPort(int number);
// Stores the device of a port number in "Ports"; an empty path removes the entry.
void SetDeviceForPort(int number, const QString& device);
// "COM2 (/dev/ttyUSB0)", how messages name a port.
QString PortLabel(int number, const QString& device);

// A serial port found on this computer.
struct FoundPort {
    QString device;      // /dev/ttyUSB0
    QString stableName;  // its /dev/serial/by-id name, empty when there is none
    QString description; // manufacturer and product as far as known
};
QList<FoundPort> FindSerialPorts();
// One line per port, as "/dev/ttyUSB0 (/dev/serial/by-id/usb-...), FTDI USB Serial"; empty when none.
QString DescribePorts(const QList<FoundPort>& ports);

#pragma once
#include <QList>
#include <QString>

class QSettings;

// Port numbers name devices through the settings section "Ports" (keys COM1, COM2, ...
// holding a device path); without an entry COM<n> is /dev/ttyS<n-1>.
QString DeviceForPort(int number);
// The same, from settings already open.
QString DeviceForPort(const QSettings& settings, int number);
// Stores the device of a port number in "Ports"; an empty path removes the entry.
void SetDeviceForPort(int number, const QString& device);
// "COM2 (/dev/ttyUSB0)", how messages name a port.
QString PortLabel(int number, const QString& device);

// A device's /dev/serial/by-id name (the device itself when it is one), or nothing. by-id links
// name the same adapter however it enumerates, so they are worth showing, and the terminal
// follows an adapter plugged in again under another device by it.
QString StableNameOf(const QString& device);

// A serial port found on this computer.
struct FoundPort {
    QString device;      // /dev/ttyUSB0
    QString stableName;  // its /dev/serial/by-id name, empty when there is none
    QString description; // manufacturer and product as far as known
    QString manufacturer;
    QString product;
    QString serialNumber;
};
QList<FoundPort> FindSerialPorts();
// One line per port, as "/dev/ttyUSB0 (/dev/serial/by-id/usb-...), FTDI USB Serial"; empty when none.
QString DescribePorts(const QList<FoundPort>& ports);

// An entry of the port chooser: the Serial Port Configuration answer that selects a port, and
// what the user recognises it by (its COM number, device, by-id name, maker, product, serial).
struct PortChoice {
    QString answer; // "3:9600,n,8,1" or "/dev/serial/by-id/...:9600,n,8,1"
    QString label;  // "COM3  /dev/ttyUSB0  (/dev/serial/by-id/...)  FTDI, FT232R USB UART, serial A1B2"
};
// The numbers set in "Ports", ascending.
QList<int> MappedPortNumbers();
// Every port worth offering with the given settings: those set in "Ports", then those found on
// this computer that no entry names yet. Empty when there are none.
QList<PortChoice> PortChoices(const QList<FoundPort>& found, const QString& settings);
// What the chooser and quillet-cli say when there is no port.
QString NoPortsText();

#pragma once
#include "link/PortLock.h"
#include "link/PortMap.h"

#include <QSerialPort>
#include <QString>

// Where the user names a device: the window's Serial Port Configuration, or quillet-cli's
// --device. A message advises only what the reader can do where they are.
enum class DeviceAdvice { Window, CommandLine };

// Why a port could not be opened, in words a user can act on. label names the port as
// PortLabel does; error is what QSerialPort reported. The cause is told from the device
// itself: missing (then the ports that exist are listed), in use, or no permission.
QString OpenErrorText(const QString& label, const QString& device, QSerialPort::SerialPortError error,
                      const QString& errorString, const QList<FoundPort>& existing,
                      DeviceAdvice advice = DeviceAdvice::Window);
// The device does not exist; tried lists every path looked at (named when it says more than
// the label does), existing the ports that do.
QString MissingDeviceText(const QString& label, const QStringList& tried, const QList<FoundPort>& existing,
                          DeviceAdvice advice);
// Another program has the port; the holder is named where it is known.
QString BusyText(const QString& label, const PortHolder& holder = {});
// Permission denied on device, and what fixes it: joining the device's group where that group
// may read and write it and is not root; otherwise a udev rule or the device's owner.
QString PermissionText(const QString& label, const QString& device);
// The same, looking up the existing ports itself.
QString OpenErrorText(const QString& label, const QString& device, const QSerialPort& port,
                      DeviceAdvice advice = DeviceAdvice::Window);

#pragma once
#include "PortMap.h"

#include <QSerialPort>
#include <QString>

// Why a port could not be opened, in words a user can act on. label names the port as
// PortLabel does; error is what QSerialPort reported. The cause is told from the device
// itself: missing (then the ports that exist are listed), in use, or no permission.
QString OpenErrorText(const QString& label, const QString& device, QSerialPort::SerialPortError error,
                      const QString& errorString, const QList<FoundPort>& existing);
// Permission denied on device, and what fixes it: joining the device's group where that group
// may read and write it and is not root; otherwise a udev rule or the device's owner.
QString PermissionText(const QString& label, const QString& device);
// The same, looking up the existing ports itself.
QString OpenErrorText(const QString& label, const QString& device, const QSerialPort& port);

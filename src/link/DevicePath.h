#pragma once
#include <QString>
#include <QStringList>

// Where a device name given by the user (--device, the Ports section, the configuration
// answer) is looked for. An absolute path is itself; a relative path with a folder is read
// from the current folder, as any program reads a path; a bare name such as "ttyUSB0" is
// looked for under /dev first, then in the current folder.
struct DevicePath {
    QString path;      // the first candidate that exists; the first tried when none does
    QStringList tried; // every candidate, in order
    bool exists = false;
};

DevicePath ResolveDevicePath(const QString& name);

// Why a device name given as a serial port cannot be one as it stands ("/dev/ttyUSB3 does not
// exist", "/tmp/x is not a serial port (it is a regular file)"); empty for a character device.
QString DeviceWarning(const QString& name);

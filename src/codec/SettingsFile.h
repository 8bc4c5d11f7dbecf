#pragma once
#include <QString>

// QSettings trusts whatever its file is: a FIFO keeps the program waiting for ever in its first
// read, and at the save a link to a device has the device replaced by a regular file. Each
// program guards the file before it makes any QSettings; the code then uses QSettings as usual.

// Checks the files that QSettings(organisation, application) reads in the user scope (the
// application's and the organisation's file) under configFolder, the user's configuration
// folder when empty. When one is there but is no regular file, whatever a link points to, says
// on standard error that the stored settings are ignored and why, and points the user scope at
// an empty folder of this run's own, so that nothing reads or writes that name. Returns what it
// said ("" when the stored settings are used).
QString GuardSettingsFile(const QString& organisation, const QString& application,
                          const QString& configFolder = QString());

// Before the settings are saved: when the guarded application's file has become something a
// save would replace (a device, a FIFO, a socket, or a link to one), the save goes to the empty
// folder instead, said as above. Returns what it said ("" when the file may be written).
QString CheckSettingsFileBeforeSaving();

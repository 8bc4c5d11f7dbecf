#pragma once
#include <QString>

// Whose settings a program uses. The window keeps its own under its executable's name, so that
// a copy started under another name keeps settings of its own; quillet-cli's link verbs use
// those of the window as it is installed, so that both mean the same port by the same number.
inline const QString InstalledWindowName = QStringLiteral("quillet");
// The executable's name without its folder: the window's settings.
QString ExecutableSettingsName();
// Makes QSettings() use the settings of that name (as organisation and application).
void UseSettingsOf(const QString& name);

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

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or
// relative (a relative one is to be ignored). The programs point QSettings' user scope there.
QString UserConfigFolder();

// The window's settings for one run. QSettings writes its file whenever a value changes,
// through its own writer: a write that fails still replaces the file, links are split or
// replaced, a lock file that is a FIFO keeps it waiting for ever. So while the window runs,
// QSettings reads and writes a private copy of the user's settings; at the close, what this run
// changed is merged into the file as it then is (another run may have written it meanwhile),
// under the settings lock, and written by WriteFileSafely. Nested runs (two windows in one
// process) share one copy, kept when the last ends.
void BeginRunSettings();
// Keeps this run's settings. When they cannot be kept (the file, its folder or its lock is no
// file, a full disk, a read-only folder, a lock another program holds beyond lockWaitMs), says
// once on standard error that this run's settings were not kept and why, and leaves the file as
// it was. Returns what it said ("" when they were kept, or nothing was begun).
inline constexpr int SettingsLockWaitMs = 3000;
QString KeepRunSettings(int lockWaitMs = SettingsLockWaitMs);
// Keeps what the run changed so far at once, for a value other programs read while the window
// runs (quillet-cli finds a port's device there); the run goes on. Said as above when it fails,
// and tried again at the close.
QString KeepRunSettingsNow(int lockWaitMs = SettingsLockWaitMs);

#pragma once
#include <QString>

// Another program that holds a serial device: its process and, where /proc tells it, its name.
struct PortHolder {
    qint64 pid = 0;
    QString program;
    // The device is in exclusive mode and no program that holds it can be found (no lock
    // file, no flock, no other process with it open): a program that was killed left it so.
    bool leftExclusive = false;
    // "picocom, process 4321", "process 4321", or empty when the process is not known.
    QString description() const;
};

// The conventions serial programs on Linux share to keep out of each other's way, so that a
// port is ours only when no one else has it: an exclusive flock on the open device (picocom,
// tio, minicom take and honour it), UUCP lock files "LCK..NAME" holding the owner's process id,
// named after the device's real path, and a tty's exclusive mode (TIOCEXCL).
namespace PortLocks {
// The folder of the UUCP lock files: $QUILLET_LOCK_DIR when set (tests keep their own),
// otherwise /var/lock.
QString lockFolder();
// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3: the path without "/dev/",
// slashes turned into underscores.
QString lockFileName(const QString& realDevice);
// The live process, other than this one, that the device's lock file names; false when
// there is no such file, its process is gone (a stale file is no lock) or it is our own.
bool lockFileHolder(const QString& realDevice, PortHolder* holder);
// The process that holds an flock on the device, from /proc/locks; false when none is found.
bool flockHolder(const QString& realDevice, PortHolder* holder);
// A process that has the device open, from /proc (only the user's own processes can be seen,
// all of them by root): another program, named, or else this one, unnamed; false when none is.
bool openedBy(const QString& realDevice, PortHolder* holder);
} // namespace PortLocks

// The locks of one open port: an exclusive flock on a descriptor of the device that we keep
// while the port is open, and our own lock file.
class PortLock {
public:
    PortLock() = default;
    ~PortLock() { release(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Before the port is opened, so that a held device is not touched at all: false, with the
    // holder as far as it is known, when another program has the device (its lock file, a
    // tty in exclusive mode, its flock); otherwise the flock is ours. A device that cannot be
    // opened at all is left for the port's own open to explain.
    bool acquire(const QString& realDevice, PortHolder* holder);
    // Once the port is open: writes our lock file where the lock folder lets us.
    void announce();
    void release();

private:
    QString m_device;
    int m_fd = -1;      // holds the flock
    QString m_lockFile; // ours to remove, empty when we wrote none
};

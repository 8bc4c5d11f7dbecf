#pragma once
// Faults of the world a save or an open meets: a full disk, a user without rights, a FIFO.
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/types.h>

namespace faulty {

// Runs work in a forked child and returns what it gives back (at most a few KiB), or a text
// starting with "child:" saying how the child ended otherwise. The child may change its limits
// and its user freely. A child still running after timeoutMs is killed.
struct ChildResult {
    bool exited = false; // ended normally; the work's text is in output
    int signal = 0;      // the signal that ended it, if any
    QByteArray output;
};
ChildResult RunInChild(const std::function<QByteArray()>& work, int timeoutMs = 20000);

// In the current (child) process: writes beyond limitBytes fail with "File too large", as on a
// full disk, instead of raising SIGXFSZ. Returns false if the limit cannot be set.
bool LimitFileSize(rlim_t limitBytes);

// In the current (child) process: becomes an ordinary user (nobody) when running as root.
// Returns false when that is not possible; a process that is not root stays as it is.
bool BecomeOrdinaryUser();
// Whether the tests run as root and can drop to an ordinary user.
bool CanBecomeOrdinaryUser();

// For a program started as a child (QProcess::setChildProcessModifier), where only
// async-signal-safe calls may run: the ordinary user is looked up before, in the test.
struct OrdinaryUser {
    uid_t uid = 0;
    gid_t gid = 0;
};
// nobody, when the tests run as root and it exists.
std::optional<OrdinaryUser> FindOrdinaryUser();
bool BecomeUser(const OrdinaryUser& user);
// A file-size limit as `ulimit -f` sets it, with SIGXFSZ at its default: a program that does
// not ignore the signal dies of it.
bool LimitFileSizeAsAShellDoes(rlim_t limitBytes);

// A device like /dev/full (every write fails with ENOSPC), made at path in the test's own folder
// so that no test writes to the machine's /dev. False where device nodes cannot be made (no root).
bool MakeFullDevice(const QString& path);

// Which end of a FIFO the code under test would open.
enum class FifoEnd { Read, Write };

// A FIFO at path; while it lives, a watchdog thread opens its write end after timeoutMs if a
// reader is stuck opening it, and for every reader after that, so a test that would hang fails
// instead. For code that would write to it, the watchdog opens the read end instead and takes
// whatever is written.
class FifoWithWatchdog {
public:
    explicit FifoWithWatchdog(const QString& path, int timeoutMs = 5000, FifoEnd openedFor = FifoEnd::Read);
    ~FifoWithWatchdog();
    bool ok() const { return m_ok; }
    // Whether the watchdog had to free a stuck reader, or a writer that was stuck opened it.
    bool fired() const;

private:
    struct State;
    State* m_state;
    bool m_ok = false;
};

} // namespace faulty

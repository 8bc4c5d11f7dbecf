/*
 * Turns a failed open of a serial port into text for the user by examining the device node, so the
 * reported error code alone does not decide the wording. The general OpenErrorText rules out
 * causes in a fixed order: missing, no permission, busy, not a serial port, and last whatever
 * error text it was given. The first three have their own builders, and the permission one also
 * consults the user and group databases and this process's groups. No state is kept between calls;
 * each call looks at the device afresh.
 */
#include "link/OpenError.h"

#include "link/SerialSettings.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QString MissingDeviceText(const QString& label, const QStringList& tried, const QList<FoundPort>& existing,
                          DeviceAdvice advice)
{
    QString text = QStringLiteral("Cannot open %1: the device does not exist").arg(label);
    // A single path already contained in the label is left out, so "/dev/ttyUSB0" is not named
    // twice. Taking the last path off a copy lets the rest be joined: a, b and c give "a, b and
    // c", while a lone path leaves the copy empty and stands by itself.
    if (tried.size() > 1 || (tried.size() == 1 && !label.contains(tried.first()))) {
        QStringList paths = tried;
        const QString last = paths.takeLast();
        text += QStringLiteral(" (looked for %1)")
                    .arg(paths.isEmpty() ? last
                                         : paths.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
    }
    text += u'.';
    const QString list = DescribePorts(existing);
    if (list.isEmpty())
        text += QStringLiteral("\nNo serial ports were found on this computer.");
    else
        text += QStringLiteral("\nSerial ports on this computer:\n") + list;
    if (advice == DeviceAdvice::Window)
        text += QStringLiteral("\nName the right device with Serial Port Configuration (for example "
                               "/dev/ttyUSB0:%1).")
                    .arg(DefaultSerialSettings);
    else
        text += QStringLiteral("\nName the right device with --device (for example --device /dev/ttyUSB0).");
    return text;
}

namespace {

QString groupName(gid_t gid)
{
    // The entry points to storage the C library reuses, so the name is copied into a QString at
    // once. A gid with no entry is shown as its number.
    if (const group* g = ::getgrgid(gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

QString userName(uid_t uid)
{
    if (const passwd* p = ::getpwuid(uid))
        return QString::fromLocal8Bit(p->pw_name);
    return QString::number(uid);
}

// "crw-rw----", as ls shows it.
QString modeText(mode_t mode)
{
    QString text = S_ISCHR(mode)   ? QStringLiteral("c")
                   : S_ISDIR(mode) ? QStringLiteral("d")
                                   : QStringLiteral("-");
    const char letters[] = "rwx";
    // Bit 8 is the owner's read bit and bit 0 the others' execute bit, so (8 - bit) % 3 steps
    // through r, w, x three times. Mode 0660 has bits 8, 7, 5 and 4 set and gives "rw-rw----".
    for (int bit = 8; bit >= 0; --bit)
        text += (mode & (1u << bit)) ? QLatin1Char(letters[(8 - bit) % 3]) : QLatin1Char('-');
    return text;
}

// Whether this process holds the group now; a membership granted since login does not count.
bool isCurrentGroup(gid_t gid)
{
    // Asked separately because getgroups() need not include the effective group.
    if (::getegid() == gid)
        return true;
    // With size 0 the call only returns the number of groups. A failure gives -1, which the max
    // below keeps from becoming a huge vector size.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(std::max(count, 0)));
    if (count > 0 && ::getgroups(count, groups.data()) == count)
        return std::find(groups.begin(), groups.end(), gid) != groups.end();
    return false;
}

// Whether this user is listed in the group although this login does not hold it yet.
bool memberSinceLogin(gid_t gid)
{
    const passwd* me = ::getpwuid(::geteuid());
    if (!me)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the buffer is too small the call returns -1 and stores the needed number in count, so
    // one retry with that size is enough. This reads the group database, which can be newer than
    // the groups the process holds.
    if (::getgrouplist(me->pw_name, me->pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(me->pw_name, me->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    // Cuts the unused zero entries off; they would otherwise match gid 0.
    groups.resize(size_t(count));
    const bool listed = std::find(groups.begin(), groups.end(), gid) != groups.end();
    return listed && !isCurrentGroup(gid);
}
} // namespace

QString PermissionText(const QString& label, const QString& device)
{
    QString text = QStringLiteral("Cannot open %1: permission denied.").arg(label);
    struct stat st {};
    // Without the mode and owner no advice can be chosen, so only the plain refusal is returned.
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return text;
    // Both bits are needed, since a port is opened for reading and writing. With mode 0660 and a
    // group other than root the advice is about membership; with 0640 or 0600 it is about the
    // mode.
    const bool groupMayUse = (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP);
    if (groupMayUse && st.st_gid != 0) {
        const QString group = groupName(st.st_gid);
        // Tested before the usermod advice, because someone already listed in the group needs a
        // new login, not another entry.
        if (memberSinceLogin(st.st_gid))
            return text +
                   QStringLiteral("\nThe device belongs to the group \"%1\", which you joined after this "
                                  "login began. Log out and in again (or restart) so that the membership "
                                  "takes effect.")
                       .arg(group);
        return text + QStringLiteral(
                          "\nThe device belongs to the group \"%1\". Add yourself to it, for example with: "
                          "sudo usermod -aG %1 $USER\n(Serial devices belong to the group dialout on Debian, "
                          "Ubuntu and Fedora, and to uucp on Arch.) The new membership takes effect at "
                          "your next login.")
                          .arg(group);
    }
    // Joining the group would not help: the mode itself keeps everyone but the owner out.
    return text +
           QStringLiteral("\nThe device's mode (%1, owner %2, group %3) lets no group of users read and "
                          "write it, so joining a group does not help. A udev rule fixes that for good, "
                          "for example a file /etc/udev/rules.d/50-serial.rules holding the line\n"
                          "SUBSYSTEM==\"tty\", KERNEL==\"ttyUSB[0-9]*|ttyACM[0-9]*\", GROUP=\"dialout\", "
                          "MODE=\"0660\"\n(then plug the adapter in again); or the device's owner can "
                          "allow it for now with: sudo chmod 660 %4")
               .arg(modeText(st.st_mode), userName(st.st_uid), groupName(st.st_gid), device);
}

QString BusyText(const QString& label, const PortHolder& holder)
{
    // Must come before the description is used: a holder left in this state has no process id, so
    // its description is empty and the general text below would hide the real cause.
    if (holder.leftExclusive)
        return QStringLiteral(
                   "Cannot open %1: the port is in exclusive mode, but no program that holds it can be "
                   "found (no lock file, no lock on the device, no program of yours with it open). A "
                   "program that was killed while it had the port (kill -9, a crash) most likely left it "
                   "so. The mode ends once everything that keeps the device open has closed it: end that "
                   "(for a pseudo-terminal the program that made it, such as k4750-sim or socat; for an "
                   "adapter a modem manager or a serial monitor), or unplug the adapter and plug it in "
                   "again.")
            .arg(label);
    const QString who = holder.description();
    // An empty description also covers a port held by another part of this same program, which
    // openedBy reports without naming it.
    if (who.isEmpty())
        return QStringLiteral("Cannot open %1: the port is in use by another program. Close that program (a "
                              "terminal, another Quillet) and try again.")
            .arg(label);
    // Both values go into one arg() call, so a "%2" inside the label is not taken for a
    // placeholder.
    return QStringLiteral("Cannot open %1: the port is in use by another program (%2). Close that program "
                          "and try again.")
        .arg(label, who);
}

QString OpenErrorText(const QString& label, const QString& device, QSerialPort::SerialPortError error,
                      const QString& errorString, const QList<FoundPort>& existing, DeviceAdvice advice)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    // Any stat failure counts as missing, and success fills st for the file type tests further
    // down.
    if (error == QSerialPort::DeviceNotFoundError || ::stat(path.constData(), &st) != 0)
        return MissingDeviceText(label, {device}, existing, advice);
    // Only EACCES leads to the permission text; other access failures, such as a read-only file
    // system, go on to the later cases.
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return PermissionText(label, device);
    if (error == QSerialPort::PermissionError)
        return BusyText(label); // readable and writable, so the lock or TIOCEXCL refused us
    // A regular file, /dev/null and the like open but take no serial line settings.
    if (!S_ISCHR(st.st_mode) || error == QSerialPort::UnsupportedOperationError)
        return QStringLiteral("Cannot open %1: %2 is not a serial port (%3).")
            .arg(label, device,
                 S_ISREG(st.st_mode)   ? QStringLiteral("it is a regular file")
                 : S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder")
                 : S_ISCHR(st.st_mode) ? QStringLiteral("a device that is not a terminal")
                                       : QStringLiteral("it is not a device"));
    // Reached by a character device that exists, is accessible and failed for some other reason,
    // so the port's own error text is the best available.
    return QStringLiteral("Cannot open %1: %2.").arg(label, errorString);
}

QString OpenErrorText(const QString& label, const QString& device, const QSerialPort& port,
                      DeviceAdvice advice)
{
    QList<FoundPort> existing;
    // The ports are searched for only when the device is missing, as no other message shows the
    // list.
    if (port.error() == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(device))
        existing = FindSerialPorts();
    return OpenErrorText(label, device, port.error(), port.errorString(), existing, advice);
}

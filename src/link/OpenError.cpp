#include "OpenError.h"

#include <QFileInfo>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString missingText(const QString& label, const QList<FoundPort>& existing)
{
    QString text = QStringLiteral("Cannot open %1: the device does not exist.").arg(label);
    const QString list = DescribePorts(existing);
    if (list.isEmpty())
        text += QStringLiteral("\nNo serial ports were found on this computer.");
    else
        text += QStringLiteral("\nSerial ports on this computer:\n") + list;
    text += QStringLiteral("\nName the right device in Quillet with Serial Port Configuration (for example "
                           "/dev/ttyUSB0:9600,n,8,1), or on the command line with --device.");
    return text;
}

QString groupOf(const QString& device)
{
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    if (const group* g = ::getgrgid(st.st_gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(st.st_gid);
}

QString permissionText(const QString& label, const QString& device)
{
    const QString group = groupOf(device);
    QString text = QStringLiteral("Cannot open %1: permission denied.").arg(label);
    if (!group.isEmpty())
        text += QStringLiteral("\nThe device belongs to the group \"%1\". Add yourself to it, for example "
                               "with: sudo usermod -aG %1 $USER")
                    .arg(group);
    text +=
        QStringLiteral("\n(Serial devices belong to the group dialout on Debian, Ubuntu and Fedora, and to "
                       "uucp on Arch.) The new membership takes effect at your next login.");
    return text;
}

QString busyText(const QString& label)
{
    return QStringLiteral("Cannot open %1: the port is in use by another program. Close that program (a "
                          "terminal, another Quillet) and try again.")
        .arg(label);
}
} // namespace

QString OpenErrorText(const QString& label, const QString& device, QSerialPort::SerialPortError error,
                      const QString& errorString, const QList<FoundPort>& existing)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (error == QSerialPort::DeviceNotFoundError || ::stat(path.constData(), &st) != 0)
        return missingText(label, existing);
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return permissionText(label, device);
    if (error == QSerialPort::PermissionError)
        return busyText(label); // readable and writable, so the lock or TIOCEXCL refused us
    return QStringLiteral("Cannot open %1: %2.").arg(label, errorString);
}

QString OpenErrorText(const QString& label, const QString& device, const QSerialPort& port)
{
    QList<FoundPort> existing;
    if (port.error() == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(device))
        existing = FindSerialPorts();
    return OpenErrorText(label, device, port.error(), port.errorString(), existing);
}

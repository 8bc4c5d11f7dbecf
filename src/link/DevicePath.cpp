/*
 * Turns a device name as typed into candidate paths, takes the first that exists, and words a
 * warning when the name cannot serve as a serial port. DeviceWarning builds on ResolveDevicePath
 * and adds the check of the file's type; network addresses skip both and are judged by parsing
 * alone.
 */
#include "link/DevicePath.h"

#include "link/NetworkAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

DevicePath ResolveDevicePath(const QString& name)
{
    DevicePath result;
    if (name.isEmpty())
        return result;
    if (QDir::isAbsolutePath(name))
        result.tried << QDir::cleanPath(name);
    else if (name.contains(u'/'))
        result.tried << QDir::cleanPath(QDir::current().absoluteFilePath(name));
    else
        result.tried << QStringLiteral("/dev/") + name << QDir::current().absoluteFilePath(name);
    // Stays the result when no candidate exists: "ttyUSB0" then gives "/dev/ttyUSB0".
    result.path = result.tried.first();
    for (const QString& candidate : result.tried) {
        // A dangling by-id link is missing too, so the test follows links.
        if (QFileInfo::exists(candidate)) {
            result.path = candidate;
            result.exists = true;
            break;
        }
    }
    return result;
}

QString DeviceWarning(const QString& name)
{
    if (LooksLikeNetworkAddress(name)) {
        QString problem;
        ParseNetworkAddress(name, &problem);
        return problem;
    }
    const DevicePath found = ResolveDevicePath(name);
    if (!found.exists) {
        QString text = QStringLiteral("%1 does not exist").arg(name);
        // The places are added only when they tell more than the name: "/dev/ttyUSB3" was tried as
        // typed, "ttyUSB3" in two places.
        if (found.tried.size() > 1 || (found.tried.size() == 1 && found.tried.first() != name))
            text += QStringLiteral(" (looked for %1)").arg(found.tried.join(QStringLiteral(" and ")));
        return text;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(found.path).constData(), &st) != 0 || S_ISCHR(st.st_mode))
        return {};
    return QStringLiteral("%1 is not a serial port (%2)")
        .arg(name, S_ISREG(st.st_mode)   ? QStringLiteral("it is a regular file")
                   : S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder")
                                         : QStringLiteral("it is not a device"));
}

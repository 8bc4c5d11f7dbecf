#include "DevicePath.h"

#include <QDir>
#include <QFileInfo>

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

/*
 * Reads and writes RTF at a path by putting file access around the in-memory ReadRtf and WriteRtf.
 * Each failure becomes one sentence that names the path, and the parser's own reason is wrapped
 * the same way. Callers tell success by result.ok() when reading and by the returned bool when
 * writing.
 */
#include "rtf/Rtf.h"

#include "files/SafeFile.h"

#include <QDir>
#include <QFile>

namespace {
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

RtfReadResult ReadRtfFile(const QString& path)
{
    RtfReadResult result;
    QFile file;
    QString reason;
    if (!OpenRegularFile(file, path, &reason)) {
        result.error = QStringLiteral("Cannot open %1: %2").arg(shown(path), reason);
        return result;
    }
    // Checked before reading, so that a huge file is never loaded whole.
    if (file.size() > RtfMaxInputSize) {
        result.error = QStringLiteral("Cannot read %1: the file is larger than %2 MiB")
                           .arg(shown(path))
                           .arg(RtfMaxInputSize / (1024 * 1024));
        return result;
    }
    // One byte past the limit is asked for, so a file that grew after the size check still comes
    // out too long and ReadRtf refuses it.
    const QByteArray data = file.read(RtfMaxInputSize + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read %1: %2").arg(shown(path), file.errorString());
        return result;
    }
    if (data.isEmpty()) {
        result.error = QStringLiteral("Cannot read %1: the file is empty").arg(shown(path));
        return result;
    }
    result = ReadRtf(data);
    if (!result.ok())
        result.error = QStringLiteral("Cannot read %1: %2").arg(shown(path), result.error);
    return result;
}

bool WriteRtfFile(const QString& path, const RunList& runs, QString* error)
{
    QString reason;
    if (WriteFileSafely(path, WriteRtf(runs), &reason))
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(shown(path), reason);
    return false;
}

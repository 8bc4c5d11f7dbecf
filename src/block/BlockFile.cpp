#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "codec/CodeWords.h"

#include "files/SafeFile.h"

#include <QFile>
#include <algorithm>

namespace {
// A block line is 8009 bytes; a first line far longer than that is not a block file, and
// reading it whole could take any amount of memory.
constexpr qint64 MaxFirstLine = 1 << 20;

// The first field of a line: blanks skipped, then up to a comma or the line end, or between
// double quotes.
QString firstField(const QByteArray& line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    qsizetype end = i;
    if (i < line.size() && line[i] == '"') {
        ++i;
        end = i;
        while (end < line.size() && line[end] != '"' && line[end] != '\r' && line[end] != '\n')
            ++end;
    } else {
        while (end < line.size() && line[end] != ',' && line[end] != '\r' && line[end] != '\n')
            ++end;
    }
    return QString::fromLatin1(line.mid(i, end - i));
}

// Up to `limit` bytes of a device that can seek, to its first line end included, the device
// left just after it, as readLine() leaves it.
QByteArray firstLine(QIODevice& device, qint64 limit)
{
    const qint64 start = device.pos();
    QByteArray bytes = device.read(limit);
    if (const qsizetype end = bytes.indexOf('\n'); end >= 0) {
        bytes.truncate(end + 1);
        device.seek(start + end + 1);
    }
    return bytes;
}
} // namespace

QString BlockFieldProblem(const QString& field)
{
    if (!field.startsWith(u':'))
        return QStringLiteral("it does not begin with \":\"");
    const int digits = BlockWire::ImageLength - 1;
    for (int i = 1; i <= digits; ++i) {
        if (i >= field.size())
            return QStringLiteral("it holds %1 hexadecimal digits after the \":\" instead of %2")
                .arg(i - 1)
                .arg(digits);
        if (!IsHexDigit(field.at(i)))
            return QStringLiteral("character %1 is %2, not a hexadecimal digit")
                .arg(i + 1)
                .arg(ShownCharacter(field.at(i)));
    }
    return QString();
}

BlockFileRead ReadBlockFile(const QString& path)
{
    QFile file;
    QString reason;
    if (!OpenRegularFile(file, path, &reason)) {
        BlockFileRead result;
        result.error = QStringLiteral("Cannot open %1: %2").arg(path, reason);
        return result;
    }
    return ReadBlockFrom(file, path);
}

BlockFileRead ReadBlockFrom(QIODevice& device, const QString& name)
{
    BlockFileRead result;
    const QString& path = name;
    // readLine() sets aside its whole limit first: a file asks for no more than it holds.
    const qint64 limit =
        device.isSequential() ? MaxFirstLine : std::min(MaxFirstLine, device.size() - device.pos() + 1);
    // A file is read in one piece up to its first line end: readLine() would copy it byte by byte.
    const QByteArray line = device.isSequential() ? device.readLine(std::max<qint64>(limit, 2))
                                                  : firstLine(device, std::max<qint64>(limit, 2) - 1);
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (line.isEmpty() && file && file->error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read %1: %2").arg(path, device.errorString());
        return result;
    }
    if (line.isEmpty()) {
        result.error = QStringLiteral("%1 is empty").arg(path);
        return result;
    }
    // A pipe has no end to look at: the line is too long when anything more can be read.
    if (!line.endsWith('\n') && !device.read(1).isEmpty()) {
        result.error = QStringLiteral("%1 is not a ticket block file: its first line is too long").arg(path);
        return result;
    }
    // An editor may have put a byte-order mark before the field.
    const QByteArray bom("\xEF\xBB\xBF");
    const QString field = firstField(line.startsWith(bom) ? line.mid(bom.size()) : line);
    if (field.isEmpty()) {
        result.error = QStringLiteral("%1 holds no ticket block in its first line").arg(path);
        return result;
    }
    if (const QString problem = BlockFieldProblem(field); !problem.isEmpty()) {
        result.error = QStringLiteral("%1 is not a ticket block file: %2").arg(path, problem);
        return result;
    }
    result.image = field;
    return result;
}

bool WriteBlockFile(const QString& path, const QString& image, QString* error)
{
    QString reason;
    if (WriteFileSafely(path, image.toLatin1() + "\r\n", &reason))
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
    return false;
}

QString BareFileName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString NameForLabel(const QString& bareName, const QString& extensionLetters)
{
    const qsizetype at =
        extensionLetters.isEmpty() ? -1 : bareName.indexOf(extensionLetters, 0, Qt::CaseInsensitive);
    if (at >= 0)
        return bareName.left(qMax<qsizetype>(0, at - 1));
    // A name the user typed without the letters: drop its last suffix only.
    const qsizetype dot = bareName.lastIndexOf(u'.');
    return dot > 0 ? bareName.left(dot) : bareName;
}

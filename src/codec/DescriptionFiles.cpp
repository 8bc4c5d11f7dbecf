#include "DescriptionFiles.h"

#include "Cp1252.h"
#include "DataFiles.h"
#include "LeadingNumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Calls visit(line) for each line: a line ends at CR or CR LF, a lone LF belongs to the line.
// Stops early when visit returns false.
template <typename Visit> void forEachLine(const QByteArray& bytes, Visit visit)
{
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    while (start < n) {
        const qsizetype cr = bytes.indexOf('\r', start);
        const qsizetype end = cr < 0 ? n : cr;
        if (!visit(QByteArrayView(bytes).sliced(start, end - start)))
            return;
        if (cr < 0)
            return;
        start = cr + 1;
        if (start < n && bytes[start] == '\n')
            ++start;
    }
}

QString openError(const QString& path, const QFile& file)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path))
        return QStringLiteral("File not found: %1").arg(shown);
    if (QFileInfo(path).isDir())
        return QStringLiteral("Cannot open %1: it is a folder, not a file.").arg(shown);
    const QString verb = file.isOpen() ? QStringLiteral("read") : QStringLiteral("open");
    return QStringLiteral("Cannot %1 %2: %3").arg(verb, shown, file.errorString());
}

// The key as the file spells it; nothing when it is not three characters of the code page.
std::optional<QByteArray> keyBytes(const QString& key)
{
    if (key.size() != 3)
        return std::nullopt;
    QByteArray bytes;
    for (QChar c : key) {
        const std::optional<unsigned char> code = Cp1252::fromUnicode(c);
        if (!code)
            return std::nullopt;
        bytes.append(char(*code));
    }
    return bytes;
}

bool readWhole(QFile& file, QByteArray* bytes)
{
    if (!file.open(QIODevice::ReadOnly)) // refuses a folder as well
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}
} // namespace

DescriptionListing ListDescriptionFile(const QString& path)
{
    DescriptionListing listing;
    QFile file(path);
    QByteArray bytes;
    if (!readWhole(file, &bytes)) {
        listing.error = openError(path, file);
        return listing;
    }
    listing.opened = true;
    forEachLine(bytes, [&](QByteArrayView raw) {
        const QString line = Cp1252::toUpper(Cp1252::decode(raw.toByteArray()));
        if (line.size() >= 4 && line[3] == u' ' && LeadingNumber(line.left(3)) > 0)
            listing.lines.append({line, line.left(3), line.mid(4)});
        return true;
    });
    return listing;
}

std::optional<QString> LookUpCodeComment(const QString& path, const QString& threeDigitKey)
{
    // Read anew at every look-up so that an edited file shows at once; comparing bytes and
    // decoding only the matching line keeps a look-up to a few microseconds.
    QFile file(path);
    QByteArray bytes;
    if (!readWhole(file, &bytes))
        return std::nullopt;
    const std::optional<QByteArray> key = keyBytes(threeDigitKey);
    if (!key)
        return std::nullopt; // no line's first three characters can equal it
    std::optional<QString> comment;
    forEachLine(bytes, [&](QByteArrayView line) {
        if (!line.startsWith(*key))
            return true;
        comment = Cp1252::toUpper(Cp1252::decode(line.sliced(3).toByteArray()));
        return false;
    });
    return comment;
}

CodeDescriptionFiles CodeDescriptionFiles::standard()
{
    return {FindDataFile(QString::fromLatin1(ControlCodesFileName)),
            FindDataFile(QString::fromLatin1(PrintCodesFileName))};
}

CodeDescriptionFiles CodeDescriptionFiles::inFolder(const QString& folder)
{
    const QDir dir(folder);
    return {dir.filePath(QString::fromLatin1(ControlCodesFileName)),
            dir.filePath(QString::fromLatin1(PrintCodesFileName))};
}

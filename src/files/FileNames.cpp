/*
 * Converts file names between raw bytes and QString without loss, and asks the system about names
 * by their bytes. FileNameFromBytes uses sequenceLength to tell UTF-8 from odd bytes and escapes
 * the latter; FileNameBytes finds the escapes with isEscape and restores them. The two must agree
 * on what an escape is, since the path, URL and settings functions build on them.
 */
#include "files/FileNames.h"

#include <QDir>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char16_t EscapeBase = 0xDC00;

// Only 0x80 to 0xFF need escapes, as a lower byte is a character by itself: 0xE9 becomes U+DCE9.
bool isEscape(char16_t unit)
{
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

// The length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF); 0 when the byte there begins none.
int sequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        // Below 0xA0 the form would be overlong; above 0x9F after 0xED it would encode a
        // surrogate. Accepting ED B3 A9 would yield U+DCE9, which FileNameBytes turns into the
        // single byte E9.
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end is refused before its missing
    // bytes are read.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return length;
}

bool statName(const QString& path, struct stat* st)
{
    return !path.isEmpty() && ::stat(FileNameBytes(path).constData(), st) == 0;
}
} // namespace

QString FileNameFromBytes(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const int length = sequenceLength(p + i, size - i);
        if (length == 0) {
            // Only one byte is consumed, so a valid character right after a bad byte is still
            // recognised.
            name += QChar(char16_t(EscapeBase + p[i]));
            ++i;
            continue;
        }
        // Decoded here: Qt's decoder would drop a byte-order mark at the start of a piece.
        char32_t code = length == 1 ? p[i] : p[i] & (0x7F >> length);
        // Each further byte adds six bits: E2 82 AC starts as 2, then gives 0x82, then 0x20AC.
        for (int k = 1; k < length; ++k)
            code = code << 6 | (p[i + k] & 0x3F);
        for (const char16_t unit : QChar::fromUcs4(code))
            name += QChar(unit);
        i += length;
    }
    return name;
}

QByteArray FileNameBytes(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype run = 0; // the start of the characters not yet converted
    const auto flush = [&](qsizetype end) {
        if (end > run)
            bytes += QStringView(name).mid(run, end - run).toUtf8();
    };
    // For "lat", U+DCE9, ".K4B" the escape at index 3 flushes "lat", adds byte E9 and moves run to
    // 4; the last flush adds ".K4B".
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        // A lone low surrogate: a high one does not stand before it.
        if (isEscape(unit) && !(i > 0 && name.at(i - 1).isHighSurrogate())) {
            flush(i);
            bytes += char(unit - EscapeBase);
            run = i + 1;
        }
    }
    flush(name.size());
    return bytes;
}

QStringList ArgumentsFromBytes(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << FileNameFromBytes(QByteArray(argv[i]));
    return arguments;
}

QString AbsoluteFileName(const QString& path)
{
    if (path.isEmpty())
        return QString();
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    QByteArray folder(PATH_MAX, '\0');
    // When the current folder cannot be had, the result is the cleaned path, still relative.
    if (!::getcwd(folder.data(), size_t(folder.size())))
        return QDir::cleanPath(path);
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    return QDir::cleanPath(FileNameFromBytes(folder) + u'/' + path);
}

QString FolderOfFileName(const QString& path)
{
    const QString absolute = AbsoluteFileName(path);
    // Without a "/" lastIndexOf gives -1, so left(0) returns an empty string; "/a/b.txt" gives
    // "/a/".
    return absolute.left(absolute.lastIndexOf(u'/') + 1);
}

bool FileNameExists(const QString& path)
{
    struct stat st;
    return statName(path, &st);
}

bool IsRegularFileName(const QString& path)
{
    struct stat st;
    return statName(path, &st) && S_ISREG(st.st_mode);
}

bool IsFolderName(const QString& path)
{
    struct stat st;
    return statName(path, &st) && S_ISDIR(st.st_mode);
}

bool FileNameTaken(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(FileNameBytes(path).constData(), &st) == 0;
}

QString LocalFileOfUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing and "%E9" arrives as the
    // byte E9, not as a character Qt has already decoded.
    return FileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QVariant FileNameSetting(const QString& name)
{
    const QByteArray bytes = FileNameBytes(name);
    // Text is kept only if Qt reads the same name back from the bytes. An escaped byte comes back
    // as U+FFFD and fails the test, as does a name whose leading byte-order mark Qt drops.
    if (QString::fromUtf8(bytes) == name)
        return name;
    return bytes;
}

QString FileNameFromSetting(const QVariant& value)
{
    // The stored type alone tells the two forms apart; an unset value gives an empty name.
    if (value.typeId() == QMetaType::QByteArray)
        return FileNameFromBytes(value.toByteArray());
    return value.toString();
}

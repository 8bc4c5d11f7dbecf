#include "codec/DescriptionFiles.h"

#include "codec/Cp1252.h"
#include "codec/LeadingNumber.h"
#include "files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Calls visit(line) for each line of the text, by its line rule. Stops early when visit returns
// false.
template <typename Visit> void forEachLine(const DescriptionText& decoded, Visit visit)
{
    const QString& text = decoded.text;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && (decoded.crLineEnds || text[end] != u'\n'))
            ++end;
        if (!visit(QStringView(text).sliced(start, end - start)))
            return;
        if (end == n)
            return;
        start = end + 1;
        if (text[end] == u'\r' && start < n && text[start] == u'\n')
            ++start;
    }
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Upper case character by character, so that the length never changes. Within Windows-1252 a
// character whose capital the code page lacks (such as "µ" or "ß") stays as it is; characters
// beyond it, from a UTF-8 file, take their own capital.
QString upper(QStringView text)
{
    QString result = text.toString();
    for (QChar& c : result) {
        const QChar capital = c.toUpper();
        if (capital != c && (Cp1252::fromUnicode(capital) || !Cp1252::fromUnicode(c)))
            c = capital;
    }
    return result;
}

// What tells one state of a file from another without reading it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    FileStamp() = default;
    explicit FileStamp(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim), changed(st.st_ctim)
    {
    }
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// A file's time stamps advance in coarse steps (a clock tick, two seconds on FAT), so a file
// rewritten within one step keeps its stamp. A text read while its stamp was that young is
// read again at the next use, until the stamp is older than any such step.
constexpr qint64 SettleNanoseconds = 2'000'000'000;

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool settled(const FileStamp& stamp)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 youngest = std::max(nanoseconds(stamp.modified), nanoseconds(stamp.changed));
    return nanoseconds(now) - youngest > SettleNanoseconds;
}

struct KeptFile {
    FileStamp stamp;
    bool settled = false;
    QByteArray bytes;
    DescriptionText decoded;
    // Where the first line of each three-character start goes on after them (offset, length in
    // the text); built at the first look-up.
    QHash<QString, std::pair<qsizetype, qsizetype>> firstByKey;
    bool indexed = false;
};

// One entry per description file in use; a handful in practice, bounded for programs (fuzzers,
// tests) that pass many different paths.
constexpr qsizetype MaxKeptFiles = 16;

QHash<QString, KeptFile>& keptFiles()
{
    static QHash<QString, KeptFile> kept;
    return kept;
}

KeptFile* refuse(const QString& path, const QString& reason, QString* error)
{
    *error = reason;
    keptFiles().remove(path);
    return nullptr;
}

bool readable(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_size <= DescriptionFileMaxBytes;
}

// The text of the description file at path, read now or kept from an earlier read of the same
// state of the file; nullptr with the reason in *error when it cannot be read.
KeptFile* readDescriptionFile(const QString& path, QString* error)
{
    QHash<QString, KeptFile>& kept = keptFiles();
    const QByteArray name = FileNameBytes(path);
    // Checked before opening: opening a FIFO blocks, and a device has no end.
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0 || !readable(st))
        return refuse(path, DataFileProblem(path, DescriptionFileMaxBytes), error);
    const auto it = kept.find(path);
    if (it != kept.end() && it->settled && it->stamp == FileStamp(st))
        return &*it;

    // Non-blocking, so that a FIFO put in the file's place since the check cannot block either;
    // the open file itself is then checked again.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(path, QStringLiteral("Cannot open %1: %2").arg(shown(path), qt_error_string(errno)),
                      error);
    QFile file;
    if (::fstat(fd, &st) != 0 || !readable(st) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QString reason = DataFileProblem(path, DescriptionFileMaxBytes);
        if (reason.isEmpty())
            reason = QStringLiteral("Cannot open %1: it changed while it was opened.").arg(shown(path));
        return refuse(path, reason, error);
    }
    KeptFile read;
    read.stamp = FileStamp(st);
    read.settled = settled(read.stamp);
    // As much as the file holds, and one byte more to see that it grew: a buffer of the largest
    // size allowed would cost every read a mebibyte.
    read.bytes = file.read(std::min<qint64>(st.st_size, DescriptionFileMaxBytes) + 1);
    if (read.bytes.size() > st.st_size && file.error() == QFileDevice::NoError)
        read.bytes += file.read(DescriptionFileMaxBytes + 1 - read.bytes.size());
    if (file.error() != QFileDevice::NoError)
        return refuse(path, QStringLiteral("Cannot read %1: %2").arg(shown(path), file.errorString()), error);
    if (read.bytes.size() > DescriptionFileMaxBytes) // it grew while it was read
        return refuse(path, DataFileProblem(path, DescriptionFileMaxBytes), error);
    read.decoded = DecodeDescriptionText(read.bytes);
    if (!read.decoded.refusal.isEmpty())
        return refuse(path, QStringLiteral("Cannot read %1: %2").arg(shown(path), read.decoded.refusal),
                      error);
    error->clear();
    if (it != kept.end() && it->bytes == read.bytes) { // read again while young, not changed
        it->stamp = read.stamp;
        it->settled = read.settled;
        return &*it;
    }
    if (kept.size() >= MaxKeptFiles && !kept.contains(path))
        kept.clear();
    return &*kept.insert(path, std::move(read));
}

void index(KeptFile& file)
{
    forEachLine(file.decoded, [&](QStringView line) {
        if (line.size() >= 3) {
            const qsizetype start = line.data() - file.decoded.text.constData();
            const QString key = line.first(3).toString();
            if (!file.firstByKey.contains(key))
                file.firstByKey.insert(key, {start + 3, line.size() - 3});
        }
        return true;
    });
    file.indexed = true;
}

} // namespace

QString DescriptionFileProblem(const DataFile& file)
{
    if (file.path.isEmpty())
        return file.problem();
    QString error;
    readDescriptionFile(file.path, &error);
    return error;
}

DescriptionListing ListDescriptionFile(const DataFile& file)
{
    DescriptionListing listing;
    if (file.path.isEmpty()) {
        listing.error = file.problem();
        return listing;
    }
    const KeptFile* kept = readDescriptionFile(file.path, &listing.error);
    if (!kept)
        return listing;
    listing.opened = true;
    forEachLine(kept->decoded, [&](QStringView raw) {
        const QString line = upper(raw);
        if (line.size() >= 4 && line[3] == u' ' && LeadingNumber(line.left(3)) > 0)
            listing.lines.append({line, line.left(3), line.mid(4)});
        return true;
    });
    return listing;
}

std::optional<QString> LookUpCodeComment(const QString& path, const QString& threeDigitKey)
{
    if (threeDigitKey.size() != 3)
        return std::nullopt; // no line's first three characters can equal it
    QString error;
    KeptFile* kept = readDescriptionFile(path, &error);
    if (!kept)
        return std::nullopt;
    if (!kept->indexed)
        index(*kept);
    const auto found = kept->firstByKey.constFind(threeDigitKey);
    if (found == kept->firstByKey.constEnd())
        return std::nullopt;
    return upper(QStringView(kept->decoded.text).sliced(found->first, found->second));
}

std::optional<QString> LookUpCodeComment(const DataFile& file, const QString& threeDigitKey)
{
    if (file.path.isEmpty())
        return std::nullopt;
    return LookUpCodeComment(file.path, threeDigitKey);
}

CodeDescriptionFiles CodeDescriptionFiles::standard()
{
    return {LocateDataFile(QString::fromLatin1(ControlCodesFileName)),
            LocateDataFile(QString::fromLatin1(PrintCodesFileName))};
}

CodeDescriptionFiles CodeDescriptionFiles::inFolder(const QString& folder)
{
    const QDir dir(folder);
    return {DataFile(dir.filePath(QString::fromLatin1(ControlCodesFileName))),
            DataFile(dir.filePath(QString::fromLatin1(PrintCodesFileName)))};
}

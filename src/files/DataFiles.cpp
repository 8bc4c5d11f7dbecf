/*
 * Looks a data file up in an ordered list of folders and words the reason when it cannot be used.
 * DataFolders builds the list anew on each call, LocateDataFile stops at the first folder that
 * holds the name, and FindDataFile reduces that result to a path. DataFile::problem reports the
 * folders searched, or what DataFileProblem learns from stat. The program folder is state shared
 * by these look-ups, so SetProgramFolder must run before those it is to affect.
 */
#include "files/DataFiles.h"

#include "files/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace {
const QString AppFolder = QStringLiteral("quillet");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The user's data folder: $XDG_DATA_HOME, or ~/.local/share when it is unset or relative.
QString userDataHome()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!home.isEmpty() && !QDir::isRelativePath(home))
        return home;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString notRegularReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe (FIFO), not a regular file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file.");
    return QStringLiteral("it is not a regular file.");
}

// Takes the largest unit that divides the size exactly, so a limit is never rounded: 2097152 gives
// "2 MiB", 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
QString sizeText(qint64 bytes)
{
    if (bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString& programFolder()
{
    static QString folder;
    return folder;
}
} // namespace

void SetProgramFolder(const QString& folder)
{
    programFolder() = folder;
}

QStringList DataFolders()
{
    QStringList folders;
    const auto add = [&folders](const QString& folder) {
        if (folder.isEmpty() || QDir::isRelativePath(folder))
            return;
        // Cleaned before comparing, so that two spellings of a folder count as one and the earlier
        // place wins: a program in /usr/bin adds /usr/bin/../share/quillet, which becomes
        // /usr/share/quillet and is skipped when the XDG folders name it again.
        const QString clean = QDir::cleanPath(folder);
        if (!folders.contains(clean))
            folders.append(clean);
    };
    add(userDataHome() + u'/' + AppFolder);
    const QString programDir =
        programFolder().isEmpty() ? QCoreApplication::applicationDirPath() : programFolder();
    add(programDir);
    add(programDir + QStringLiteral("/../share/") + AppFolder);
    // $XDG_DATA_HOME (again, skipped) and then the folders of $XDG_DATA_DIRS.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(dir + u'/' + AppFolder);
    add(QStringLiteral(QUILLET_DATA_DIR));
    return folders;
}

DataFile::DataFile(const QString& givenPath) : name(QFileInfo(givenPath).fileName()), path(givenPath) {}

QString DataFile::problem() const
{
    if (!path.isEmpty())
        return DataFileProblem(path);
    if (searched.isEmpty())
        return QStringLiteral("File not found: %1").arg(name);
    QStringList folders;
    for (const QString& folder : searched)
        folders.append(shown(folder));
    // Both texts go in with one arg() call, so a "%2" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("File not found: %1 (looked in %2)").arg(name, folders.join(QStringLiteral(", ")));
}

DataFile LocateDataFile(const QString& fileName)
{
    DataFile file;
    file.name = fileName;
    file.searched = DataFolders();
    for (const QString& folder : std::as_const(file.searched)) {
        const QString candidate = QDir(folder).filePath(fileName);
        if (FileNameExists(candidate)) {
            file.path = candidate;
            break;
        }
    }
    return file;
}

QString FindDataFile(const QString& fileName)
{
    const DataFile file = LocateDataFile(fileName);
    // The second test also keeps first() below from running on an empty list.
    if (!file.path.isEmpty() || file.searched.isEmpty())
        return file.path;
    return QDir(file.searched.first()).filePath(fileName);
}

QString DataFileProblem(const QString& path, qint64 maxBytes)
{
    struct stat st {};
    // An empty path never reaches stat, so errno is stale then; that is why the next test asks for
    // the empty path too.
    if (path.isEmpty() || ::stat(FileNameBytes(path).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || path.isEmpty())
            return QStringLiteral("File not found: %1").arg(shown(path));
        return QStringLiteral("Cannot open %1: %2").arg(shown(path), qt_error_string(errno));
    }
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Cannot open %1: %2").arg(shown(path), notRegularReason(st.st_mode));
    // Checked after the file type, as st_size counts the content only for a regular file. A size
    // equal to the limit passes: with 1024, 1024 bytes are accepted and 1025 refused.
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return QStringLiteral("Cannot read %1: the file is larger than %2.")
            .arg(shown(path), sizeText(maxBytes));
    return QString();
}

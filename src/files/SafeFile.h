#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

// Safe saving and careful opening of the program's files.

// Replaces the file at path by data, or leaves it as it was. The data goes to a temporary file
// ".NAME.quillet-XXXXXX" in the same folder; every write, the flush to the disk and the close are
// checked before the temporary file takes the name, so a full disk, a size limit or a lost
// write never empties the old file. Symbolic links are followed and stay links, also one that
// names a file not there yet (it is created); a loop of links is refused. A file with more than
// one name (hard links) is written in place after checking that the data fits, so that every
// name sees the new data. A file the user may not write is refused as a direct write would be,
// even where the folder would allow replacing it. An existing file keeps its owner, group and
// permissions; where this user may not give a new file that owner or group (another user's
// file in a shared folder), the file is written in place as for hard links.
// After a save, temporary files that killed saves left behind are removed: those of the same
// file, and those of other files in the folder that are older than any save could take.
// On failure returns false and sets *reason to the cause ("No space left on device",
// "Permission denied", ...), without the file's name.
bool WriteFileSafely(const QString& path, const QByteArray& data, QString* reason);

// What WriteFileSafely would refuse at path before writing anything, without the file's name
// ("it is a FIFO (named pipe), not a file", "Too many levels of symbolic links", "No such file
// or directory", ...); empty when nothing is seen. For a caller that has data to wait for (an
// upload) and must not learn only at the end that it cannot be kept.
QString SaveTargetProblem(const QString& path);

// Called first in main(): past a file-size limit (ulimit -f) the kernel's SIGXFSZ would end the
// program at once, unsaved work with it; ignored, the write fails with "File too large" and the
// save says so.
void IgnoreFileSizeSignal();

// The temporary name a save of a file called name uses, without the random end: ".NAME.quillet-"
// when that fits the longest name a folder allows (maxName bytes with the random end), else a
// shortened NAME with a hash of the whole name, so that it still belongs to that file alone.
QByteArray SafeSaveTemporaryPrefix(const QByteArray& name, int maxName = 255);

// Why path cannot be opened as a file: "" for a regular file, or for one that does not exist
// (opening says so), else "it is a folder", "it is a FIFO", "it is a socket", "it is a device".
// Opening a FIFO blocks until someone writes to it, and a device may never end: such files are
// refused before they are opened.
QString NotRegularFileReason(const QString& path);

// Opens path for reading when it is a regular file; on failure *reason is the cause, without
// the file's name. A file swapped for a FIFO between the check and the open is refused too.
bool OpenRegularFile(QFile& file, const QString& path, QString* reason);

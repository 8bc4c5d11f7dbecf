#pragma once
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

// Readers that take a path get each fuzz input through one temporary file, rewritten per input.
// Returns the file's path, or an empty string when no temporary file can be made.
//
// The new bytes are written over the old ones and the file is then cut to their length: a file
// truncated to nothing and written again is flushed to disk when it is closed (ext4 does that
// for files replaced this way), which would make every input cost a disk write.
inline QString writeFuzzInput(const uint8_t* data, size_t size)
{
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return QString();
    file.seek(0);
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.flush();
    file.resize(qint64(size));
    return file.fileName();
}

#pragma once
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

// Readers that take a path get each fuzz input through one temporary file, rewritten per input.
// Returns the file's path, or an empty string when no temporary file can be made.
inline QString writeFuzzInput(const uint8_t* data, size_t size)
{
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return QString();
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.flush();
    return file.fileName();
}

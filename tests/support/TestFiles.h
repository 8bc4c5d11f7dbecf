#pragma once
// Files as the tests read and write them. A file that cannot be written stops the test program
// with its name: a test that went on would check the wrong data and fail for another reason.
#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file; a null array when it cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of a file in UTF-8; a null text when it cannot be read.
inline QString FileText(const QString& path)
{
    const QByteArray bytes = FileBytes(path);
    return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
}

// Writes the bytes as the whole file, making or replacing it.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush())
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
}

// A copy that the test owns and may change (mode 0600), replacing what was at `to`.
inline void CopyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to) || !QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner))
        qFatal("cannot copy %s to %s", qPrintable(from), qPrintable(to));
}

#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QUrl;

// File names on Linux are bytes, and not every name is UTF-8 ("lat\xe9.K4B" from a Latin-1
// system). Qt turns such a byte into U+FFFD, which names another file, or none. The program
// holds a name losslessly instead: its UTF-8 characters as they are, and every other byte b as
// the lone surrogate U+DC00 + b (as Python's "surrogateescape" does). Names that are UTF-8,
// nearly all of them, read exactly as Qt reads them. Every name from outside (the command line,
// the settings, the recent files, a drop) comes in through FileNameFromBytes, and every system
// call gets FileNameBytes. A message that shows such a name shows U+FFFD for the odd byte.
QString FileNameFromBytes(const QByteArray& bytes);
QByteArray FileNameBytes(const QString& name);

// The program's arguments after argv[0], each a name as FileNameFromBytes reads it.
QStringList ArgumentsFromBytes(int argc, char** argv);

// The absolute form of a path, cleaned (no "." or ".." parts), made without Qt's conversion of
// the current folder or of the name.
QString AbsoluteFileName(const QString& path);
// The folder of a path, made absolute, with its trailing "/".
QString FolderOfFileName(const QString& path);

// What the system finds at a name: links followed, as a file's open would see it.
bool FileNameExists(const QString& path);
bool IsRegularFileName(const QString& path);
bool IsFolderName(const QString& path);
// Whether anything at all is at the name, also a link that leads nowhere.
bool FileNameTaken(const QString& path);

// The local file of a file: URL (a drop), by its percent-encoded bytes; empty for another URL.
QString LocalFileOfUrl(const QUrl& url);

// A name as the settings keep it: plain text when it is UTF-8 (the settings stay as they
// were), else its bytes (@ByteArray(...) in the file), which text would lose; and back.
QVariant FileNameSetting(const QString& name);
QString FileNameFromSetting(const QVariant& value);

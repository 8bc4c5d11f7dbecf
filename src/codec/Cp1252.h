#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Windows-1252, the code page of the printer's character words and of the description files.
namespace Cp1252 {
// The character of an 8-bit code. The five codes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as Windows does.
QChar toUnicode(unsigned char code);
QString decode(const QByteArray& bytes);
// The 8-bit code of a character, or nothing when Windows-1252 has no such character.
std::optional<unsigned char> fromUnicode(QChar c);
// Upper case within the code page, character by character: the length never changes, and a
// character whose capital Windows-1252 lacks (such as "µ" or "ß") stays as it is.
QString toUpper(const QString& text);
} // namespace Cp1252

#pragma once
#include <QString>

// Code words are held as text: four hexadecimal digits a word. Positions are 1-based
// character positions in a hex text (in a block image the words sit at 2, 6, 10, ...).

enum CodeWordKinds : int {
    KindCharacter = 0,
    KindTicketStart = 8,
    KindTicketEnd = 16,
    KindControlCode = 32,
    KindPrintCode = 64,
    KindEndOfData = 128,
};

// High byte of the word at the position, AND 0xF8. Never fails: non-hex text and positions
// beyond the end read as 0.
int CodeWordKind(const QString& text, int position);
// (high byte AND 7) * 256 + low byte of the word at the position. Never fails.
int CodeWordValue(const QString& text, int position);
// CRC-16/MODBUS over the bytes the hex text spells, as four upper-case digits.
QString Crc16OfHex(const QString& hexText);
// A hexadecimal digit in either case, as the block's text is read.
inline bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
inline constexpr int DigitsPerWord = 4;
// A word (0..65535) as four upper-case hexadecimal digits.
QString WordHex(int word);

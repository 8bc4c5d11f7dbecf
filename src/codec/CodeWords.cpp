#include "codec/CodeWords.h"

#include <array>

namespace {
// Lookup tables: a block's check word reads 4,000 digit pairs every time a block is sealed.
constexpr std::array<signed char, 128> HexValues = [] {
    std::array<signed char, 128> values{};
    for (signed char& v : values)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        values[size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        values[size_t(c)] = static_cast<signed char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        values[size_t(c)] = static_cast<signed char>(c - 'a' + 10);
    return values;
}();

// CRC-16/MODBUS (reflected polynomial 0xA001), a byte at a time.
constexpr std::array<quint16, 256> CrcTable = [] {
    std::array<quint16, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        quint16 crc = quint16(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        table[size_t(byte)] = crc;
    }
    return table;
}();

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? HexValues[u] : -1;
}

// The two characters at a 1-based position, read as hex as far as they are hex digits from
// their start: beyond the end or a non-hex first character gives 0, a lone last digit its value.
int digitPair(const QString& text, qsizetype position)
{
    if (position < 1 || position > text.size())
        return 0;
    const int high = hexDigitValue(text[position - 1]);
    if (high < 0)
        return 0;
    if (position + 1 > text.size())
        return high;
    const int low = hexDigitValue(text[position]);
    return low < 0 ? high : high * 16 + low;
}
} // namespace

int CodeWordKind(const QString& text, int position)
{
    return digitPair(text, position) & 0xF8;
}

int CodeWordValue(const QString& text, int position)
{
    return (digitPair(text, position) & 7) * 256 + digitPair(text, qsizetype(position) + 2);
}

QString Crc16OfHex(const QString& hexText)
{
    quint16 crc = 0xFFFF;
    for (qsizetype p = 1; p <= hexText.size(); p += 2)
        crc = quint16((crc >> 8) ^ CrcTable[(crc ^ digitPair(hexText, p)) & 0xFF]);
    return WordHex(crc);
}

QString WordHex(int word)
{
    Q_ASSERT(word >= 0 && word <= 0xFFFF);
    return QString::number(word & 0xFFFF, 16).toUpper().rightJustified(4, u'0');
}

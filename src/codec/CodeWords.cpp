#include "CodeWords.h"

namespace {
int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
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
    for (qsizetype p = 1; p <= hexText.size(); p += 2) {
        crc ^= quint16(digitPair(hexText, p));
        for (int bit = 0; bit < 8; ++bit) {
            const bool low = crc & 1;
            crc >>= 1;
            if (low)
                crc ^= 0xA001;
        }
    }
    return WordHex(crc);
}

QString WordHex(int word)
{
    Q_ASSERT(word >= 0 && word <= 0xFFFF);
    return QString::number(word & 0xFFFF, 16).toUpper().rightJustified(4, u'0');
}

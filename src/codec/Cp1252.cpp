/*
 * Converts between Unicode and Windows-1252. Codes outside 0x80 to 0x9F equal Latin-1 and pass
 * straight through; the rest go through one table, indexed for decoding and searched for encoding.
 */
#include "codec/Cp1252.h"

namespace {
// 0x80..0x9F; the rest of 0x00..0xFF equals Latin-1.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QChar Cp1252::toUnicode(unsigned char code)
{
    if (code >= 0x80 && code <= 0x9F)
        return QChar(High[code - 0x80]);
    return QChar(char16_t(code));
}

QString Cp1252::decode(const QByteArray& bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (char b : bytes)
        s.append(toUnicode(static_cast<unsigned char>(b)));
    return s;
}

std::optional<unsigned char> Cp1252::fromUnicode(QChar c)
{
    const char16_t u = c.unicode();
    // U+0080 to U+009F fall through to the table, where most have no entry; U+20AC is found at
    // index 0 and gives 0x80.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    for (int i = 0; i < 32; ++i)
        if (High[i] == u)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

QString Cp1252::toUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper) {
        const QChar capital = c.toUpper();
        // "ÿ" becomes "Ÿ", since U+0178 is in the table (code 0x9F).
        if (capital != c && fromUnicode(capital))
            c = capital;
    }
    return upper;
}

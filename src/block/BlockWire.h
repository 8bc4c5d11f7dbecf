#pragma once
#include <QByteArray>
#include <QString>

// The ticket block as it is stored in a block file and travels on the line: ":", 8000 hex
// digits of data, "00" and the check word; a download follows it with a fixed trailer.
namespace BlockWire {
inline constexpr int ImageLength = 8007;      // ":" + data + "00" + check word
inline constexpr int DataAreaLength = 8000;   // 2000 code words
inline constexpr int TicketAreaDigits = 7980; // the data area less end marker and key words
inline constexpr int KeyWordCount = 4;
inline constexpr QLatin1String EndMarkerWord("8000");
inline constexpr QLatin1String TicketEndWord("1000");
inline constexpr QLatin1String NoTicketWord("0000");
// What follows the image on the line: "FF" 181 times.
inline constexpr QLatin1String TrailerPair("FF");
inline constexpr int TrailerRepeats = 181;
inline constexpr int TrailerLength = 2 * TrailerRepeats;

inline QByteArray trailer()
{
    QByteArray bytes;
    bytes.reserve(TrailerLength);
    for (int i = 0; i < TrailerRepeats; ++i)
        bytes += QByteArrayView(TrailerPair.data(), TrailerPair.size());
    return bytes;
}
} // namespace BlockWire

#pragma once
#include "block/BlockImage.h"
#include "codec/CodeWords.h"

#include <QString>
#include <QStringList>

namespace blocktest {
// One ticket: its start word, the content words and the end word.
inline QString ticketHex(int number, const QString& content = QString())
{
    return WordHex(0x0800 + number) + content + QStringLiteral("1000");
}

// A ticket of exactly `length` characters (content padded with character words "0041").
inline QString ticketOfLength(int number, int length)
{
    QString content;
    while (content.size() + 8 < length)
        content += QStringLiteral("0041");
    content = content.left(length - 8);
    return ticketHex(number, content);
}

// A sealed block holding the tickets (already joined, newest first) and the key tickets.
inline QString blockOf(const QString& tickets, const KeyTicketArray& keys = {})
{
    QString data = tickets + QStringLiteral("8000");
    for (int key : keys)
        data += WordHex(key);
    return SealBlockImage(data);
}

// The key words of a block image, for comparisons that show which one went wrong.
inline QStringList keyWordsOf(const QString& image)
{
    const int marker = FindEndMarker(image);
    QStringList words;
    for (int i = 0; i < 4; ++i)
        words << image.mid(marker + 3 + 4 * i, 4);
    return words;
}
} // namespace blocktest

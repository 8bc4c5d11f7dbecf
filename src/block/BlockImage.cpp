/*
 * Scans and edits the block as text, four digits to a word, starting at position 2 just past the
 * colon and stopping at the first end marker. Positions count from 1, while left() and mid() on a
 * QString count from 0, which is why "- 1" turns up in the cuts. An edit works on a copy and sends
 * it through SealBlockImage, which refills the data area and computes a new check word; an edit
 * that finds nothing to do hands back the image as it came. Since sealing makes the check word fit
 * again, BlockDamage has to be asked before an edit.
 */
#include "block/BlockImage.h"

#include "codec/CodeWords.h"

#include <algorithm>

namespace {
// Key word i (0..3) sits this many characters after the end marker's position.
int keyWordOffset(int i)
{
    // The marker word itself takes offsets 0 to 3. With the marker at position 42 the key words
    // start at 46, 50, 54 and 58, and the last digit is at 61, which is the marker + 19 used by
    // the cuts below.
    return 4 + 4 * i;
}

QString keyWordsHex(const KeyTicketArray& keys)
{
    QString hex;
    for (int key : keys)
        hex += WordHex(key);
    return hex;
}
} // namespace

QString EmptyBlockImage()
{
    // The marker lands at position 2, followed by four key words of value 0, so the ticket area
    // counts as empty.
    return SealBlockImage(BlockWire::EndMarkerWord + keyWordsHex(KeyTicketArray{}));
}

QString SealBlockImage(const QString& data)
{
    // Only the first 8000 digits are block data; an overlong image loses its tail here.
    const QString area = data.left(BlockWire::DataAreaLength).leftJustified(BlockWire::DataAreaLength, u'0');
    // The check word covers the 8000 data digits alone, not the colon or the "00". The result has
    // 1 + 8000 + 2 + 4 = 8007 characters.
    return u':' + area + QStringLiteral("00") + Crc16OfHex(area);
}

int FindEndMarker(const QString& image)
{
    const int length = int(image.size());
    // Steps of a whole word keep the search aligned: marker digits that straddle two neighbouring
    // words are not taken for a marker.
    for (int p = 2; p <= length; p += 4)
        if (CodeWordKind(image, p) == KindEndOfData)
            return p;
    return 0;
}

int TicketAreaDigitsInUse(const QString& image)
{
    const int marker = FindEndMarker(image);
    // A marker at position 42 means 40 digits in use, ten words. The result 0 stands for an empty
    // area as well as for a missing marker, so it cannot tell the two apart.
    return marker ? marker - 2 : 0;
}

bool IsWellFormedImage(const QString& image)
{
    return image.startsWith(u':') && image.size() >= BlockWire::ImageLength;
}

TicketListing ScanBlockImage(const QString& image)
{
    TicketListing listing;
    const int length = int(image.size());
    for (int p = 2; p <= length; p += 4) {
        const int kind = CodeWordKind(image, p);
        if (kind == KindTicketStart) {
            listing.numbers.append(QString::number(CodeWordValue(image, p)));
        } else if (kind == KindEndOfData) {
            // Key words can be located only from the marker; without one the key tickets stay 0.
            for (int i = 0; i < KeyCount; ++i)
                listing.keyTickets[i] = CodeWordValue(image, p + keyWordOffset(i));
            listing.hasEndMarker = true;
            break;
        }
    }
    return listing;
}

BlockRows ReadBlockRows(const QString& image)
{
    BlockRows rows;
    // One slot for each value that 11 bits can hold, so a start word's number can be used as an
    // index directly.
    rows.m_first.assign(2048, -1);
    const int length = int(image.size());
    // A ticket takes two words at the least: room for as many as the data area holds.
    rows.tickets.reserve(std::min(length, BlockWire::DataAreaLength) / 8);
    qsizetype open = -1; // the ticket whose end is not yet found
    for (int p = 2; p <= length; p += 4) {
        const int kind = CodeWordKind(image, p);
        if (kind == KindTicketStart) {
            // A start word before the end word: the unended ticket stops there.
            if (open >= 0)
                rows.tickets[open].end = p - 1;
            const int number = CodeWordValue(image, p);
            open = rows.tickets.size();
            // The end stays 0 until a later end, start or marker word closes the ticket through
            // open.
            rows.tickets.append({number, p, 0});
            // With duplicate numbers the first ticket keeps the slot, in step with FindTicketSpan;
            // later ones are still listed.
            if (rows.m_first[size_t(number)] < 0)
                rows.m_first[size_t(number)] = int(open);
        } else if (kind == KindTicketEnd) {
            if (open >= 0)
                rows.tickets[open].end = p + 3;
            // Words from here to the next start word belong to no ticket, and a second end word
            // changes nothing.
            open = -1;
        } else if (kind == KindEndOfData) {
            if (open >= 0)
                rows.tickets[open].end = p - 1;
            rows.marker = p;
            for (int i = 0; i < KeyCount; ++i)
                rows.keyTickets[i] = CodeWordValue(image, p + keyWordOffset(i));
            return rows;
        }
    }
    // No end marker: the tickets are listed, but none lies before one.
    for (BlockRow& row : rows.tickets)
        row.end = 0;
    return rows;
}

const BlockRow* BlockRows::first(int number) const
{
    if (number < 0 || size_t(number) >= m_first.size() || m_first[size_t(number)] < 0)
        return nullptr;
    // The pointer leads into the tickets list, so it must not be kept once that list changes or is
    // destroyed.
    return &tickets[m_first[size_t(number)]];
}

// Returns a view, not a copy: the image must be the one these rows were read from, and must stay
// alive and unchanged while the view is used.
QStringView BlockRows::words(const QString& image, int number) const
{
    const BlockRow* row = first(number);
    return row && row->found() ? QStringView(image).mid(row->start - 1, row->digits()) : QStringView();
}

TicketSpan FindTicketSpan(const QString& image, int number)
{
    const int length = int(image.size());
    TicketSpan span;
    for (int p = 2; p <= length; p += 4) {
        const int kind = CodeWordKind(image, p);
        // If the marker comes before the start word, start and end are both still 0, so a ticket
        // behind the marker is not found.
        if (kind == KindEndOfData) {
            span.marker = p;
            if (span.start)
                span.end = p - 1;
            break;
        }
        if (!span.start) {
            if (kind == KindTicketStart && CodeWordValue(image, p) == number)
                span.start = p;
            continue;
        }
        // A ticket that starts at 2 and has its end word at 14 ends at 17, which makes 16 digits.
        // If another start word stands at 14 instead, it ends at 13.
        if (kind == KindTicketEnd || kind == KindTicketStart) {
            // A start word before the end word: the unended ticket stops there, and the next
            // ticket is not taken with it.
            span.end = kind == KindTicketEnd ? p + 3 : p - 1;
            break;
        }
    }
    // The loop stopped at the ticket's end, short of the marker. RemoveTicketFromBlock needs the
    // marker to reach the key words.
    if (span.end && !span.marker)
        span.marker = FindEndMarker(image);
    if (!span.marker)
        span.end = 0; // the ticket must lie before the end marker
    return span;
}

QString TicketWords(const QString& image, int number)
{
    const TicketSpan span = FindTicketSpan(image, number);
    return span.found() ? image.mid(span.start - 1, span.end - span.start + 1) : QString();
}

QString RemoveTicketFromBlock(const QString& image, int number)
{
    const TicketSpan span = FindTicketSpan(image, number);
    if (!span.found())
        return image;
    const int start = span.start, end = span.end, marker = span.marker;

    QString kept = image.left(marker + 19); // ":", the tickets, the end marker and the key words
    // Key words are cleared before the ticket is cut out, while the marker position still holds.
    // The size test passes over key words missing from a short image, and ok keeps text that is
    // not hexadecimal, which converts to 0, from matching number 0.
    for (int i = 0; i < KeyCount; ++i) {
        const int at = marker + keyWordOffset(i) - 1;
        bool ok = false;
        if (kept.mid(at, 4).size() == 4 && kept.mid(at, 4).toInt(&ok, 16) == number && ok)
            kept.replace(at, 4, BlockWire::NoTicketWord);
    }
    // Later tickets, the marker and the key words move up to close the gap, and sealing adds the
    // freed digits as "0" at the end.
    kept.remove(start - 1, end - start + 1);
    return SealBlockImage(kept.mid(1));
}

QString WriteKeyWords(const QString& image, const KeyTicketArray& keys)
{
    const int marker = FindEndMarker(image);
    if (!marker)
        return image;
    const QString rewritten = image.left(marker + 3) + keyWordsHex(keys) + image.mid(marker + 19);
    // The cut runs from the first data digit to the last key word, so whatever stood in the free
    // area is replaced by "0" fill.
    return SealBlockImage(rewritten.mid(1, marker + 18));
}

CheckWordReport CheckBlockImage(const QString& image)
{
    CheckWordReport report;
    report.wellFormed = IsWellFormedImage(image);
    // In an image that is too short this comes out partial or empty; wellFormed is false then,
    // which keeps matches() false.
    report.stored = image.mid(BlockWire::DataAreaLength + 3, 4);
    report.computed = Crc16OfHex(image.mid(1, BlockWire::DataAreaLength));
    return report;
}

QString ShownCharacter(QChar c)
{
    const char16_t code = c.unicode();
    const QString hex = QStringLiteral("0x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
    const auto named = [&hex](const char* name) {
        return QStringLiteral("%1 (%2)").arg(QLatin1String(name), hex);
    };
    switch (code) {
    case 0x00:
        return named("a NUL");
    case 0x09:
        return named("a tab");
    case 0x0A:
        return named("a line feed");
    case 0x0D:
        return named("a carriage return");
    case 0x1B:
        return named("an escape");
    case 0x20:
        return named("a blank");
    case 0x7F:
        return named("a delete");
    case 0xA0:
        return named("a no-break space");
    default:
        break;
    }
    // A blank counts as printable, so it had to be named above to be noticed in a message.
    if (!c.isPrint())
        return QStringLiteral("the control character ") + hex;
    return u'\'' + c + u'\'';
}

QString BlockImageProblem(const QString& image)
{
    if (image.isEmpty())
        return QStringLiteral("the image is empty");
    if (!image.startsWith(u':'))
        return QStringLiteral("the image does not begin with ':'");
    // With the exact length settled here, the loop and the cuts below stay within the image.
    if (image.size() != BlockWire::ImageLength)
        return QStringLiteral("the image has %1 characters instead of %2")
            .arg(image.size())
            .arg(BlockWire::ImageLength);
    for (int i = 1; i < BlockWire::ImageLength; ++i) {
        const QChar c = image[i];
        if (!IsHexDigit(c))
            return QStringLiteral("character %1 is %2, not a hexadecimal digit")
                .arg(i + 1)
                .arg(ShownCharacter(c));
    }
    if (image.mid(BlockWire::DataAreaLength + 1, 2) != QLatin1String("00"))
        return QStringLiteral("characters 8002 and 8003 are '%1', not '00'")
            .arg(image.mid(BlockWire::DataAreaLength + 1, 2));
    // Cut off behind the data area, so that the "00" and the check word are not scanned as further
    // code words.
    const QString dataArea = image.left(BlockWire::DataAreaLength + 1);
    const int marker = FindEndMarker(dataArea);
    if (!marker)
        return QStringLiteral("the data area has no end marker");
    if (TicketAreaDigitsInUse(dataArea) > BlockWire::TicketAreaDigits)
        return QStringLiteral("the end marker at character %1 leaves no room for the key words").arg(marker);
    return QString();
}

QString BlockDamage(const QString& image)
{
    if (image.isEmpty())
        return QString();
    // This comes before the check word because CheckBlockImage accepts an image longer than 8007
    // characters, whose check word may still match.
    if (const QString problem = BlockImageProblem(image); !problem.isEmpty())
        return problem;
    const CheckWordReport check = CheckBlockImage(image);
    if (!check.matches())
        return QStringLiteral("its check word does not match its data (the block says %1, its data gives %2)")
            .arg(check.stored, check.computed);
    return QString();
}

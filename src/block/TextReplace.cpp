#include "block/TextReplace.h"

#include "block/BlockImage.h"
#include "codec/CodeWords.h"
#include "codec/Cp1252.h"

#include <QSet>

namespace {
constexpr QChar LineEnd = u'\n'; // a CR LF pair of character words

// The texts as units of printed text: a character whose Windows-1252 code is its word's
// value, or LineEnd. *bad gets the first character that cannot be one.
// The character of a word's value when it is printed text: a blank, a visible character of
// Windows-1252 (é as well as e: the printer prints both, though the editor shows é as its code
// A233). Control characters and codes Windows-1252 leaves undefined are code tokens.
QChar printedCharacter(int value)
{
    if (value < 32 || value == 127 || value > 255)
        return {};
    const QChar c = Cp1252::toUnicode(static_cast<unsigned char>(value));
    return c.isPrint() || c == u' ' ? c : QChar();
}

QString unitsOf(const QString& text, QString* bad)
{
    QString units;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'¬' || c == u'\n' || c == u'\r') {
            // "¬" and the layout line break after it are one line end, as in the editor.
            const qsizetype next = c == u'¬' ? i + 1 : i;
            qsizetype skip = next;
            if (skip < text.size() && text[skip] == u'\r')
                ++skip;
            if (skip < text.size() && text[skip] == u'\n')
                ++skip;
            i = skip - 1;
            units += LineEnd;
            continue;
        }
        if (c == u'÷' || c == u' ') {
            units += u' ';
            continue;
        }
        const std::optional<unsigned char> code = Cp1252::fromUnicode(c);
        const bool control = !code || *code < 32 || *code == 127 || !c.isPrint();
        if (control) {
            *bad = c.isHighSurrogate() && i + 1 < text.size() ? text.mid(i, 2) : QString(c);
            return {};
        }
        units += c;
    }
    return units;
}

QString wordsOf(QStringView units)
{
    QString words;
    words.reserve(units.size() * DigitsPerWord);
    for (const QChar c : units) {
        if (c == LineEnd)
            words += QLatin1String("000D000A");
        else
            words += WordHex(*Cp1252::fromUnicode(c));
    }
    return words;
}

QString shown(const QString& character)
{
    if (character.size() == 1)
        return ShownCharacter(character[0]);
    return u'\'' + character + u'\'';
}

struct Replaced {
    QString content; // the new content words
    int count = 0;
};

// Replaces in the content words of one ticket, a stretch of printed text at a time: a code
// token, a lone CR or LF or any other non-printing word ends a stretch, so that no match spans one.
Replaced replaceIn(QStringView content, const QString& find, const QString& replacement,
                   Qt::CaseSensitivity cs)
{
    Replaced result;
    const QString words = content.toString();
    const int length = int(words.size());
    QString units;
    int stretchStart = 1; // the first character of the stretch being gathered
    const auto flush = [&](int upTo) {
        if (units.isEmpty())
            return;
        qsizetype at = units.indexOf(find, 0, cs);
        if (at < 0) {
            result.content += words.mid(stretchStart - 1, upTo - stretchStart);
        } else {
            QString changed;
            qsizetype from = 0;
            for (; at >= 0; at = units.indexOf(find, from, cs)) {
                changed += QStringView(units).mid(from, at - from);
                changed += replacement;
                from = at + find.size();
                ++result.count;
            }
            changed += QStringView(units).mid(from);
            result.content += wordsOf(changed);
        }
        units.clear();
    };
    int p = 1;
    while (p + 3 <= length) {
        const int kind = CodeWordKind(words, p);
        const int value = CodeWordValue(words, p);
        int taken = DigitsPerWord;
        QChar unit;
        if (kind == KindCharacter && !printedCharacter(value).isNull())
            unit = printedCharacter(value);
        else if (kind == KindCharacter && value == 13 && p + 7 <= length &&
                 CodeWordKind(words, p + 4) == KindCharacter && CodeWordValue(words, p + 4) == 10) {
            unit = LineEnd;
            taken = 2 * DigitsPerWord;
        }
        if (unit.isNull()) {
            flush(p);
            result.content += QStringView(words).mid(p - 1, taken);
        } else {
            if (units.isEmpty())
                stretchStart = p;
            units += unit;
        }
        p += taken;
    }
    flush(p);
    result.content += QStringView(words).mid(p - 1); // a part word at the end stays as it was
    return result;
}
} // namespace

int TextReplaceResult::replacements() const
{
    int n = 0;
    for (const TicketTextChange& c : changes)
        n += c.count;
    return n;
}

QString TextReplaceProblem(const TextReplaceRequest& request)
{
    if (request.find.isEmpty())
        return QStringLiteral("the text to find is empty");
    QString bad;
    if (unitsOf(request.find, &bad).isEmpty())
        return QStringLiteral("the text to find holds %1, which a ticket never holds as text")
            .arg(shown(bad));
    if (unitsOf(request.replacement, &bad).isEmpty() && !bad.isEmpty())
        return QStringLiteral("the replacement holds %1, which the printer's code page cannot carry")
            .arg(shown(bad));
    return {};
}

TextReplaceResult ReplaceTextInBlock(const QString& image, const TextReplaceRequest& request)
{
    TextReplaceResult result;
    result.error = TextReplaceProblem(request);
    if (!result.ok())
        return result;
    QString bad;
    const QString find = unitsOf(request.find, &bad);
    const QString replacement = unitsOf(request.replacement, &bad);
    const Qt::CaseSensitivity cs = request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const BlockRows rows = ReadBlockRows(image);
    if (!rows.hasEndMarker()) {
        result.error = QStringLiteral("the block has no end marker");
        return result;
    }
    const QSet<int> wanted(request.tickets.begin(), request.tickets.end());

    QString data; // the new data area up to the end marker, without the colon
    data.reserve(rows.marker);
    int copied = 2; // the first character of the image not yet in data
    int grown = 0;
    QStringList growing;
    for (const BlockRow& ticket : rows.tickets) {
        if (!ticket.found() || (!wanted.isEmpty() && !wanted.contains(ticket.number)))
            continue;
        // The content lies between the start word and the end word (when the ticket has one).
        const int contentStart = ticket.start + DigitsPerWord;
        int contentEnd = ticket.end + 1;
        if (ticket.digits() >= 2 * DigitsPerWord && CodeWordKind(image, ticket.end - 3) == KindTicketEnd)
            contentEnd = ticket.end - 3;
        if (contentEnd < contentStart)
            continue;
        const QStringView content = QStringView(image).mid(contentStart - 1, contentEnd - contentStart);
        const Replaced replaced = replaceIn(content, find, replacement, cs);
        if (replaced.count == 0)
            continue;
        TicketTextChange change;
        change.number = ticket.number;
        change.count = replaced.count;
        ChangedTicketLines(content, replaced.content, &change.oldLines, &change.newLines);
        result.changes << change;
        data += QStringView(image).mid(copied - 1, contentStart - copied);
        data += replaced.content;
        copied = contentEnd;
        const int delta = int(replaced.content.size() - content.size());
        grown += delta;
        if (delta > 0)
            growing << QString::number(ticket.number);
    }
    if (result.changes.isEmpty())
        return result;
    const int used = rows.ticketAreaDigitsInUse() + grown;
    if (used > BlockWire::TicketAreaDigits) {
        result.missingDigits = used - BlockWire::TicketAreaDigits;
        result.error =
            QStringLiteral("the block lacks room: ticket%1 %2 would grow by %3 digits in all, and the "
                           "block has %4 free; %5 digits are missing")
                .arg(growing.size() == 1 ? "" : "s", growing.join(QStringLiteral(", ")))
                .arg(grown)
                .arg(BlockWire::TicketAreaDigits - rows.ticketAreaDigitsInUse())
                .arg(result.missingDigits);
        result.changes.clear();
        return result;
    }
    // The rest: tickets left as they were, the end marker and the key words.
    data += QStringView(image).mid(copied - 1, rows.marker + 4 * (1 + KeyCount) - copied);
    result.image = SealBlockImage(data);
    return result;
}

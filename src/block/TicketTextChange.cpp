#include "block/TicketTextChange.h"

#include "codec/CodeWords.h"

#include <QVarLengthArray>

namespace {
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return 0;
}

// The word at a 1-based position of whole words, as CodeWordKind and CodeWordValue read it.
int wordAt(QStringView words, int position)
{
    int word = 0;
    for (int i = 0; i < DigitsPerWord; ++i)
        word = word * 16 + hexValue(words[position - 1 + i]);
    return word;
}
int kindOf(QStringView words, int position)
{
    return (wordAt(words, position) >> 8) & 0xF8;
}
int valueOf(QStringView words, int position)
{
    return wordAt(words, position) & 0x7FF;
}

// Shown text is written into a buffer on the stack: a ticket's text is short.
using ShownText = QVarLengthArray<char16_t, 512>;

// A number in decimal, with leading zeros to at least that many digits.
void appendNumber(ShownText* text, int value, int digits)
{
    char16_t reversed[12];
    int n = 0;
    do {
        reversed[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < digits)
        reversed[n++] = u'0';
    while (n > 0)
        text->append(reversed[--n]);
}

// The content words as the editor shows them, its lines separated by LF, without a last line end.
void appendShownText(QStringView words, ShownText* shownText)
{
    ShownText& text = *shownText;
    text.reserve(words.size() / DigitsPerWord + 16);
    const int length = int(words.size());
    for (int p = 1; p + 3 <= length; p += DigitsPerWord) {
        const int word = wordAt(words, p);
        const int kind = (word >> 8) & 0xF8;
        const int value = word & 0x7FF;
        if (kind == KindCharacter) {
            if (value == 13 && p + 7 <= length && kindOf(words, p + 4) == KindCharacter &&
                valueOf(words, p + 4) == 10) {
                text.append(u'\n');
                p += DigitsPerWord;
            } else if (value >= 32 && value <= 126) {
                text.append(char16_t(value));
            } else {
                // As the editor shows it: the token, and the separator after all but A13 and A10.
                text.append(u'A');
                appendNumber(&text, value, 1);
                if (value != 13 && value != 10)
                    text.append(u' ');
            }
        } else if (kind == KindControlCode || kind == KindPrintCode) {
            if (!text.isEmpty() && text.back() != u'\n')
                text.append(u'\n');
            text.append(kind == KindControlCode ? u'C' : u'P');
            appendNumber(&text, value, 3);
            text.append(u'\n');
        }
    }
    if (!text.isEmpty() && text.back() == u'\n')
        text.removeLast();
}

// The lines of a shown text, as views into it; none for an empty text.
using LineViews = QVarLengthArray<QStringView, 64>;
void splitLines(const ShownText& text, LineViews* lines)
{
    if (text.isEmpty())
        return;
    const char16_t* const data = text.constData();
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (data[i] == u'\n') {
            lines->append(QStringView(data + from, i - from));
            from = i + 1;
        }
    }
    lines->append(QStringView(data + from, text.size() - from));
}

QStringList linesBetween(const LineViews& lines, qsizetype from, qsizetype to)
{
    QStringList list;
    list.reserve(to - from);
    for (qsizetype i = from; i < to; ++i)
        list.append(lines[i].toString());
    return list;
}
} // namespace

QStringList ShownTicketLines(QStringView contentWords)
{
    ShownText text;
    appendShownText(contentWords, &text);
    LineViews lines;
    splitLines(text, &lines);
    return linesBetween(lines, 0, lines.size());
}

void ChangedTicketLines(QStringView oldWords, QStringView newWords, QStringList* oldLines,
                        QStringList* newLines)
{
    // The same words show the same lines: none differ. Most tickets of a change over a whole
    // block are left as they were.
    if (oldWords == newWords) {
        oldLines->clear();
        newLines->clear();
        return;
    }
    ShownText oldText, newText;
    appendShownText(oldWords, &oldText);
    appendShownText(newWords, &newText);
    LineViews before, after;
    splitLines(oldText, &before);
    splitLines(newText, &after);
    // What lies between the lines both begin with and the lines both end with.
    qsizetype first = 0;
    while (first < before.size() && first < after.size() && before[first] == after[first])
        ++first;
    qsizetype lastBefore = before.size(), lastAfter = after.size();
    while (lastBefore > first && lastAfter > first && before[lastBefore - 1] == after[lastAfter - 1]) {
        --lastBefore;
        --lastAfter;
    }
    *oldLines = linesBetween(before, first, lastBefore);
    *newLines = linesBetween(after, first, lastAfter);
}

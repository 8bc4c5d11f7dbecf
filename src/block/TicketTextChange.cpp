#include "block/TicketTextChange.h"

#include "codec/CodeWords.h"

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
} // namespace

QStringList ShownTicketLines(QStringView contentWords)
{
    const QStringView words = contentWords;
    QString text;
    text.reserve(words.size() / DigitsPerWord + 16);
    const int length = int(words.size());
    for (int p = 1; p + 3 <= length; p += DigitsPerWord) {
        const int kind = kindOf(words, p);
        const int value = valueOf(words, p);
        if (kind == KindCharacter) {
            if (value == 13 && p + 7 <= length && kindOf(words, p + 4) == KindCharacter &&
                valueOf(words, p + 4) == 10) {
                text += u'\n';
                p += DigitsPerWord;
            } else if (value >= 32 && value <= 126) {
                text += QChar(char16_t(value));
            } else {
                // As the editor shows it: the token, and the separator after all but A13 and A10.
                text += u'A' + QString::number(value);
                if (value != 13 && value != 10)
                    text += u' ';
            }
        } else if (kind == KindControlCode || kind == KindPrintCode) {
            if (!text.isEmpty() && !text.endsWith(u'\n'))
                text += u'\n';
            text += (kind == KindControlCode ? u'C' : u'P') + QString::number(value).rightJustified(3, u'0') +
                    u'\n';
        }
    }
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void ChangedTicketLines(QStringView oldWords, QStringView newWords, QStringList* oldLines,
                        QStringList* newLines)
{
    QStringList before = ShownTicketLines(oldWords);
    QStringList after = ShownTicketLines(newWords);
    while (!before.isEmpty() && !after.isEmpty() && before.first() == after.first()) {
        before.removeFirst();
        after.removeFirst();
    }
    while (!before.isEmpty() && !after.isEmpty() && before.last() == after.last()) {
        before.removeLast();
        after.removeLast();
    }
    *oldLines = before;
    *newLines = after;
}

#include "block/TicketTextChange.h"

#include "codec/CodeWords.h"

QStringList ShownTicketLines(QStringView contentWords)
{
    const QString words = contentWords.toString();
    QString text;
    const int length = int(words.size());
    for (int p = 1; p + 3 <= length; p += DigitsPerWord) {
        const int kind = CodeWordKind(words, p);
        const int value = CodeWordValue(words, p);
        if (kind == KindCharacter) {
            if (value == 13 && p + 7 <= length && CodeWordKind(words, p + 4) == KindCharacter &&
                CodeWordValue(words, p + 4) == 10) {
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

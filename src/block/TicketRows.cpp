/*
 * Writes ticket rows out as list text and finds a row by ticket number, without changing the rows.
 */
#include "block/TicketRows.h"

#include "block/BlockImage.h"

QString TicketRow::entryText() const
{
    QString text = QString::number(number);
    // The range check guards the index into KeyLetters; key -1 leaves the bare number.
    if (key >= 0 && key < KeyCount)
        text += (assigned ? QStringLiteral("  ") : QStringLiteral(" ")) + QLatin1Char(KeyLetters[key]);
    return text;
}

QStringList TicketRows::entries() const
{
    QStringList texts;
    texts.reserve(m_rows.size());
    for (const TicketRow& row : m_rows)
        texts.append(row.entryText());
    return texts;
}

int TicketRows::rowOfNumber(int number) const
{
    // Rows are not in numeric order ("1000" can stand before "200"), so the scan cannot stop early
    // at a greater number.
    for (int i = 0; i < count(); ++i)
        if (m_rows.at(i).number == number)
            return i;
    return -1;
}

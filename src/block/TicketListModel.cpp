/*
 * Turns ticket rows into the text a view shows, and replaces one list of rows by another. Texts
 * are built from number and key whenever asked for, so the rows are the only state. Rows change in
 * setRows alone, which compares old and new to announce changed, inserted or removed rows before
 * it falls back on a reset.
 */
#include "block/TicketListModel.h"

#include "block/BlockImage.h"

QString TicketRow::entryText() const
{
    QString text = QString::number(number);
    // The range check keeps -1, a row without a key, from indexing KeyLetters; such a row shows
    // its number alone.
    if (key >= 0 && key < KeyCount)
        text += (assigned ? QStringLiteral("  ") : QStringLiteral(" ")) + QLatin1Char(KeyLetters[key]);
    return text;
}

int TicketListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant TicketListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_rows.at(index.row()).entryText();
}

QStringList TicketListModel::entries() const
{
    QStringList texts;
    texts.reserve(m_rows.size());
    for (const TicketRow& row : m_rows)
        texts.append(row.entryText());
    return texts;
}

int TicketListModel::rowOfNumber(int number) const
{
    for (int i = 0; i < count(); ++i)
        if (m_rows.at(i).number == number)
            return i;
    return -1;
}

bool TicketListModel::entryLess(const TicketRow& a, const TicketRow& b)
{
    // Digits compare as characters, so "1000" comes before "200".
    return a.entryText().compare(b.entryText(), Qt::CaseInsensitive) < 0;
}

void TicketListModel::clear()
{
    setRows({});
}

void TicketListModel::setRows(const QList<TicketRow>& rows)
{
    if (rows == m_rows)
        return;
    // A change of one row (a key, a replaced ticket) keeps the view's current row and selection;
    // anything else is a new list.
    if (rows.size() == m_rows.size()) {
        for (int i = 0; i < count(); ++i) {
            if (m_rows.at(i) == rows.at(i))
                continue;
            m_rows[i] = rows.at(i);
            emit dataChanged(index(i), index(i));
        }
        return;
    }
    if (rows.size() == m_rows.size() + 1) {
        int at = 0;
        while (at < count() && m_rows.at(at) == rows.at(at))
            ++at;
        // From 100, 300 to 100, 200, 300 the first difference is at 1, and the tails after it
        // match.
        if (m_rows.mid(at) == rows.mid(at + 1)) {
            beginInsertRows(QModelIndex(), at, at);
            m_rows.insert(at, rows.at(at));
            endInsertRows();
            return;
        }
    }
    if (rows.size() + 1 == m_rows.size()) {
        int at = 0;
        while (at < int(rows.size()) && m_rows.at(at) == rows.at(at))
            ++at;
        if (m_rows.mid(at + 1) == rows.mid(at)) {
            beginRemoveRows(QModelIndex(), at, at);
            m_rows.removeAt(at);
            endRemoveRows();
            return;
        }
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

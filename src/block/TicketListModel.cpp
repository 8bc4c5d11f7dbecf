#include "TicketListModel.h"

#include "BlockImage.h"
#include "LeadingNumber.h"

int TicketListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TicketListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_entries.at(index.row());
}

void TicketListModel::clear()
{
    if (m_entries.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

int TicketListModel::addSorted(const QString& entry)
{
    // After any equal entries, as a sorted list box adds them.
    int row = 0;
    while (row < count() && m_entries.at(row).compare(entry, Qt::CaseInsensitive) <= 0)
        ++row;
    insertAt(row, entry);
    return row;
}

void TicketListModel::insertAt(int row, const QString& entry)
{
    row = qBound(0, row, count());
    beginInsertRows(QModelIndex(), row, row);
    m_entries.insert(row, entry);
    endInsertRows();
}

void TicketListModel::replace(int row, const QString& entry)
{
    if (row < 0 || row >= count() || m_entries.at(row) == entry)
        return;
    m_entries[row] = entry;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

void TicketListModel::removeAt(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.removeAt(row);
    endRemoveRows();
}

int TicketListModel::numberOf(const QString& entry)
{
    return RoundHalfEven(LeadingNumber(entry));
}

int TicketListModel::keyOf(const QString& entry)
{
    if (entry.isEmpty())
        return -1;
    for (int k = 0; k < 4; ++k)
        if (entry.back() == QLatin1Char(KeyLetters[k]))
            return k;
    return -1;
}

QString TicketListModel::withoutKey(const QString& entry)
{
    QString number = entry;
    if (keyOf(number) >= 0)
        number.chop(1);
    while (number.endsWith(u' '))
        number.chop(1);
    return number;
}

/*
 * Mirrors the block's rows in a list model. Each rowsChanged brings the complete new list, and
 * setRows() compares it with the copy held here to send views the smallest fitting notice.
 */
#include "shell/TicketListModel.h"

#include "block/TicketBlock.h"

TicketListModel::TicketListModel(const TicketBlock& block, QObject* parent)
    : QAbstractListModel(parent), m_rows(block.list()->rows())
{
    connect(&block, &TicketBlock::rowsChanged, this, [this, &block] { setRows(block.list()->rows()); });
}

int TicketListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TicketListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_rows.at(index.row()).entryText();
}

void TicketListModel::setRows(const QList<TicketRow>& rows)
{
    if (rows == m_rows)
        return;
    const int count = int(m_rows.size());
    if (rows.size() == m_rows.size()) {
        // With equal length, rows are compared by position, and each one that differs gets its own
        // dataChanged.
        for (int i = 0; i < count; ++i) {
            if (m_rows.at(i) == rows.at(i))
                continue;
            m_rows[i] = rows.at(i);
            emit dataChanged(index(i), index(i));
        }
        return;
    }
    // Finds the first difference and checks that the rest merely moved down. From A B C to A X B
    // C, at stops at 1 and both tails are B C, so one row is inserted at 1.
    if (rows.size() == m_rows.size() + 1) {
        int at = 0;
        while (at < count && m_rows.at(at) == rows.at(at))
            ++at;
        if (m_rows.mid(at) == rows.mid(at + 1)) {
            beginInsertRows(QModelIndex(), at, at);
            m_rows.insert(at, rows.at(at));
            endInsertRows();
            return;
        }
    }
    // The mirror case: from A B C to A C, at is 1 and both tails are C.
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
    // Anything else is a reset, which makes views drop their current row and selection.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

#pragma once
#include "block/TicketRows.h"

#include <QAbstractListModel>

class TicketBlock;

// The ticket list as the window shows it: the block's rows, followed as they change. A change of
// one row, or one row more or less, keeps the view's current row and selection.
class TicketListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TicketListModel(const TicketBlock& block, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void setRows(const QList<TicketRow>& rows);

    QList<TicketRow> m_rows;
};

#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// One ticket of the list: its number and the key it shows. The entry text is drawn from these;
// nothing reads a number back out of it.
struct TicketRow {
    int number = 0;
    int key = -1;          // 0..3 for Print, Start, In, Out; -1 for none
    bool assigned = false; // the key was set by the key command: "200  S" rather than "200 S"

    // "200", "200 S" as a block is listed, "200  S" after the key command.
    QString entryText() const;
    bool operator==(const TicketRow&) const = default;
};

// The ticket list as the window shows it. Its rows are set by the block alone.
class TicketListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_rows.size()); }
    const QList<TicketRow>& rows() const { return m_rows; }
    TicketRow row(int row) const { return m_rows.value(row); }
    QString entry(int row) const { return m_rows.value(row).entryText(); }
    QStringList entries() const;
    // The first row with the number; -1 when none.
    int rowOfNumber(int number) const;

    // Entry texts sort as a sorted list box sorts them: as text, without regard to case.
    static bool entryLess(const TicketRow& a, const TicketRow& b);

    void clear();
    // Replaces the rows; unchanged rows keep their place in the view.
    void setRows(const QList<TicketRow>& rows);

private:
    QList<TicketRow> m_rows;
};

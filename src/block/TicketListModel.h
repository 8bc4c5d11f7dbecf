#pragma once
#include <QAbstractListModel>
#include <QStringList>

// The entries of the ticket list: "200", "200 P", "200  S". Entries added without a position
// are sorted by text (case-insensitive); entries inserted at a position or replaced keep it.
class TicketListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_entries.size()); }
    QString entry(int row) const { return m_entries.value(row); }
    const QStringList& entries() const { return m_entries; }

    void clear();
    int addSorted(const QString& entry); // returns the row
    void insertAt(int row, const QString& entry);
    void replace(int row, const QString& entry);
    void removeAt(int row);

    // The entry's leading number (0 when it has none) and its key index (-1 when none).
    static int numberOf(const QString& entry);
    static int keyOf(const QString& entry);
    // The entry without any key suffix: its number as it stands in the text.
    static QString withoutKey(const QString& entry);

private:
    QStringList m_entries;
};

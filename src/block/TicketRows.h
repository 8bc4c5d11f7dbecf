#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// One ticket of the list: its number, the key it shows and its size. The entry text is drawn
// from these; nothing reads a number back out of it.
struct TicketRow {
    int number = 0;
    int key = -1;          // 0..3 for Print, Start, In, Out; -1 for none
    bool assigned = false; // the key was set by the key command: "200  S" rather than "200 S"
    // Code words the ticket takes in the block, start and end word included (of the first ticket
    // of its number); 0 when it lies before no end marker.
    int words = 0;

    // "200", "200 S" as a block is listed, "200  S" after the key command.
    QString entryText() const;
    bool operator==(const TicketRow&) const = default;
};

// The ticket list as the block keeps it: its rows in the order the list shows them. Only the
// block sets them; a view shows them through a model of its own.
class TicketRows {
public:
    int count() const { return int(m_rows.size()); }
    const QList<TicketRow>& rows() const { return m_rows; }
    TicketRow row(int row) const { return m_rows.value(row); }
    QString entry(int row) const { return m_rows.value(row).entryText(); }
    QStringList entries() const;
    // The first row with the number; -1 when none.
    int rowOfNumber(int number) const;

private:
    friend class TicketBlock;
    QList<TicketRow> m_rows;
};

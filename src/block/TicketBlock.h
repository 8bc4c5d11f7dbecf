#pragma once
#include "block/BlockImage.h"
#include "block/TicketRows.h"

#include <QObject>

// The current ticket block: its image, the rows of the ticket list, the key tickets and the
// changed flag. The image is the one truth: every change of it lists its rows afresh from it
// (`adopt`), keeping the order in which the list shows them.
class TicketBlock : public QObject {
    Q_OBJECT
public:
    explicit TicketBlock(QObject* parent = nullptr);

    const QString& image() const { return m_image; }
    // Takes a whole block (a file, an upload) and lists its tickets afresh.
    void setImage(const QString& image);
    // Takes the image of a change over many tickets (replace, a merged table) or its undoing:
    // the rows keep their order and changed() becomes `changed`.
    void takeChangedImage(const QString& image, bool changed);
    // Holds text that is not (yet) a block: a partial upload. Nothing is listed from it.
    void holdUnlistedImage(const QString& text);
    // The rows of the ticket list, in the order it shows them; rowsChanged says when they change.
    const TicketRows* list() const { return &m_list; }
    KeyTicketArray keyTickets() const { return m_keyTickets; }
    // TicketAreaUsed and TicketAreaFree, in hexadecimal digits (four a code word).
    int ticketAreaUsedDigits() const { return m_ticketAreaUsedDigits; }
    int ticketAreaFreeDigits() const { return m_ticketAreaFreeDigits; }
    // The digits a ticket of that number may take: the free area and the tickets it would replace.
    int roomForDigits(int number) const;
    int numberAt(int row) const { return m_list.row(row).number; }
    bool changed() const { return m_changed; } // TicketBlockChanged
    void setChanged(bool changed);

    // Lists the tickets of the image afresh, in text order.
    void FillTicketList();

    enum class StoreCheck { Ready, NotWellFormed, NoEndMarker };
    // Whether a ticket can be stored: a malformed image must first be replaced by an empty
    // block (after the user agreed); an image with no end marker is refused. With no block at
    // all (an empty image) there is nothing to lose: Ready, and the store starts a new block.
    StoreCheck checkBeforeStore() const;
    // Starts a new, empty block; the old entries go with the old image.
    void startEmptyBlock();

    enum class StoreOutcome { Stored, TooBig, Refused };
    // Stores a compiled ticket under the number, first in the data area, replacing every
    // ticket of that number (whose space it may take); its row takes the replaced row's place, or stands
    // before the first row with a greater number. *row gets the row. A malformed image is replaced by an
    // empty block first; an image with no end marker gives Refused. TooBig and Refused change nothing.
    StoreOutcome StoreTicketInBlock(int number, const QString& compiledHex, int* row = nullptr);

    // Removes the ticket of the row and the row. Does nothing, and returns false, for a bad
    // row or when the image holds no such ticket before its end marker.
    bool DeleteEntry(int row);

    // The key command for the selected row and key index k, with the box's new state.
    // Does nothing, and returns false, for a bad row or key index or an image without an end
    // marker (its key words could not follow the list).
    bool AssignKey(int selectedRow, int k, bool checked);
    // Clears key word k whatever ticket it names; false when it names none.
    bool ClearKey(int k);

signals:
    void changedChanged(bool changed);
    void rowsChanged();

private:
    // The one way the image changes: it becomes `image`, and the rows become `order` less the
    // rows whose tickets it no longer holds, plus its other tickets in text order, each
    // showing the first key whose key word names it.
    void adopt(const QString& image, QList<TicketRow> order);
    void setRows(const QList<TicketRow>& rows);
    // The image without the tickets of that number, sealed.
    QString withoutTickets(int number) const;

    QString m_image;
    TicketRows m_list;
    KeyTicketArray m_keyTickets{};
    int m_ticketAreaUsedDigits = 0;
    int m_ticketAreaFreeDigits = BlockWire::TicketAreaDigits;
    bool m_changed = false;
};

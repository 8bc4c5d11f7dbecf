#pragma once
#include "BlockImage.h"
#include "TicketListModel.h"

#include <QObject>

// The current ticket block: its image, the ticket list that mirrors it, the key tickets and the
// changed flag. The window shows the list model and asks its questions; everything that
// changes the block happens here.
class TicketBlock : public QObject {
    Q_OBJECT
public:
    explicit TicketBlock(QObject* parent = nullptr);

    const QString& image() const { return m_image; }
    // Replaces the image as it stands (an upload collects into it); the list is not touched.
    void setImage(const QString& image) { m_image = image; }
    TicketListModel* list() { return &m_list; }
    const TicketListModel* list() const { return &m_list; }
    KeyTicketArray keyTickets() const { return m_keyTickets; }
    int ticketAreaUsed() const { return m_ticketAreaUsed; }
    int ticketAreaFree() const { return m_ticketAreaFree; }

    bool changed() const { return m_changed; } // TicketBlockChanged
    void setChanged(bool changed);

    // Rebuilds the list and the key tickets from the image; the list is emptied first.
    void FillTicketList();

    enum class StoreCheck { Ready, NotWellFormed, NoEndMarker };
    // Whether a ticket can be stored: a malformed image must first be replaced by an empty
    // block (after the user agreed); an image with no end marker is refused. With no block at
    // all (an empty image) there is nothing to lose: Ready, and the store starts a new block.
    StoreCheck checkBeforeStore() const;
    // Starts a new, empty block; the old entries go with the old image.
    void startEmptyBlock();

    enum class StoreOutcome { Stored, TooBig, Refused };
    // Stores a compiled ticket under the number typed, first in the data area, replacing a
    // ticket of the same number; inserts the entry at its place. *row gets the entry's row.
    // A malformed image is replaced by an empty block first (with its entries); an image with
    // no end marker gives Refused. TooBig and Refused change nothing.
    StoreOutcome StoreTicketInBlock(const QString& numberText, const QString& compiledHex,
                                    int* row = nullptr);

    // Removes the ticket of the entry at the row and the entry. Does nothing, and returns
    // false, for a bad row or when the image holds no such ticket before its end marker.
    bool DeleteEntry(int row);

    // The key command for the selected entry and key index k, with the box's new state.
    // Does nothing, and returns false, for a bad row or key index or an image without an end
    // marker (its key words could not follow the list).
    bool AssignKey(int selectedRow, int k, bool checked);

signals:
    void changedChanged(bool changed);

private:
    void setKeyTicketsFromList();
    void updateTicketArea();

    QString m_image;
    TicketListModel m_list;
    KeyTicketArray m_keyTickets{};
    int m_ticketAreaUsed = 0;
    int m_ticketAreaFree = TicketAreaCapacity;
    bool m_changed = false;
};

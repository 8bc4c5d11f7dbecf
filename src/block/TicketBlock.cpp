#include "TicketBlock.h"

TicketBlock::TicketBlock(QObject* parent) : QObject(parent) {}

void TicketBlock::setChanged(bool changed)
{
    if (m_changed == changed)
        return;
    m_changed = changed;
    emit changedChanged(changed);
}

void TicketBlock::FillTicketList()
{
    m_list.clear();
    const TicketListing listing = ScanBlockImage(m_image);
    for (const QString& number : listing.numbers)
        m_list.addSorted(number);
    // Without an end marker there are no key words: old key tickets would show stale letters.
    m_keyTickets = listing.hasEndMarker ? listing.keyTickets : KeyTicketArray{};
    for (int row = 0; row < m_list.count(); ++row) {
        const int number = TicketListModel::numberOf(m_list.entry(row));
        for (int k = 0; k < 4; ++k) {
            if (m_keyTickets[k] != 0 && m_keyTickets[k] == number) {
                m_list.replace(row, m_list.entry(row) + u' ' + QLatin1Char(KeyLetters[k]));
                break;
            }
        }
    }
    updateTicketArea();
}

TicketBlock::StoreCheck TicketBlock::checkBeforeStore() const
{
    if (m_image.isEmpty())
        return StoreCheck::Ready;
    if (!IsWellFormedImage(m_image))
        return StoreCheck::NotWellFormed;
    if (!FindEndMarker(m_image))
        return StoreCheck::NoEndMarker;
    return StoreCheck::Ready;
}

void TicketBlock::startEmptyBlock()
{
    m_image = EmptyBlockImage();
    m_list.clear();
    m_keyTickets = KeyTicketArray{};
    updateTicketArea();
    setChanged(true);
}

TicketBlock::StoreOutcome TicketBlock::StoreTicketInBlock(const QString& numberText,
                                                          const QString& compiledHex, int* row)
{
    if (!IsWellFormedImage(m_image))
        startEmptyBlock();
    const int marker = FindEndMarker(m_image);
    if (!marker)
        return StoreOutcome::Refused;
    m_ticketAreaUsed = marker - 2;
    m_ticketAreaFree = TicketAreaCapacity - m_ticketAreaUsed;
    // Measured before a ticket of the same number goes: it still holds its space.
    if (compiledHex.size() > m_ticketAreaFree)
        return StoreOutcome::TooBig;

    const int number = TicketListModel::numberOf(numberText);
    int insertRow = m_list.count();
    for (int i = 0; i < m_list.count(); ++i) {
        const int entryNumber = TicketListModel::numberOf(m_list.entry(i));
        if (entryNumber == number) {
            m_list.removeAt(i);
            m_image = RemoveTicketFromBlock(m_image, number);
            insertRow = i;
            break;
        }
        if (entryNumber > number) {
            insertRow = i;
            break;
        }
    }
    m_image = SealBlockImage(compiledHex + m_image.mid(1, m_ticketAreaUsed + 20));
    m_list.insertAt(insertRow, numberText);
    setKeyTicketsFromList();
    updateTicketArea();
    if (row)
        *row = insertRow;
    setChanged(true);
    return StoreOutcome::Stored;
}

bool TicketBlock::DeleteEntry(int row)
{
    if (row < 0 || row >= m_list.count())
        return false;
    const QString removed = RemoveTicketFromBlock(m_image, TicketListModel::numberOf(m_list.entry(row)));
    if (removed == m_image)
        return false;
    m_image = removed;
    m_list.removeAt(row);
    setKeyTicketsFromList();
    updateTicketArea();
    setChanged(true);
    return true;
}

bool TicketBlock::AssignKey(int selectedRow, int k, bool checked)
{
    if (selectedRow < 0 || selectedRow >= m_list.count() || k < 0 || k > 3 || !FindEndMarker(m_image))
        return false;
    if (checked) {
        for (int row = 0; row < m_list.count(); ++row)
            if (TicketListModel::keyOf(m_list.entry(row)) == k)
                m_list.replace(row, TicketListModel::withoutKey(m_list.entry(row)));
        const QString number = TicketListModel::withoutKey(m_list.entry(selectedRow));
        m_list.replace(selectedRow, number + QStringLiteral("  ") + QLatin1Char(KeyLetters[k]));
    } else {
        m_list.replace(selectedRow, TicketListModel::withoutKey(m_list.entry(selectedRow)));
    }
    setChanged(true);
    setKeyTicketsFromList();
    m_image = WriteKeyWords(m_image, m_keyTickets);
    return true;
}

void TicketBlock::setKeyTicketsFromList()
{
    // A later entry with the same letter wins, as the key words can hold only one.
    m_keyTickets = KeyTicketArray{};
    for (const QString& entry : m_list.entries()) {
        const int k = TicketListModel::keyOf(entry);
        if (k >= 0)
            m_keyTickets[k] = TicketListModel::numberOf(entry);
    }
}

void TicketBlock::updateTicketArea()
{
    const int marker = FindEndMarker(m_image);
    if (!marker)
        return;
    m_ticketAreaUsed = marker - 2;
    m_ticketAreaFree = TicketAreaCapacity - m_ticketAreaUsed;
}

#include "block/TicketBlock.h"

#include "codec/CodeWords.h"

#include <algorithm>
#include <vector>

TicketBlock::TicketBlock(QObject* parent) : QObject(parent) {}

void TicketBlock::setChanged(bool changed)
{
    if (m_changed == changed)
        return;
    m_changed = changed;
    emit changedChanged(changed);
}

void TicketBlock::setImage(const QString& image)
{
    adopt(image, {});
}

void TicketBlock::takeChangedImage(const QString& image, bool changed)
{
    adopt(image, m_list.m_rows);
    setChanged(changed);
}

void TicketBlock::holdUnlistedImage(const QString& text)
{
    m_image = text;
    setRows({});
}

void TicketBlock::FillTicketList()
{
    adopt(m_image, {});
}

namespace {
// A start word holds 11 bits.
constexpr int NumberCount = 2048;

// Ticket numbers as a sorted list box orders their entries: as text, so "1000" before "200".
// The key is the number's decimal digits, each plus one, followed by zeros to four places
// (1 -> 2000, 10 -> 2100, 200 -> 3110 in base 11): a text that begins a longer one sorts first.
int textKey(int number)
{
    int digits[4] = {};
    int count = 0;
    for (int rest = std::clamp(number, 0, 9999); count == 0 || rest > 0; rest /= 10)
        digits[count++] = rest % 10;
    int key = 0;
    for (int i = 0; i < 4; ++i)
        key = key * 11 + (i < count ? digits[count - 1 - i] + 1 : 0);
    return key;
}
} // namespace

void TicketBlock::adopt(const QString& image, QList<TicketRow> order)
{
    const BlockRows listing = ReadBlockRows(image);
    // Without an end marker there are no key words: old key tickets would show stale letters.
    const KeyTicketArray keys = listing.hasEndMarker() ? listing.keyTickets : KeyTicketArray{};

    // Ticket number -> how many of its tickets no row stands for yet (a start word holds 11 bits).
    std::vector<int> unlisted(NumberCount, 0);
    for (const BlockRow& ticket : listing.tickets)
        ++unlisted[size_t(ticket.number)];
    QList<TicketRow> rows;
    rows.reserve(listing.tickets.size());
    for (const TicketRow& row : order) {
        if (row.number < 0 || size_t(row.number) >= unlisted.size() || unlisted[size_t(row.number)] == 0)
            continue;
        --unlisted[size_t(row.number)];
        rows.append(row);
    }
    // Tickets no row stands for are listed as a sorted list box adds bare numbers: by text,
    // after equal ones.
    // The rows' keys stand beside them, each made once.
    std::vector<int> textKeys;
    textKeys.reserve(size_t(listing.tickets.size()));
    for (const TicketRow& row : rows)
        textKeys.push_back(textKey(row.number));
    for (const BlockRow& ticket : listing.tickets) {
        int& left = unlisted[size_t(ticket.number)];
        if (left == 0)
            continue;
        --left;
        const int key = textKey(ticket.number);
        const auto at = std::upper_bound(textKeys.begin(), textKeys.end(), key);
        rows.insert(at - textKeys.begin(), TicketRow{ticket.number});
        textKeys.insert(at, key);
    }

    for (TicketRow& row : rows) {
        const BlockRow* inImage = listing.first(row.number);
        row.words = inImage ? inImage->digits() / DigitsPerWord : 0;
        int shown = -1;
        for (int k = 0; k < KeyCount && shown < 0; ++k)
            if (keys[k] != 0 && keys[k] == row.number)
                shown = k;
        if (shown != row.key) {
            row.key = shown;
            row.assigned = false;
        }
        if (shown < 0)
            row.assigned = false;
    }

    m_image = image;
    m_keyTickets = keys;
    if (listing.hasEndMarker()) {
        m_ticketAreaUsedDigits = listing.ticketAreaDigitsInUse();
        m_ticketAreaFreeDigits = BlockWire::TicketAreaDigits - m_ticketAreaUsedDigits;
    }
    setRows(rows);
}

void TicketBlock::setRows(const QList<TicketRow>& rows)
{
    if (rows == m_list.m_rows)
        return;
    m_list.m_rows = rows;
    emit rowsChanged();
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
    adopt(EmptyBlockImage(), {});
    setChanged(true);
}

TicketBlock::StoreOutcome TicketBlock::StoreTicketInBlock(int number, const QString& compiledHex, int* row)
{
    if (!IsWellFormedImage(m_image))
        startEmptyBlock();
    if (!FindEndMarker(m_image))
        return StoreOutcome::Refused;
    m_ticketAreaUsedDigits = TicketAreaDigitsInUse(m_image);
    m_ticketAreaFreeDigits = BlockWire::TicketAreaDigits - m_ticketAreaUsedDigits;
    // The tickets this one replaces leave room for it: a full block takes its own ticket back.
    QString image = withoutTickets(number);
    const int usedWithout = TicketAreaDigitsInUse(image);
    if (compiledHex.size() > BlockWire::TicketAreaDigits - usedWithout)
        return StoreOutcome::TooBig;

    // The list is in text order, so "1000" stands before "200": the equal row is looked for
    // over the whole list, and only without one does the first greater row give the place.
    QList<TicketRow> rows = m_list.m_rows;
    int insertRow = m_list.rowOfNumber(number);
    if (insertRow < 0) {
        const auto greater =
            std::find_if(rows.begin(), rows.end(), [&](const TicketRow& r) { return r.number > number; });
        insertRow = int(greater - rows.begin());
    }
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        if (rows.at(i).number != number)
            continue;
        rows.removeAt(i);
        if (i < insertRow)
            --insertRow;
    }
    rows.insert(insertRow, TicketRow{number});
    adopt(SealBlockImage(compiledHex + image.mid(1, usedWithout + 20)), rows);
    if (row)
        *row = insertRow;
    setChanged(true);
    return StoreOutcome::Stored;
}

QString TicketBlock::withoutTickets(int number) const
{
    QString image = m_image;
    for (QString removed = RemoveTicketFromBlock(image, number); removed != image;
         removed = RemoveTicketFromBlock(image, number))
        image = removed;
    return image;
}

int TicketBlock::roomForDigits(int number) const
{
    const int marker = FindEndMarker(m_image);
    if (!marker)
        return m_ticketAreaFreeDigits;
    return BlockWire::TicketAreaDigits - TicketAreaDigitsInUse(withoutTickets(number));
}

bool TicketBlock::DeleteEntry(int row)
{
    if (row < 0 || row >= m_list.count())
        return false;
    const QString removed = RemoveTicketFromBlock(m_image, m_list.row(row).number);
    if (removed == m_image)
        return false;
    QList<TicketRow> rows = m_list.m_rows;
    rows.removeAt(row);
    adopt(removed, rows);
    setChanged(true);
    return true;
}

bool TicketBlock::AssignKey(int selectedRow, int k, bool checked)
{
    if (selectedRow < 0 || selectedRow >= m_list.count() || k < 0 || k > 3 || !FindEndMarker(m_image))
        return false;
    QList<TicketRow> rows = m_list.m_rows;
    // A key belongs to at most one ticket and a ticket to at most one key.
    if (checked)
        for (TicketRow& other : rows)
            if (other.key == k)
                other = TicketRow{other.number};
    rows[selectedRow] =
        checked ? TicketRow{rows[selectedRow].number, k, true} : TicketRow{rows[selectedRow].number};
    // A later row with the same key wins, as the key words can hold only one.
    KeyTicketArray keys{};
    for (const TicketRow& r : rows)
        if (r.key >= 0)
            keys[r.key] = r.number;
    adopt(WriteKeyWords(m_image, keys), rows);
    setChanged(true);
    return true;
}

bool TicketBlock::ClearKey(int k)
{
    if (k < 0 || k > 3 || m_keyTickets[k] == 0 || !FindEndMarker(m_image))
        return false;
    KeyTicketArray keys = m_keyTickets;
    keys[k] = 0;
    adopt(WriteKeyWords(m_image, keys), m_list.m_rows);
    setChanged(true);
    return true;
}

#include "block/BlockImage.h"

#include <cstddef>
#include <cstdint>

// A block image as a file or the printer may hand it over: any text at all.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int number = data[0] | (data[1] & 3) << 8;
    const QString image = QString::fromLatin1(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const TicketListing listing = ScanBlockImage(image);
    // One reading into rows says what the scans for one ticket at a time say.
    const BlockRows rows = ReadBlockRows(image);
    if (rows.tickets.size() != listing.numbers.size() || rows.keyTickets != listing.keyTickets ||
        rows.marker != FindEndMarker(image))
        __builtin_trap();
    if (const TicketSpan span = FindTicketSpan(image, number); span.found()) {
        const BlockRow* row = rows.first(number);
        if (!row || row->start != span.start || row->end != span.end)
            __builtin_trap();
    } else if (const BlockRow* row = rows.first(number); row && row->found()) {
        __builtin_trap();
    }
    (void)CheckBlockImage(image);
    (void)BlockImageProblem(image);
    (void)FindEndMarker(image);
    const QString removed = RemoveTicketFromBlock(image, number);
    (void)WriteKeyWords(removed, listing.keyTickets);
    if (IsWellFormedImage(image))
        (void)SealBlockImage(image.mid(1, BlockWire::DataAreaLength));
    return 0;
}

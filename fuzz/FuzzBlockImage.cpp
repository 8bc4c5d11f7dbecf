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
    (void)CheckBlockImage(image);
    (void)BlockImageProblem(image);
    (void)FindEndMarker(image);
    const QString removed = RemoveTicketFromBlock(image, number);
    (void)WriteKeyWords(removed, listing.keyTickets);
    if (IsWellFormedImage(image))
        (void)SealBlockImage(image.mid(1, BlockWire::DataAreaLength));
    return 0;
}

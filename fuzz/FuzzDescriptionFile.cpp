#include "codec/DescriptionFiles.h"

#include "FuzzInputFile.h"

#include <algorithm>

// The description files are read from disk; each input is written to a temporary file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = writeFuzzInput(data, size);
    if (path.isEmpty())
        return 0;
    const DescriptionListing listing = ListDescriptionFile(path);
    // A few of the listed codes: a file just written is read again at each look-up, and more
    // look-ups would only repeat the same path through the reader.
    for (const DescriptionLine& line : listing.lines.first(std::min<qsizetype>(listing.lines.size(), 4)))
        (void)LookUpCodeComment(path, line.code);
    const QString key =
        size >= 3 ? QString::fromLatin1(reinterpret_cast<const char*>(data), 3) : QStringLiteral("007");
    (void)LookUpCodeComment(path, key);
    return 0;
}

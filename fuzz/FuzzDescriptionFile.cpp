#include "DescriptionFiles.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

// The description files are read from disk; each input is written to a temporary file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return 0;
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.flush();
    const DescriptionListing listing = ListDescriptionFile(file.fileName());
    for (const DescriptionLine& line : listing.lines)
        (void)LookUpCodeComment(file.fileName(), line.code);
    const QString key = size >= 3 ? QString::fromLatin1(reinterpret_cast<const char*>(data), 3) : QStringLiteral("007");
    (void)LookUpCodeComment(file.fileName(), key);
    return 0;
}

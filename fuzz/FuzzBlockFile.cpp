#include "BlockFile.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

// The first-field reader takes a path; each input is written to a temporary file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return 0;
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.flush();
    const BlockFileRead read = ReadBlockFile(file.fileName());
    (void)BareFileName(read.image);
    return 0;
}

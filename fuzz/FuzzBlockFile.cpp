#include "block/BlockFile.h"

#include "FuzzInputFile.h"

// The first-field reader takes a path; each input is written to a temporary file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = writeFuzzInput(data, size);
    if (path.isEmpty())
        return 0;
    const BlockFileRead read = ReadBlockFile(path);
    (void)BareFileName(read.image);
    return 0;
}

#include "files/FileNames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A file name as the command line, the settings or a drop may give it: any bytes. It must come
// back as the same bytes, and a name that is UTF-8 must read as Qt reads it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = FileNameFromBytes(bytes);
    if (FileNameBytes(name) != bytes)
        std::abort();
    if (FileNameFromSetting(FileNameSetting(name)) != name)
        std::abort();
    const QString asQt = QString::fromUtf8(bytes);
    if (asQt.toUtf8() == bytes && asQt != name)
        std::abort();
    return 0;
}

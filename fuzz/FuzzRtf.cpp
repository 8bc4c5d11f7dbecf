#include "rtf/Rtf.h"

#include <cstddef>
#include <cstdint>

// Any bytes must read without a crash; what our writer makes of the result must read back
// as the same runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RtfReadResult read = ReadRtf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const RtfReadResult again = ReadRtf(WriteRtf(read.runs));
    if (!again.ok())
        __builtin_trap();
    RunList expected;
    for (TextRun r : read.runs) {
        // Lone CR and LF are written as line breaks; sizes are kept in half points.
        r.text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        r.text.replace(u'\n', QLatin1String("\r\n"));
        appendRun(expected, r);
    }
    if (again.runs != expected)
        __builtin_trap();
    return 0;
}

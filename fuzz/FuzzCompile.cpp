/*
 * Turns fuzz bytes into coloured text runs, compiles them as one ticket, and traps if the result's
 * success flag and error text disagree.
 */
#include "codec/Compile.h"

#include <cstddef>
#include <cstdint>

// Arbitrary runs: each run takes a colour from a few bytes and text from the next ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Rgb colours[] = {PlainColour,        SeparatorColour,  AsciiTokenColour,
                                  ControlTokenColour, PrintTokenColour, 0x123456};
    RunList runs;
    size_t i = 0;
    while (i < size) {
        TextRun run;
        run.colour = colours[data[i++] % 6];
        const size_t length = i < size ? data[i++] % 32 : 0;
        // Each character takes two bytes, low byte first, so 41 20 gives U+2041; an odd last byte
        // is left for the outer loop.
        for (size_t k = 0; k < length && i + 1 < size; ++k, i += 2)
            run.text += QChar(char16_t(data[i] | data[i + 1] << 8));
        appendRun(runs, run);
    }
    // A first byte of 255 gives 200 + 255 = 455, so the numbers tried run from 200 to 455.
    const int number = size > 0 ? 200 + data[0] % 800 : 200;
    const CompileResult result = CompileTicket(runs, number);
    if (result.ok() == !result.error.isEmpty())
        __builtin_trap();
    return 0;
}

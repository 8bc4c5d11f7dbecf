#include "TerminalEdit.h"
#include "TerminalView.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The terminal's receive path: any bytes, in batches of any size, with the switches thrown in
// between. However they come, no line of the log is longer than the cut width, the log never
// holds much more than its scroll-back, and the hex view can be rebuilt from what was kept.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 3;
    static char name[] = "fuzz_terminal_view", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QApplication app(argc, argv);
    static TerminalEdit edit;
    TerminalView view(&edit);
    view.setScrollback(TerminalView::MinimumScrollback);

    qint64 now = 1'700'000'000'000;
    size_t i = 0;
    while (i < size) {
        // A control byte: the batch's length and what to switch before it.
        const uint8_t control = data[i++];
        const size_t length = std::min<size_t>(size - i, 1 + (control & 0x3F) * 37);
        if (control & 0x40)
            view.setHex(!view.hex());
        if (control & 0x80)
            view.setTimestamps(!view.timestamps());
        now += control;
        QList<TerminalView::Chunk> chunks;
        chunks.append({now, QByteArray(reinterpret_cast<const char*>(data + i), qsizetype(length))});
        view.appendReceived(chunks);
        i += length;
    }
    for (const TerminalLines* lines : {&view.textLines(), &view.hexLines()}) {
        // The cut width, with room for a time stamp that may start a line.
        for (qint64 n = lines->first(); n <= lines->last(); ++n)
            if (lines->line(n).size() > TerminalView::CutWidth + 64)
                std::abort();
        if (lines == &view.textLines() && lines->characters() > 4 * TerminalView::MinimumScrollback + 4096)
            std::abort();
    }
    return 0;
}

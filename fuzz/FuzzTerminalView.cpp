#include "terminal/TerminalEdit.h"
#include "terminal/TerminalView.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The terminal's receive path: any bytes, in batches of any size, with the switches thrown in
// between. However they come, no line of the log is longer than the cut width, the log never
// holds much more than its scroll-back, and the hex view can be rebuilt from what was kept.
// The lines on screen are then drawn, as the control draws them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 3;
    static char name[] = "fuzz_terminal_view", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QApplication app(argc, argv);
    // One control for every input: what it keeps for the lines on screen goes with the view.
    static TerminalEdit edit;
    static QImage screen;
    if (screen.isNull()) {
        edit.setFont(CourierFont()); // as the terminal shows it
        edit.resize(240, 64);        // a few lines on screen
        screen = QImage(edit.viewport()->size(), QImage::Format_RGB32);
    }
    {
        TerminalView view(&edit);
        view.setScrollback(TerminalView::MinimumScrollback);

        qint64 now = 1'700'000'000'000;
        size_t i = 0;
        while (i < size) {
            // A control byte: the batch's length and what to switch before it.
            const uint8_t control = data[i++];
            const size_t length = std::min<size_t>(size - i, 1 + (control & 0x3F) * 37);
            // Switching to the hex view builds it from every byte kept: one batch in eight
            // switches views, one in eight time stamps.
            if ((control & 0xE0) == 0xE0)
                view.setHex(!view.hex());
            else if ((control & 0xE0) == 0xC0)
                view.setTimestamps(!view.timestamps());
            now += control;
            QList<TerminalView::Chunk> chunks;
            chunks.append({now, QByteArray(reinterpret_cast<const char*>(data + i), qsizetype(length))});
            view.appendReceived(chunks);
            i += length;
        }
        edit.viewport()->render(&screen);
        for (const TerminalLines* lines : {&view.textLines(), &view.hexLines()}) {
            // The cut width, with room for a time stamp that may start a line.
            for (qint64 n = lines->first(); n <= lines->last(); ++n)
                if (lines->line(n).size() > TerminalView::CutWidth + 64)
                    std::abort();
            if (lines == &view.textLines() &&
                lines->characters() > 4 * TerminalView::MinimumScrollback + 4096)
                std::abort();
        }
    }
    // What the scroll bars queued for their area: without an event loop it would pile up.
    QCoreApplication::sendPostedEvents();
    return 0;
}

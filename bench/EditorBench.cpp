// Measures the ticket editor against a bare QTextEdit doing the least the same job needs:
//  - render: the largest ticket (a block's whole data area) rendered and put into the editor,
//    against filling a QTextEdit with the same runs in one QTextCursor pass;
//  - compile: compiling the editor's content, against one pass over the document's characters
//    and formats;
//  - load: runs of alternating colours put into the editor, per run, at growing sizes, so that
//    a cost growing faster than the text shows.
//
//   bench-editor [--repeat N] [--load N ...]
#include "CodeWords.h"
#include "Compile.h"
#include "DescriptionFiles.h"
#include "Render.h"
#include "RunFormat.h"
#include "TicketEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int Ticket = 200;

// A ticket filling the whole data area: lines of text ending in line ends, with a control code,
// a print code and an ASCII code among them, as a long ticket is written.
QString largestTicketImage(int* words)
{
    QString hex = WordHex(2048 + Ticket);
    int count = 0;
    const auto add = [&](int word) {
        hex += WordHex(word);
        ++count;
    };
    const QByteArray line = "Entrance fee 12.50 EUR";
    for (int i = 0; count < 1990; ++i) {
        for (char c : line)
            add(c == ' ' ? 32 : c);
        add(13);
        add(10);
        add(0x2000 + 1 + i % 40);
        add(0x4000 + 1 + i % 30);
        add(27);
    }
    hex.truncate(4 + 4 * 1990);
    *words = 1990;
    return QLatin1Char(':') + hex + QStringLiteral("1000") + QStringLiteral("8000");
}

double medianMs(int repeat, const std::function<void()>& step)
{
    QList<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// The least a QTextEdit needs to show runs: one cursor, one pass.
void fillByCursor(QTextEdit& edit, const RunList& runs)
{
    QTextCursor cursor(edit.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    for (const TextRun& run : runs) {
        const QTextCharFormat format = RunFormat::toCharFormat(run);
        qsizetype from = 0;
        for (;;) {
            const qsizetype lineEnd = run.text.indexOf(QLatin1String("\r\n"), from);
            cursor.insertText(run.text.mid(from, lineEnd < 0 ? -1 : lineEnd - from), format);
            if (lineEnd < 0)
                break;
            cursor.insertBlock(QTextBlockFormat(), format);
            from = lineEnd + 2;
        }
    }
    cursor.endEditBlock();
}

// The least a compiler needs to read: every character with its colour, once.
quint64 readCharactersAndFormats(const QTextDocument& doc)
{
    quint64 sum = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const Rgb colour = RunFormat::colourOf(fragment.charFormat());
            const QString text = fragment.text();
            for (QChar c : text)
                sum += c.unicode() ^ colour;
        }
        sum += 13 + 10;
    }
    return sum;
}

RunList alternatingRuns(int count)
{
    RunList runs;
    runs.reserve(count);
    for (int i = 0; i < count; ++i) {
        TextRun run;
        run.text = QStringLiteral("x");
        run.colour = i % 2 ? ControlTokenColour : PlainColour;
        runs.append(run);
    }
    return runs;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int repeat = 21;
    QList<int> loads;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--load") && i + 1 < args.size())
            loads.append(args[++i].toInt());
    }
    if (loads.isEmpty())
        loads = {25000, 50000, 100000, 200000};

    int words = 0;
    const QString image = largestTicketImage(&words);
    const CodeDescriptionFiles files = CodeDescriptionFiles::standard();
    QTemporaryDir empty;
    const CodeDescriptionFiles noFiles = CodeDescriptionFiles::inFolder(empty.path());

    TicketEditor editor;
    editor.resize(600, 400);
    editor.show();
    QTextEdit bare;
    bare.resize(600, 400);
    bare.setFont(editor.font());
    bare.setWordWrapMode(editor.wordWrapMode());
    bare.show();
    QApplication::processEvents();

    const RunList runs = RenderTicketRuns(image, Ticket, files);
    const double render = medianMs(repeat, [&] { editor.SetRuns(RenderTicketRuns(image, Ticket, files)); });
    const double fill = medianMs(repeat, [&] { editor.SetRuns(runs); });
    const double renderOnly = medianMs(repeat, [&] { (void)RenderTicketRuns(image, Ticket, files); });
    const double renderNoFiles = medianMs(repeat, [&] { (void)RenderTicketRuns(image, Ticket, noFiles); });
    const double cursorFill = medianMs(repeat, [&] { fillByCursor(bare, runs); });

    editor.SetRuns(runs);
    fillByCursor(bare, runs);
    QString hex;
    const double compile = medianMs(repeat, [&] { hex = editor.CompileTicket(Ticket).hex; });
    const double compileByRuns = medianMs(repeat, [&] { (void)CompileTicket(editor.Runs(), Ticket); });
    const double readRuns = medianMs(repeat, [&] { (void)editor.Runs(); });
    const RunList editorRuns = editor.Runs();
    const double compileRuns = medianMs(repeat, [&] { (void)CompileTicket(editorRuns, Ticket); });
    quint64 sink = 0;
    const double onePass = medianMs(repeat, [&] { sink += readCharactersAndFormats(*bare.document()); });
    if (hex.size() != 4 * (words + 2) + 4 * 0 && hex.size() < 4 * words) {
        std::fprintf(stderr, "bench-editor: the ticket did not compile back (%d digits)\n", int(hex.size()));
        return 1;
    }

    std::printf("largest ticket: %d words, %d runs, %d characters\n", words, int(runs.size()),
                int(runsText(runs).size()));
    std::printf("render into the editor   %8.3f ms   %.2fx the cursor fill (%.3f ms)\n", render,
                render / cursorFill, cursorFill);
    std::printf("  of which the fill      %8.3f ms   %.2fx\n", fill, fill / cursorFill);
    std::printf("  rendering to runs      %8.3f ms   (%.3f ms without description files: they take "
                "%.0f %% of the render)\n",
                renderOnly, renderNoFiles, 100.0 * (renderOnly - renderNoFiles) / render);
    std::printf("compile the editor       %8.3f ms   %.2fx one pass over characters and formats (%.3f ms)\n",
                compile, compile / onePass, onePass);

    std::printf("  by way of runs         %8.3f ms: reading the runs %.3f ms, compiling them %.3f ms\n",
                compileByRuns, readRuns, compileRuns);
    std::printf("load, alternating colours (per run):\n");
    for (int count : loads) {
        const RunList many = alternatingRuns(count);
        const int times = count > 300000 ? 1 : 3;
        const double ms = medianMs(times, [&] { editor.SetRuns(many); });
        const double bareMs = medianMs(times, [&] { fillByCursor(bare, many); });
        std::printf("  %8d runs  %9.1f ms  %6.2f us/run   cursor fill %9.1f ms  %6.2f us/run\n", count, ms,
                    1000.0 * ms / count, bareMs, 1000.0 * bareMs / count);
        editor.SetText(QString());
        bare.clear();
    }
    return sink == 42 ? 2 : 0;
}

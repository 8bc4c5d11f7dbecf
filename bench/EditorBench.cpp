// Measures the ticket editor against a bare QTextEdit doing the least the same job needs, at
// tickets of growing length, each pair timed turn about in the same run:
//  - render: a ticket rendered and put into the editor, against filling a QTextEdit with the
//    same runs in one QTextCursor pass;
//  - compile: compiling the editor's content, against one pass over the document's fragments
//    reading every character and its colour;
//  - load: runs of alternating colours put into the editor, against the cursor fill of the same
//    runs, at growing counts, so that a cost growing faster than the text shows.
// Exits 1 when anything measured does not give the right result (a ticket that does not
// compile back, content that differs); the goals are printed, not enforced.
//
//   bench-editor [--repeat N] [--words N ...] [--load N ...]
#include "codec/CodeWords.h"
#include "codec/Compile.h"
#include "codec/DescriptionFiles.h"
#include "codec/Render.h"
#include "editor/RunFormat.h"
#include "editor/TicketEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int Ticket = 200;
constexpr double RatioGoal = 1.3;

// A ticket of the given number of words: lines of text ending in line ends, with a control
// code, a print code and an ASCII code among them, as a long ticket is written. The ticket's
// own words (start to end word) are returned in *ticket.
QString ticketImage(int words, QString* ticket)
{
    QString hex = WordHex(2048 + Ticket);
    int count = 0;
    const auto add = [&](int word) {
        if (count < words)
            hex += WordHex(word);
        ++count;
    };
    const QByteArray line = "Entrance fee 12.50 EUR";
    for (int i = 0; count < words; ++i) {
        for (char c : line)
            add(c == ' ' ? 32 : c);
        add(13);
        add(10);
        add(0x2000 + 1 + i % 40);
        add(0x4000 + 1 + i % 30);
        add(27);
    }
    // A CR cut off from its LF at the end would render as a token: keep the ticket's words.
    hex += QStringLiteral("1000");
    *ticket = hex;
    return QLatin1Char(':') + hex + QStringLiteral("8000");
}

// Runs one step often enough that a sample lasts about a millisecond, so that short steps are
// timed as well as long ones; nanoseconds per step.
struct Timed {
    std::function<void()> step;
    int rounds = 1;

    double sample() const
    {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i)
            step();
        return double(timer.nsecsElapsed()) / rounds;
    }
    void calibrate()
    {
        step(); // warm
        rounds = 1;
        const double once = std::max(1.0, sample());
        rounds = std::clamp(int(1e6 / once), 1, 100000);
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Comparison {
    double a = 0, b = 0; // medians, ns per step
    double ratio = 0;    // median of the ratios of samples taken side by side
};

// The two steps in turn, sample by sample, so that a machine growing busier or calmer slows
// both alike and the ratio holds.
Comparison compare(int repeat, const std::function<void()>& a, const std::function<void()>& b)
{
    Timed ta{a}, tb{b};
    ta.calibrate();
    tb.calibrate();
    std::vector<double> as, bs, ratios;
    for (int i = 0; i < repeat; ++i) {
        const double x = ta.sample();
        const double y = tb.sample();
        as.push_back(x);
        bs.push_back(y);
        ratios.push_back(x / y);
    }
    return {median(as), median(bs), median(ratios)};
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

bool failed(const char* what, int words)
{
    std::fprintf(stderr, "bench-editor: %s (%d words)\n", what, words);
    return false;
}

struct SizeResult {
    int words = 0;
    Comparison render, compile;
};

// One ticket length: render and compile, each against its floor. False when a result is wrong.
bool measureSize(int words, int repeat, const CodeDescriptionFiles& files, TicketEditor& editor,
                 QTextEdit& bare, SizeResult* result)
{
    QString ticket;
    const QString image = ticketImage(words, &ticket);
    const RunList runs = RenderTicketRuns(image, Ticket, files);
    result->words = words;
    result->render = compare(
        repeat, [&] { editor.SetRuns(RenderTicketRuns(image, Ticket, files)); },
        [&] { fillByCursor(bare, runs); });
    if (editor.Runs() != runs)
        return failed("the editor does not hold the rendered runs", words);
    if (bare.toPlainText() != editor.toPlainText())
        return failed("the cursor fill does not hold the rendered text", words);

    CompileResult compiled;
    quint64 sink = 0;
    result->compile = compare(
        repeat, [&] { compiled = editor.CompileTicket(Ticket); },
        [&] { sink += readCharactersAndFormats(*editor.document()); });
    if (!compiled.ok() || compiled.hex != ticket)
        return failed("the editor's ticket does not compile back to its words", words);
    if (CompileTicket(runs, Ticket).hex != ticket)
        return failed("the rendered runs do not compile back to the ticket's words", words);
    return sink != 42;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int repeat = 21;
    QList<int> sizes;
    QList<int> loads;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--words") && i + 1 < args.size())
            sizes.append(qMax(1, args[++i].toInt()));
        else if (args[i] == QLatin1String("--load") && i + 1 < args.size())
            loads.append(qMax(2, args[++i].toInt()));
        else {
            std::fprintf(stderr, "usage: bench-editor [--repeat N] [--words N ...] [--load N ...]\n");
            return 2;
        }
    }
    if (sizes.isEmpty())
        sizes = {10, 100, 1000, 4000};
    if (loads.isEmpty())
        loads = {25000, 50000, 100000, 200000};

    const CodeDescriptionFiles files = CodeDescriptionFiles::standard();
    TicketEditor editor;
    editor.resize(600, 400);
    editor.show();
    QTextEdit bare;
    bare.resize(600, 400);
    bare.setFont(editor.font());
    bare.setWordWrapMode(editor.wordWrapMode());
    bare.show();
    QApplication::processEvents();

    std::printf("bench-editor: medians of %d samples, each pair timed turn about; the ratio is the median of "
                "the pairs' ratios\n",
                repeat);
    std::printf("%6s | %10s %10s %6s | %10s %10s %6s %12s\n", "words", "render us", "fill us", "ratio",
                "compile us", "pass us", "ratio", "compile/word");
    bool ok = true;
    std::vector<SizeResult> results;
    for (int words : sizes) {
        SizeResult r;
        if (!measureSize(words, repeat, files, editor, bare, &r)) {
            ok = false;
            continue;
        }
        results.push_back(r);
        std::printf("%6d | %10.2f %10.2f %5.2fx | %10.2f %10.2f %5.2fx %9.1f ns\n", words, r.render.a / 1e3,
                    r.render.b / 1e3, r.render.ratio, r.compile.a / 1e3, r.compile.b / 1e3, r.compile.ratio,
                    r.compile.a / words);
    }
    if (results.size() >= 2) {
        const SizeResult& small = results.front();
        const SizeResult& large = results.back();
        const auto perWord = [](const SizeResult& r, double ns) { return ns / r.words; };
        std::printf(
            "cost per word, %d against %d words: compile %.2fx, the pass %.2fx, render %.2fx, the fill "
            "%.2fx\n",
            large.words, small.words, perWord(large, large.compile.a) / perWord(small, small.compile.a),
            perWord(large, large.compile.b) / perWord(small, small.compile.b),
            perWord(large, large.render.a) / perWord(small, small.render.a),
            perWord(large, large.render.b) / perWord(small, small.render.b));
        bool met = true;
        for (const SizeResult& r : results)
            met = met && r.render.ratio <= RatioGoal && r.compile.ratio <= RatioGoal;
        std::printf("Goal (render and compile at most %.1fx their floor at every size): %s\n", RatioGoal,
                    met ? "met" : "NOT met");
    }

    std::printf("load, alternating colours:\n");
    std::printf("%9s | %10s %8s | %10s %8s | %6s\n", "runs", "editor ms", "us/run", "fill ms", "us/run",
                "ratio");
    double firstPerRun = 0, firstFillPerRun = 0;
    int firstCount = 0;
    for (int count : loads) {
        const RunList many = alternatingRuns(count);
        // Too long to repeat at the top sizes; each sample is one load.
        const int times = count > 300000 ? 1 : std::min(repeat, 3);
        std::vector<double> ed, fill, ratios;
        for (int i = 0; i < times; ++i) {
            QElapsedTimer t;
            t.start();
            editor.SetRuns(many);
            ed.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            fillByCursor(bare, many);
            fill.push_back(double(t.nsecsElapsed()) / 1e6);
            ratios.push_back(ed.back() / fill.back());
        }
        if (editor.toPlainText().size() != count || editor.Runs().size() != count) {
            failed("the editor does not hold the loaded runs", count);
            ok = false;
        }
        const double ms = median(ed), bareMs = median(fill);
        std::printf("%9d | %10.1f %8.2f | %10.1f %8.2f | %5.2fx\n", count, ms, 1000.0 * ms / count, bareMs,
                    1000.0 * bareMs / count, median(ratios));
        if (firstCount == 0) {
            firstCount = count;
            firstPerRun = ms / count;
            firstFillPerRun = bareMs / count;
        } else if (count == loads.last()) {
            std::printf("cost per run, %d against %d runs: editor %.2fx, the cursor fill %.2fx\n", count,
                        firstCount, ms / count / firstPerRun, bareMs / count / firstFillPerRun);
        }
        editor.SetText(QString());
        bare.clear();
    }
    return ok ? 0 : 1;
}

// How the verbs that look at every ticket of a block grow with the tickets: diff (and the
// compare window), report as HTML and as PDF (whose page layout is the print preview's) and
// listing the block, in-process, on blocks of 200, 400 and 800 tickets of the same mix
// (FullBlock.h). Work linear in the tickets doubles
// from one size to the next; a verb that looks for each ticket from the start of the image
// again grows 4x.
//
//   bench-block-growth [--repeat N]      (default 21; medians)
//
// Exits 1 when a result is wrong (a comparison that misses a changed ticket, a report without
// every ticket, as HTML or on pages); the goal (at most 2.2x per doubling) is printed, not enforced.
#include "FullBlock.h"
#include "Timing.h"
#include "block/BlockComparison.h"
#include "block/BlockReport.h"
#include "block/TicketBlock.h"
#include "report/ReportPages.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr double Goal = 2.2;
constexpr int Sizes[] = {200, 400, 800};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // the PDF report lays out text
    const QStringList args = app.arguments();
    int repeat = 21;
    if (args.size() == 3 && args[1] == QLatin1String("--repeat") && args[2].toInt() > 0) {
        repeat = args[2].toInt();
    } else if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench-block-growth [--repeat N]\n");
        return 2;
    }
    const CodeDescriptionFiles codes = CodeDescriptionFiles::standard();
    const char* verbs[] = {"diff", "report", "report (PDF)", "list"};
    std::vector<std::vector<double>> times(std::size(verbs));
    for (int tickets : Sizes) {
        const QString a = BenchBlockImage(tickets), b = BenchBlockImage(tickets, 1);
        TicketBlock listed;
        listed.setImage(a);
        const QList<TicketRow> rows = listed.list()->rows();
        // Every ticket with content differs; the report holds every ticket.
        const qsizetype changed = CompareBlocks(a, b, codes).tickets.size();
        const BlockReport report = MakeBlockReport(QStringLiteral("Full"), a, rows, codes, QDate(2027, 1, 4));
        const QString html = ReportHtml(report, ReportFixedFamilies());
        QBuffer probe;
        probe.open(QIODevice::WriteOnly);
        QPdfWriter writer(&probe);
        const qsizetype laidOut = ReportPages(html, &writer).ticketPages().size();
        if (rows.size() != tickets || changed != BenchBlockChangedTickets(tickets) ||
            report.tickets.size() != tickets || laidOut != tickets ||
            !ReportPdf(html, report.title).startsWith("%PDF-")) {
            std::fprintf(stderr, "bench-block-growth: wrong result at %d tickets (%lld rows, %lld changed)\n",
                         tickets, qlonglong(rows.size()), qlonglong(changed));
            return 1;
        }
        qsizetype sink = 0;
        times[0].push_back(
            medianMicroseconds(repeat, [&] { sink += CompareBlocks(a, b, codes).tickets.size(); }));
        times[1].push_back(medianMicroseconds(repeat, [&] {
            sink +=
                ReportHtml(MakeBlockReport(QStringLiteral("Full"), a, rows, codes, QDate(2027, 1, 4))).size();
        }));
        times[2].push_back(medianMicroseconds(repeat, [&] {
            const BlockReport made =
                MakeBlockReport(QStringLiteral("Full"), a, rows, codes, QDate(2027, 1, 4));
            sink += ReportPdf(ReportHtml(made, ReportFixedFamilies()), made.title).size();
        }));
        times[3].push_back(medianMicroseconds(repeat, [&] {
            TicketBlock block;
            block.setImage(a);
            sink += block.list()->entries().size();
        }));
        if (sink == 0)
            return 1;
    }
    std::printf("bench-block-growth: blocks of one mix of tickets, medians of %d runs in-process; goal at "
                "most %.1fx per doubling of the tickets (linear: 2x)\n\n",
                repeat, Goal);
    std::printf("| verb | 200 tickets | 400 tickets | 800 tickets | 200 to 400 | 400 to 800 | goal |\n"
                "|---|---|---|---|---|---|---|\n");
    for (size_t v = 0; v < times.size(); ++v) {
        const double first = times[v][1] / times[v][0], second = times[v][2] / times[v][1];
        std::printf("| %s | %.0f us | %.0f us | %.0f us | %.2fx | %.2fx | %s |\n", verbs[v], times[v][0],
                    times[v][1], times[v][2], first, second,
                    std::max(first, second) <= Goal ? "met" : "NOT met");
    }
    return 0;
}

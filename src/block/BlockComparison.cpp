/*
 * Compares two block images by ticket number, then key by key. Tickets found in both are compared
 * by their words first; only those that differ are rendered, split into lines and run through a
 * line diff. The remaining check for differing images relies on the ticket and key lists being
 * complete, so it comes last.
 */
#include "block/BlockComparison.h"

#include "block/BlockImage.h"
#include "codec/Render.h"

#include <QSet>
#include <algorithm>

// Each piece is a copy of its run with the text cut, so it keeps the run's other attributes.
// "ab\r\ncd" gives the lines "ab" and "cd"; no runs at all give one empty line.
QList<RunList> SplitLines(const RunList& runs)
{
    QList<RunList> lines(1);
    for (const TextRun& run : runs) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = run.text.indexOf(QStringLiteral("\r\n"), from);
            TextRun piece = run;
            piece.text = run.text.mid(from, at < 0 ? -1 : at - from);
            if (!piece.text.isEmpty())
                appendRun(lines.last(), piece);
            if (at < 0)
                break;
            lines.append(RunList());
            from = at + 2;
        }
    }
    // A final break opens a line with nothing on it, which is dropped: "a\r\n" is one line, while
    // "a\r\n\r\n" keeps its blank second line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {
// A longest-common-subsequence walk over the lines; tickets hold at most 2000 words.
QList<DiffLine> diffLines(const QList<RunList>& a, const QList<RunList>& b)
{
    const qsizetype n = a.size(), m = b.size();
    // at(i, j) is the greatest number of lines that a from i on and b from j on have in common, in
    // order. The extra row and column stay 0 for an exhausted side, and the table is filled from
    // the end because each cell needs its later neighbours.
    std::vector<int> common((n + 1) * (m + 1), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> int& { return common[i * (m + 1) + j]; };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    QList<DiffLine> lines;
    qsizetype i = 0, j = 0;
    // The walk follows the larger count, a tie going to the removal. For a = X, Y and b = Y, X
    // both counts are 1: X is removed, Y is kept, X is added. The j == m test must come before the
    // counts, since at(i, j + 1) would then lie outside its row.
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            lines.append({DiffLine::Change::Same, a[i]});
            ++i, ++j;
        } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
            lines.append({DiffLine::Change::OnlyInA, a[i++]}); // removals first, as diff shows them
        } else {
            lines.append({DiffLine::Change::OnlyInB, b[j++]});
        }
    }
    return lines;
}

// Converted to int so that the merged list in CompareBlocks sorts by value.
QList<int> ticketNumbers(const QString& image)
{
    QList<int> numbers;
    for (const QString& n : ScanBlockImage(image).numbers)
        numbers.append(n.toInt());
    return numbers;
}
} // namespace

BlockComparison CompareBlocks(const QString& imageA, const QString& imageB, const CodeDescriptionFiles& codes)
{
    BlockComparison result;
    const QList<int> inA = ticketNumbers(imageA), inB = ticketNumbers(imageB);
    // The set holds a number present in both images once, so each ticket is compared a single
    // time.
    QSet<int> all(inA.begin(), inA.end());
    all.unite(QSet<int>(inB.begin(), inB.end()));
    QList<int> numbers(all.begin(), all.end());
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers) {
        const bool a = inA.contains(number), b = inB.contains(number);
        if (a && b) {
            // Hexadecimal digits mean the same in either case.
            if (TicketWords(imageA, number).compare(TicketWords(imageB, number), Qt::CaseInsensitive) == 0)
                continue;
            TicketDifference changed{number, TicketDifference::Kind::Changed, {}};
            changed.lines = diffLines(SplitLines(RenderTicketRuns(imageA, number, codes)),
                                      SplitLines(RenderTicketRuns(imageB, number, codes)));
            result.tickets.append(changed);
        } else {
            result.tickets.append(
                {number, a ? TicketDifference::Kind::OnlyInA : TicketDifference::Kind::OnlyInB, {}});
        }
    }
    const TicketListing listA = ScanBlockImage(imageA), listB = ScanBlockImage(imageB);
    for (int k = 0; k < KeyCount; ++k)
        if (listA.keyTickets[k] != listB.keyTickets[k])
            result.keys.append({k, listA.keyTickets[k], listB.keyTickets[k]});
    // same() reads the two lists filled above. Letter case is ignored here as it is for the words,
    // so images differing only in the case of their digits do not count as different.
    result.imagesDiffer = result.same() && imageA.compare(imageB, Qt::CaseInsensitive) != 0;
    return result;
}

/*
 * Compares two block images ticket by ticket and key by key. Each image is read into rows once,
 * and the ticket numbers of both sides are merged into one ascending list. A number held by one
 * side is reported as such; for one held by both, the words are compared first, so that equal
 * tickets are passed over without rendering. The rest are rendered to runs, split into lines and
 * diffed.
 */
#include "block/BlockComparison.h"

#include "block/BlockImage.h"
#include "codec/Render.h"

#include <algorithm>

QList<RunList> SplitLines(const RunList& runs)
{
    // Starting with one empty line keeps lines.last() valid, and empty runs give one empty line.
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
    // A closing line break opens no line of its own: "A\r\n" gives one line, as "A" does.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {
// A longest-common-subsequence walk over the lines; tickets hold at most 2000 words.
QList<DiffLine> diffLines(const QList<RunList>& a, const QList<RunList>& b)
{
    const qsizetype n = a.size(), m = b.size();
    // at(i, j) is the length of the longest common subsequence of a from i on and b from j on. The
    // extra row and column stay zero, so the last lines can look one step further.
    std::vector<int> common((n + 1) * (m + 1), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> int& { return common[i * (m + 1) + j]; };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    QList<DiffLine> lines;
    qsizetype i = 0, j = 0;
    // With a = X, Y and b = Y, Z, at(1, 0) is 1 and at(0, 1) is 0, so X is removed, Y kept and Z
    // added.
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

// One side, read once: its tickets and keys, and each ticket's rendering when it is needed.
struct Side {
    // Held by reference, so the image must outlive the Side.
    const QString& image;
    BlockRows rows;
    const CodeDescriptionFiles& codes;
    bool holds(int number) const { return rows.first(number) != nullptr; }
    QList<RunList> lines(int number) const
    {
        // The row is used unchecked: call this for a number that holds() confirms.
        return SplitLines(RenderTicketRunsAt(image, rows.first(number)->start, codes));
    }
};
} // namespace

BlockComparison CompareBlocks(const QString& imageA, const QString& imageB, const CodeDescriptionFiles& codes)
{
    BlockComparison result;
    const Side a{imageA, ReadBlockRows(imageA), codes}, b{imageB, ReadBlockRows(imageB), codes};
    QList<int> numbers;
    numbers.reserve(a.rows.tickets.size() + b.rows.tickets.size());
    for (const Side* side : {&a, &b})
        for (const BlockRow& row : side->rows.tickets)
            numbers.append(row.number);
    // std::unique drops neighbouring duplicates only, hence the sort before it.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int number : numbers) {
        const bool inA = a.holds(number), inB = b.holds(number);
        if (!inA || !inB) {
            result.tickets.append(
                {number, inA ? TicketDifference::Kind::OnlyInA : TicketDifference::Kind::OnlyInB, {}});
            continue;
        }
        // Hexadecimal digits mean the same in either case. Without an end marker no ticket has
        // words of its own; then what it renders to decides.
        const bool bothFound = a.rows.first(number)->found() && b.rows.first(number)->found();
        if (bothFound &&
            a.rows.words(imageA, number).compare(b.rows.words(imageB, number), Qt::CaseInsensitive) == 0)
            continue;
        const QList<RunList> linesA = a.lines(number), linesB = b.lines(number);
        if (!bothFound && linesA == linesB)
            continue;
        // Tickets whose words differ are listed even when every rendered line is the same.
        result.tickets.append({number, TicketDifference::Kind::Changed, diffLines(linesA, linesB)});
    }
    for (int k = 0; k < KeyCount; ++k)
        if (a.rows.keyTickets[k] != b.rows.keyTickets[k])
            result.keys.append({k, a.rows.keyTickets[k], b.rows.keyTickets[k]});
    // Must follow the ticket and key comparisons, as same() is asked of their results.
    result.imagesDiffer = result.same() && imageA.compare(imageB, Qt::CaseInsensitive) != 0;
    result.damageA = BlockDamage(imageA);
    result.damageB = BlockDamage(imageB);
    return result;
}

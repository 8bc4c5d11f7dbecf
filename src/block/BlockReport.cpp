/*
 * Gathers a block or a single ticket into a BlockReport and turns such a report into an HTML page.
 * MakeBlockReport takes the choice and order of tickets from the rows, but their sizes, keys and
 * text from the image. MakeTicketReport has no image, so it compiles the editor's runs to learn
 * the size. ReportHtml sees nothing but the finished report, where text is still unescaped;
 * escaping happens as the page is put together.
 */
#include "block/BlockReport.h"

#include "block/BlockComparison.h"
#include "codec/CodeWords.h"
#include "codec/Compile.h"
#include "codec/Render.h"

namespace {
// The values index KeyNames unchecked, so they must lie in 0..3; 0 and 2 give "Print, In".
QString keyList(const QList<int>& keys)
{
    QStringList names;
    for (int k : keys)
        names << QLatin1String(KeyNames[k]);
    return names.join(QStringLiteral(", "));
}

QString colourCss(Rgb colour)
{
    // Padded with zeros to the six digits CSS expects: a value of 255 becomes #0000ff, not #ff.
    return QStringLiteral("#%1").arg(rgbOnly(colour), 6, 16, QLatin1Char('0'));
}

// The ticket's heading: number, key and size.
QString ticketHeading(const ReportTicket& t)
{
    // A full heading reads "Ticket 12 — Print, In keys — 34 words". A ticket without a number or
    // keys leaves the key part out, and a negative size shows as unknown.
    QStringList parts;
    parts << (t.number > 0 ? QStringLiteral("Ticket %1").arg(t.number) : QStringLiteral("Ticket"));
    if (!t.keys.isEmpty())
        parts << keyList(t.keys) + (t.keys.size() == 1 ? QStringLiteral(" key") : QStringLiteral(" keys"));
    else if (t.number > 0)
        parts << QStringLiteral("no key");
    parts << (t.words >= 0 ? QStringLiteral("%1 words").arg(t.words) : QStringLiteral("size unknown"));
    return parts.join(QStringLiteral(" \u2014 "));
}

// One paragraph per editor line. Blanks are kept (comments hold several), and a long line wraps
// anywhere, since a ticket line may have no blank at all.
QString linesHtml(const RunList& runs, const QString& fixedFamilies)
{
    // The families end up inside a double-quoted attribute, where an unescaped quote around a font
    // name would end the style early.
    const QString lineStyle = QStringLiteral("margin-top:0; margin-bottom:0; font-family:%1; font-size:10pt; "
                                             "white-space:pre-wrap; overflow-wrap:anywhere")
                                  .arg(fixedFamilies.toHtmlEscaped());
    QString html;
    for (const RunList& line : SplitLines(runs)) {
        html += QStringLiteral("<p class=\"line\" style=\"%1\">").arg(lineStyle);
        // One arg() call fills both places in a single pass, so a "%1" in the ticket's own text is
        // left as it is.
        for (const TextRun& r : line)
            html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(colourCss(r.colour), r.text.toHtmlEscaped());
        // An empty paragraph would collapse in a browser and the blank line would vanish; the
        // no-break space gives it height.
        if (line.isEmpty())
            html += QStringLiteral("&nbsp;");
        html += QStringLiteral("</p>\n");
    }
    return html;
}
} // namespace

BlockReport MakeBlockReport(const QString& name, const QString& image, const QList<TicketRow>& rows,
                            const CodeDescriptionFiles& codes, const QDate& date)
{
    BlockReport report;
    report.title = QStringLiteral("Ticket block %1").arg(name.isEmpty() ? QStringLiteral("(no name)") : name);
    report.date = date;
    report.header.append({QStringLiteral("Date"), date.toString(Qt::ISODate)});

    const CheckWordReport check = CheckBlockImage(image);
    QString checkText =
        check.wellFormed ? check.stored.toUpper() : QStringLiteral("none (not a whole block)");
    // A mismatch shows both words, the stored one and the computed one; an image that is not well
    // formed has already been given "none" above.
    if (check.wellFormed && !check.matches())
        checkText += QStringLiteral(" (the data gives %1: the block may be damaged)").arg(check.computed);
    report.header.append({QStringLiteral("Check word"), checkText});
    // A block a character too long, or without an end marker, may have a check word that matches.
    if (const QString problem = image.isEmpty() ? QString() : BlockImageProblem(image); !problem.isEmpty())
        report.header.append({QStringLiteral("Damaged"), problem});

    // Read once for the whole report: keys, space in use and the place of each ticket come from
    // this listing.
    const BlockRows listing = ReadBlockRows(image);
    QStringList keyTexts;
    for (int k = 0; k < KeyCount; ++k)
        keyTexts << QStringLiteral("%1 %2").arg(QLatin1String(KeyNames[k]),
                                                listing.keyTickets[k] ? QString::number(listing.keyTickets[k])
                                                                      : QStringLiteral("none"));
    report.header.append({QStringLiteral("Keys"), keyTexts.join(QStringLiteral(", "))});

    // The count is that of the rows, while the space is measured in the image up to its end
    // marker: a marker at position 42 gives 40 digits, shown as 10 words.
    report.header.append({QStringLiteral("Tickets"), QStringLiteral("%1, taking %2 of %3 words")
                                                         .arg(rows.size())
                                                         .arg(listing.ticketAreaDigitsInUse() / DigitsPerWord)
                                                         .arg(BlockWire::TicketAreaDigits / DigitsPerWord)});

    for (const TicketRow& row : rows) {
        ReportTicket t;
        t.number = row.number;
        // Several key words may name the same ticket; going through them in order lists its keys
        // as Print, Start, In, Out.
        for (int k = 0; k < KeyCount; ++k)
            if (listing.keyTickets[k] == row.number)
                t.keys << k;
        // A row whose number is not in the image is still reported, with 0 words and no lines.
        // Without an end marker digits() also gives 0, but the start position is known, so the
        // text is rendered all the same.
        const BlockRow* inImage = listing.first(row.number);
        t.words = inImage ? inImage->digits() / DigitsPerWord : 0;
        t.runs = inImage ? RenderTicketRunsAt(image, inImage->start, codes) : RunList();
        report.tickets.append(t);
    }
    return report;
}

BlockReport MakeTicketReport(const QString& name, const RunList& runs, int number, const QDate& date)
{
    BlockReport report;
    report.title = QStringLiteral("Ticket %1").arg(name.isEmpty() ? QStringLiteral("(no name)") : name);
    report.date = date;
    report.header.append({QStringLiteral("Date"), date.toString(Qt::ISODate)});
    ReportTicket t;
    t.number = number;
    t.runs = runs;
    // The ticket is compiled just to measure it: 48 hex digits make 12 words. On failure words
    // keeps its -1, so the heading says "size unknown" and the header line gives the reason.
    const CompileResult compiled = CompileTicket(runs, number);
    if (compiled.ok())
        t.words = int(compiled.hex.size() / 4);
    else
        report.header.append({QStringLiteral("Size"), QStringLiteral("unknown: %1").arg(compiled.error)});
    report.tickets.append(t);
    return report;
}

QString ReportHtml(const BlockReport& report, const QString& fixedFamilies)
{
    // The title fills both places marked %1, the page title and the level-1 heading. The break
    // rules ask the printer to keep a ticket on one page.
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                       "<style>\n"
                       "body { color: #000000; background: #ffffff; }\n"
                       "h1, h2, table, p.note { font-family: sans-serif; }\n"
                       ".ticket { break-inside: avoid; page-break-inside: avoid; }\n"
                       "</style>\n</head>\n<body>\n<h1>%1</h1>\n<table class=\"header\">\n")
            .arg(report.title.toHtmlEscaped());
    // Header text can quote a character from a damaged image, such as '<', so it needs escaping
    // too.
    for (const auto& [label, text] : report.header)
        html += QStringLiteral("<tr><td style=\"padding-right:12px\"><b>%1</b></td><td>%2</td></tr>\n")
                    .arg(label.toHtmlEscaped(), text.toHtmlEscaped());
    html += QStringLiteral("</table>\n");
    for (const ReportTicket& t : report.tickets) {
        html += QStringLiteral("<div class=\"ticket\">\n<h2>%1</h2>\n").arg(ticketHeading(t).toHtmlEscaped());
        html += linesHtml(t.runs, fixedFamilies);
        html += QStringLiteral("</div>\n");
    }
    // MakeTicketReport puts one ticket in its report, so of the two kinds this note can appear for
    // a block without rows.
    if (report.tickets.isEmpty())
        html += QStringLiteral("<p class=\"note\">The block holds no tickets.</p>\n");
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

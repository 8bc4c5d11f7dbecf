#include "report/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>

ReportPages::ReportPages(const QString& html, QPagedPaintDevice* device) : m_device(device)
{
    // Measured at the device's own resolution, so that what is laid out is what is printed.
    m_document.documentLayout()->setPaintDevice(device);
    m_document.setDocumentMargin(0); // the page layout's margins frame the text
    QTextOption option = m_document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document.setDefaultTextOption(option);
    // One long sheet of the page's width: laid out once, then cut into pages (breakPages).
    m_document.setPageSize(QSizeF(device->width(), -1));
    m_document.setHtml(html);
    // The bands for a page's head and foot: a ticket's heading as the document sets it, and the
    // page number in the body's face.
    m_footFont = m_document.defaultFont();
    m_headFont = m_footFont;
    for (QTextBlock b = m_document.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 2) {
            m_headFont = QTextCursor(b).charFormat().font();
            break;
        }
    }
    m_headFont.setBold(true);
    m_headHeight = std::ceil(QFontMetricsF(m_headFont, device).height() * 1.5);
    m_footHeight = std::ceil(QFontMetricsF(m_footFont, device).height() * 1.5);
    m_textHeight = std::max(1.0, device->height() - m_headHeight - m_footHeight);
    breakPages();
}

ReportPages::~ReportPages() = default;

int ReportPages::pageCount() const
{
    return int(m_pageTops.size());
}

QList<std::pair<int, int>> ReportPages::ticketPages() const
{
    return m_ticketPages;
}

// Cuts the long sheet into pages where Qt's own paged layout would, except that a paragraph is
// kept on one page, and a ticket that would cross the foot of a page and fits on one begins a new
// page. Each ticket's height is known from the one layout before its page is chosen, so nothing
// is laid out again, and a ticket that fits a page is never split.
void ReportPages::breakPages()
{
    const QAbstractTextDocumentLayout* layout = m_document.documentLayout();
    const double pageHeight = m_textHeight;

    // The sheet as a list of pieces that go on one page: a paragraph (or, one taller than a page,
    // each of its lines) or a table. Qt's paged layout would break a paragraph between its lines,
    // but a page then draws the whole paragraph, the other page's lines clipped away yet still in
    // the PDF's text. The tickets are runs of pieces: a level-2 heading and the paragraphs after
    // it, up to the next heading or table.
    struct Piece {
        double top, height;
    };
    struct Ticket {
        qsizetype first, last; // pieces
        double above;          // where the sheet ends before the heading's top margin
        double bottom;
        QString heading;
    };
    QList<Piece> pieces;
    QList<Ticket> tickets;
    double end = 0;          // the foot of the sheet so far
    double blockBottom = -1; // the foot of the paragraph just before, or -1 after a table
    bool inTicket = false, ticketsOver = false;
    for (QTextFrame::iterator it = m_document.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            const QRectF r = layout->frameBoundingRect(frame);
            pieces.append({r.top(), r.height()});
            end = std::max(end, r.bottom());
            blockBottom = -1;
            ticketsOver = ticketsOver || inTicket;
            inTicket = false;
            continue;
        }
        const QTextBlock b = it.currentBlock();
        const QTextLayout* tl = b.layout();
        if (!b.isVisible() || !tl || tl->lineCount() == 0)
            continue;
        const double origin = layout->blockBoundingRect(b).top() - tl->boundingRect().top();
        const QTextLine firstLine = tl->lineAt(0), lastLine = tl->lineAt(tl->lineCount() - 1);
        const double top = origin + firstLine.y(), bottom = origin + lastLine.y() + lastLine.height();
        const int level = b.blockFormat().headingLevel();
        if (level == 2 && !ticketsOver) {
            // The margin above a paragraph is laid out only after another paragraph.
            tickets.append({pieces.size(), pieces.size(), blockBottom < 0 ? top : std::min(blockBottom, top),
                            0, b.text()});
            inTicket = true;
        } else if (level != 0) {
            ticketsOver = ticketsOver || inTicket; // another heading ends the tickets
            inTicket = false;
        }
        if (bottom - top <= pageHeight) {
            pieces.append({top, bottom - top});
        } else {
            for (int i = 0; i < tl->lineCount(); ++i)
                pieces.append({origin + tl->lineAt(i).y(), tl->lineAt(i).height()});
        }
        end = std::max(end, bottom);
        blockBottom = bottom;
        if (inTicket) {
            tickets.last().last = pieces.size() - 1;
            tickets.last().bottom = end;
        }
    }

    m_pageTops = {0.0};
    m_ticketPages.clear();
    double pageTop = 0;
    const auto newPage = [&](double top) {
        if (top > pageTop) {
            pageTop = top;
            m_pageTops.append(top);
        }
    };
    qsizetype next = 0; // the next ticket to begin
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (next < tickets.size() && tickets[next].first == i) {
            const Ticket& t = tickets[next];
            const double top = piece.top, bottom = t.bottom;
            if (bottom - top <= pageHeight && bottom > pageTop + pageHeight) {
                // Where the paged layout would move the heading anyway, the page begins with
                // it; otherwise with the heading's top margin, as a page break before it would.
                double from = top + piece.height > pageTop + pageHeight ? std::min(top, pageTop + pageHeight)
                                                                        : std::min(t.above, top);
                if (bottom > from + pageHeight)
                    from = std::min(t.above, top);
                if (bottom > from + pageHeight)
                    from = top; // not even the margin fits above it
                newPage(from);
            }
        }
        // As the paged layout does with a line: a piece that would cross the foot of the page
        // goes to the next one (beginning there, or as far down as its top margin reaches), unless
        // it is taller than a page.
        while (piece.height <= pageHeight && piece.top + piece.height > pageTop + pageHeight)
            newPage(std::min(piece.top, pageTop + pageHeight));
        if (next < tickets.size() && tickets[next].first == i)
            m_ticketPages.append({pageCount() - 1, pageCount() - 1});
        if (next < tickets.size() && tickets[next].last == i)
            m_ticketPages[next++].second = pageCount() - 1;
    }
    while (end > pageTop + pageHeight) // what is taller than a page runs on over the next
        newPage(pageTop + pageHeight);

    m_continued = QStringList(pageCount());
    for (qsizetype t = 0; t < m_ticketPages.size(); ++t) {
        const auto [first, last] = m_ticketPages[t];
        for (int page = first + 1; page <= last; ++page)
            m_continued[page] = QStringLiteral("%1 (continued)").arg(tickets[t].heading);
    }
}

void ReportPages::print()
{
    QPainter painter(m_device);
    const double width = m_document.pageSize().width();
    const int pages = pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            m_device->newPage();
        if (!m_continued[i].isEmpty()) {
            painter.setFont(m_headFont);
            painter.drawText(QRectF(0, 0, width, m_headHeight), Qt::AlignLeft | Qt::AlignTop, m_continued[i]);
        }
        painter.setFont(m_footFont);
        painter.drawText(QRectF(0, m_headHeight + m_textHeight, width, m_footHeight),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages));
        const double top = m_pageTops[i];
        const double bottom = i + 1 < pages ? m_pageTops[i + 1] : top + m_textHeight;
        painter.save();
        painter.translate(0, m_headHeight - top);
        // A line that begins where the page ends belongs to the next page; a clip that touches
        // it would draw it here too (hidden, but its text still in the PDF).
        m_document.drawContents(&painter, QRectF(0, top + 0.5, width, bottom - top - 1));
        painter.restore();
    }
}

QByteArray ReportPdf(const QString& html, const QString& title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quillet"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(ReportMarginMillimetres, ReportMarginMillimetres,
                                        ReportMarginMillimetres, ReportMarginMillimetres),
                              QPageLayout::Millimeter);
        ReportPages(html, &writer).print();
    } // the writer finishes the document as it goes
    return buffer.data();
}

QString ReportFixedFamilies()
{
    // The editor's face, Courier, or the nearest fixed-pitch face installed.
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return QStringLiteral("'%1', monospace").arg(QFontInfo(font).family());
}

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
    m_document.setHtml(html);
    // The bands for a page's head and foot: a ticket's heading as the document sets it, and the
    // page number in the body's face.
    m_footFont = m_document.defaultFont();
    m_headFont = m_footFont;
    if (const QList<TicketBlocks> found = tickets(); !found.isEmpty())
        m_headFont = QTextCursor(found.first().first).charFormat().font();
    m_headFont.setBold(true);
    m_headHeight = std::ceil(QFontMetricsF(m_headFont, device).height() * 1.5);
    m_footHeight = std::ceil(QFontMetricsF(m_footFont, device).height() * 1.5);
    m_document.setPageSize(
        QSizeF(device->width(), std::max(1.0, device->height() - m_headHeight - m_footHeight)));
    keepTicketsWhole();
}

ReportPages::~ReportPages() = default;

int ReportPages::pageCount() const
{
    return m_document.pageCount();
}

QList<ReportPages::TicketBlocks> ReportPages::tickets() const
{
    QList<TicketBlocks> found;
    for (QTextBlock b = m_document.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 2)
            found.append({b, b});
        else if (!found.isEmpty() && b.blockFormat().headingLevel() == 0)
            found.last().last = b;
        else if (!found.isEmpty())
            break; // another heading ends the tickets
    }
    return found;
}

std::pair<int, int> ReportPages::pagesOf(const TicketBlocks& t) const
{
    const QAbstractTextDocumentLayout* layout = m_document.documentLayout();
    const double pageHeight = m_document.pageSize().height();
    // The first line of the heading, not its top margin, begins the ticket.
    const QTextLayout* head = t.first.layout();
    const double top =
        layout->blockBoundingRect(t.first).top() + (head && head->lineCount() ? head->lineAt(0).y() : 0.0);
    const double bottom = layout->blockBoundingRect(t.last).bottom();
    return {int(std::floor(top / pageHeight)), int(std::floor((bottom - 1) / pageHeight))};
}

void ReportPages::keepTicketsWhole()
{
    const double pageHeight = m_document.pageSize().height();
    const QAbstractTextDocumentLayout* layout = m_document.documentLayout();
    for (const TicketBlocks& t : tickets()) {
        const auto [first, last] = pagesOf(t);
        const double height =
            layout->blockBoundingRect(t.last).bottom() - layout->blockBoundingRect(t.first).top();
        if (first == last || height > pageHeight)
            continue;
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(t.first).mergeBlockFormat(format);
        // The layout then reuses the old places of the blocks after this one, some with no lines
        // at all: lay out everything from here afresh.
        const int from = t.first.position();
        m_document.markContentsDirty(from, m_document.characterCount() - from);
    }
}

QList<std::pair<int, int>> ReportPages::ticketPages() const
{
    QList<std::pair<int, int>> pages;
    for (const TicketBlocks& t : tickets())
        pages.append(pagesOf(t));
    return pages;
}

QStringList ReportPages::continuedHeadings() const
{
    QStringList heads(pageCount());
    for (const TicketBlocks& t : tickets()) {
        const auto [first, last] = pagesOf(t);
        for (int page = first + 1; page <= last && page < heads.size(); ++page)
            heads[page] = QStringLiteral("%1 (continued)").arg(t.first.text());
    }
    return heads;
}

void ReportPages::print()
{
    QPainter painter(m_device);
    const QSizeF page = m_document.pageSize();
    const QStringList heads = continuedHeadings();
    const int pages = pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            m_device->newPage();
        if (!heads[i].isEmpty()) {
            painter.setFont(m_headFont);
            painter.drawText(QRectF(0, 0, page.width(), m_headHeight), Qt::AlignLeft | Qt::AlignTop,
                             heads[i]);
        }
        painter.setFont(m_footFont);
        painter.drawText(QRectF(0, m_headHeight + page.height(), page.width(), m_footHeight),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages));
        painter.save();
        painter.translate(0, m_headHeight - i * page.height());
        // A line that begins where the page ends belongs to the next page; a clip that touches
        // it would draw it here too (hidden, but its text still in the PDF).
        m_document.drawContents(&painter,
                                QRectF(0, i * page.height() + 0.5, page.width(), page.height() - 1));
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

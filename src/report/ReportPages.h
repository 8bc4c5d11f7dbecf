#pragma once
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

class QPagedPaintDevice;

// A report's HTML laid out on the pages of a printer or PDF writer. Each ticket (a level-2
// heading and what follows it up to the next one) stays on one page: a ticket that would cross
// a page begins a new one, unless it is longer than a page.
class ReportPages {
public:
    // Lays the document out for the device's page size and resolution. The device must outlive
    // this object.
    ReportPages(const QString& html, QPagedPaintDevice* device);
    ~ReportPages();

    int pageCount() const;
    // First and last page (0-based) of each ticket, in document order.
    QList<std::pair<int, int>> ticketPages() const;
    // Paints every page onto the device.
    void print();

    QTextDocument& document() { return m_document; }

private:
    struct TicketBlocks {
        QTextBlock first, last;
    };
    QList<TicketBlocks> tickets() const;
    std::pair<int, int> pagesOf(const TicketBlocks& t) const;
    void keepTicketsWhole();

    QPagedPaintDevice* m_device;
    QTextDocument m_document;
};

// The report as a PDF document on A4 pages; the caller saves it (safely) where it belongs.
QByteArray ReportPdf(const QString& html, const QString& title);

// The CSS font families of the ticket lines on pages: the desktop's fixed-pitch face first, since
// the layout does not resolve the generic "monospace" itself.
QString ReportFixedFamilies();

// The margins of the printed report, in millimetres.
inline constexpr double ReportMarginMillimetres = 15.0;

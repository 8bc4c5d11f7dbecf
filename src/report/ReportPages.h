#pragma once
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

class QPagedPaintDevice;

// A report's HTML laid out on the pages of a printer or PDF writer. Each ticket (a level-2
// heading and what follows it up to the next one) stays on one page: a ticket that would cross
// a page begins a new one, unless it is longer than a page. Every page is numbered at its foot
// ("Page 2 of 5"), and a page that goes on with a ticket begun on an earlier one names it at its
// head ("Ticket 209 — no key — 333 words (continued)"), so that a loose sheet is never a stranger.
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
    void breakPages();

    QPagedPaintDevice* m_device;
    QTextDocument m_document;
    QFont m_headFont, m_footFont;
    double m_headHeight = 0, m_footHeight = 0; // the bands above and below the text, in device units
    double m_textHeight = 0;                   // the text's height on a page
    // The document is laid out once as one long sheet; a page shows it from its own top down to
    // the next page's top.
    QList<double> m_pageTops;
    QList<std::pair<int, int>> m_ticketPages;
    // What the head of each page says: the heading of the ticket it goes on with, or nothing.
    QStringList m_continued;
};

// The report as a PDF document on A4 pages; the caller saves it (safely) where it belongs.
QByteArray ReportPdf(const QString& html, const QString& title);

// The CSS font families of the ticket lines on pages: the desktop's fixed-pitch face first, since
// the layout does not resolve the generic "monospace" itself.
QString ReportFixedFamilies();

// The margins of the printed report, in millimetres.
inline constexpr double ReportMarginMillimetres = 15.0;

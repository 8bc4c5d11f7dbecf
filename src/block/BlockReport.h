#pragma once
#include "block/BlockImage.h"
#include "block/TicketRows.h"
#include "codec/DescriptionFiles.h"
#include "codec/TextRun.h"

#include <QDate>
#include <QList>
#include <QString>
#include <utility>

// A block (or the editor's one ticket) as a document for the venue's records: a header, then
// every ticket in the editor's notation and colours. The same document is written as HTML and,
// laid out on pages, printed or written as PDF.
struct ReportTicket {
    int number = 0;  // 0: the editor's ticket before it has a number
    QList<int> keys; // 0..3: the keys whose key word names the ticket
    int words = -1;  // code words the ticket takes in the block, start and end word included;
                     // -1 when the editor's text cannot be compiled
    RunList runs;
};

struct BlockReport {
    QString title; // "Ticket block Morning", "Ticket Museum Adult"
    QDate date;
    // Header lines: a label and its text ("Check word", "C667").
    QList<std::pair<QString, QString>> header;
    QList<ReportTicket> tickets;
};

// The block under its name, tickets in the list's order (rows), keys and check word.
BlockReport MakeBlockReport(const QString& name, const QString& image, const QList<TicketRow>& rows,
                            const CodeDescriptionFiles& codes, const QDate& date);
// The editor's ticket: its runs, with the number typed for it (0 for none).
BlockReport MakeTicketReport(const QString& name, const RunList& runs, int number, const QDate& date);

// One HTML file. Each ticket starts with a level-2 heading, and nothing else is one: the page
// layout finds the tickets by it. The ticket lines are set in the CSS font families given
// (the page layout names the installed fixed-pitch face; a browser finds its own "monospace").
QString ReportHtml(const BlockReport& report, const QString& fixedFamilies = QStringLiteral("monospace"));

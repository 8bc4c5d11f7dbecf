// The printed report's pages: each ticket whole on one page unless it is longer than a page.
#include "block/BlockImage.h"
#include "block/BlockReport.h"
#include "codec/CodeWords.h"
#include "report/ReportPages.h"

#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A ticket of `lines` short lines ("7¬").
QString ticketOfLines(int number, int lines)
{
    QString hex = WordHex(0x0800 + number);
    for (int i = 0; i < lines; ++i)
        hex += WordHex(u'0' + i % 10) + QStringLiteral("000D000A");
    return hex + QStringLiteral("1000");
}

struct Fixture {
    QString image;
    QList<TicketRow> rows;
    int lines = 0;
};

// Tickets of uneven length, so that many would cross a page, and one longer than a page.
Fixture unevenTickets()
{
    Fixture f;
    QString tickets;
    for (int i = 0; i < 24; ++i) {
        const int number = 200 + i;
        const int lines = i == 9 ? 110 : 3 + (i * 5) % 17;
        tickets += ticketOfLines(number, lines);
        f.lines += lines;
        f.rows.append({number, -1, false});
    }
    Q_ASSERT(tickets.size() <= BlockWire::TicketAreaDigits);
    f.image = SealBlockImage(tickets + QStringLiteral("8000") + QString(16, u'0'));
    return f;
}

QString pageText(const QString& pdf, int page)
{
    QProcess p;
    // Page 0: the whole document.
    const QStringList range = page > 0 ? QStringList{QStringLiteral("-f"), QString::number(page),
                                                     QStringLiteral("-l"), QString::number(page)}
                                       : QStringList{};
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
            range + QStringList{pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class ReportPagesTest : public QObject {
    Q_OBJECT
private slots:
    void ticketsStayWhole();
    void pagesAreNumberedAndContinuationsNamed();
};

void ReportPagesTest::ticketsStayWhole()
{
    const Fixture f = unevenTickets();
    QVERIFY(IsWellFormedImage(f.image));
    const BlockReport report =
        MakeBlockReport(QStringLiteral("Uneven"), f.image, f.rows, CodeDescriptionFiles(), QDate(2024, 5, 1));
    const QString html = ReportHtml(report, ReportFixedFamilies());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("uneven.pdf"));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ReportPdf(html, report.title));
    file.close();

    // The same layout as ReportPdf's, to ask where the tickets went.
    QPdfWriter writer(dir.filePath(QStringLiteral("probe.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(ReportMarginMillimetres, ReportMarginMillimetres, ReportMarginMillimetres,
                                    ReportMarginMillimetres),
                          QPageLayout::Millimeter);
    const ReportPages pages(html, &writer);
    const QList<std::pair<int, int>> where = pages.ticketPages();
    QCOMPARE(where.size(), f.rows.size());
    QVERIFY2(pages.pageCount() > 3, qPrintable(QString::number(pages.pageCount())));
    int previous = 0;
    for (int i = 0; i < where.size(); ++i) {
        const auto [first, last] = where[i];
        const int number = f.rows[i].number;
        QVERIFY(first >= previous);
        if (number == 209)
            QVERIFY2(last > first, "the long ticket spans pages");
        else
            QVERIFY2(first == last, qPrintable(QStringLiteral("ticket %1 is split: pages %2 to %3")
                                                   .arg(number)
                                                   .arg(first + 1)
                                                   .arg(last + 1)));
        // The written PDF agrees: the heading stands on that page.
        QVERIFY2(pageText(pdf, first + 1).contains(QStringLiteral("Ticket %1 \u2014").arg(number)),
                 qPrintable(QStringLiteral("ticket %1 not on page %2").arg(number).arg(first + 1)));
        previous = last;
    }
    // Every line of every ticket is on paper.
    QCOMPARE(pageText(pdf, 0).count(QChar(0x00AC)), f.lines);
}

// A loose sheet says where it belongs: every page its number of the whole, and a page that goes
// on with a ticket the heading of that ticket.
void ReportPagesTest::pagesAreNumberedAndContinuationsNamed()
{
    const Fixture f = unevenTickets();
    const BlockReport report =
        MakeBlockReport(QStringLiteral("Uneven"), f.image, f.rows, CodeDescriptionFiles(), QDate(2024, 5, 1));
    const QString html = ReportHtml(report, ReportFixedFamilies());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("uneven.pdf"));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ReportPdf(html, report.title));
    file.close();

    QPdfWriter writer(dir.filePath(QStringLiteral("probe.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(ReportMarginMillimetres, ReportMarginMillimetres, ReportMarginMillimetres,
                                    ReportMarginMillimetres),
                          QPageLayout::Millimeter);
    const ReportPages pages(html, &writer);
    const int count = pages.pageCount();
    const auto [first, last] = pages.ticketPages().at(9); // ticket 209, longer than a page
    QVERIFY(last > first);
    // As pdftotext counts them: the PDF has as many pages as the layout.
    QCOMPARE(pageText(pdf, 0).count(u'\f'), count);
    const QString heading = QStringLiteral("Ticket 209 \u2014 no key \u2014 ");
    for (int page = 1; page <= count; ++page) {
        const QString text = pageText(pdf, page);
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(count)),
                 qPrintable(QStringLiteral("page %1: %2").arg(page).arg(text.right(200))));
        const bool goesOn = page - 1 > first && page - 1 <= last;
        QCOMPARE(text.contains(QLatin1String("(continued)")), goesOn);
        if (goesOn) {
            const QString head = text.trimmed().section(u'\n', 0, 0);
            QVERIFY2(head.startsWith(heading) && head.endsWith(QLatin1String(" words (continued)")),
                     qPrintable(head));
        }
    }
}

QTEST_MAIN(ReportPagesTest)
#include "tst_ReportPages.moc"

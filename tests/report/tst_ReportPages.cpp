// The printed report's pages: each ticket whole on one page unless it is longer than a page.
#include "block/BlockImage.h"
#include "block/BlockReport.h"
#include "codec/CodeWords.h"
#include "report/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {
// A ticket of `lines` short lines ("7¬").
QString ticketOfLines(int number, int lines)
{
    // The first word is 0x0800 plus the number, so ticket 200 opens with 0x08C8.
    QString hex = WordHex(0x0800 + number);
    // Each line is one digit, i % 10, and a CR LF pair; after 9 the digits start again at 0.
    for (int i = 0; i < lines; ++i)
        hex += WordHex(u'0' + i % 10) + QStringLiteral("000D000A");
    return hex + QStringLiteral("1000");
}

// The image and the rows are filled in one loop, so rows[i] describes the i-th ticket of the
// image.
struct Fixture {
    QString image;
    QList<TicketRow> rows;
    // Line breaks in the whole image, counted so that the PDF's text can be checked for as many ¬
    // signs.
    int lines = 0;
};

// Tickets of uneven length, so that many would cross a page, and one longer than a page.
Fixture unevenTickets()
{
    Fixture f;
    QString tickets;
    for (int i = 0; i < 24; ++i) {
        const int number = 200 + i;
        // Ticket 209 gets 110 lines; the others get 3 to 19, for example 8 for i = 1 and 6 for i =
        // 4, where 20 % 17 is 3. Together that makes 358 lines.
        const int lines = i == 9 ? 110 : 3 + (i * 5) % 17;
        tickets += ticketOfLines(number, lines);
        f.lines += lines;
        f.rows.append({number, -1, false});
    }
    Q_ASSERT(tickets.size() <= BlockWire::TicketAreaDigits);
    f.image = SealBlockImage(tickets + QStringLiteral("8000") + QString(16, u'0'));
    return f;
}

// Many tickets of one to four lines, every sixth one empty: the pages fill with whole tickets.
Fixture shortTickets()
{
    Fixture f;
    QString tickets;
    for (int i = 0; i < 120; ++i) {
        const int lines = i % 6 == 5 ? 0 : 1 + i % 4;
        tickets += ticketOfLines(200 + i, lines);
        f.lines += lines;
        f.rows.append({200 + i, i % 7 == 0 ? 2 : -1, false});
    }
    f.image = SealBlockImage(tickets + QStringLiteral("8000") + QString(16, u'0'));
    return f;
}

void setUpPage(QPdfWriter& writer, QPageSize::PageSizeId size, int dpi)
{
    writer.setPageSize(QPageSize(size));
    writer.setResolution(dpi);
    writer.setPageMargins(QMarginsF(ReportMarginMillimetres, ReportMarginMillimetres, ReportMarginMillimetres,
                                    ReportMarginMillimetres),
                          QPageLayout::Millimeter);
}

// Qt's own paged layout of the report, with a page break put before each ticket that would
// cross the foot of a page and fits on one, a ticket at a time, each laying out the rest of the
// document again: slow, but the layout the pages must match.
std::pair<int, QList<std::pair<int, int>>> qtPagedLayout(const QString& html, QPagedPaintDevice* device)
{
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(device);
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setHtml(html);
    QList<std::pair<QTextBlock, QTextBlock>> tickets;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 2)
            tickets.append({b, b});
        else if (!tickets.isEmpty())
            tickets.last().second = b;
    }
    // The same bands for the head and foot as the pages keep.
    QFont head =
        tickets.isEmpty() ? doc.defaultFont() : QTextCursor(tickets.first().first).charFormat().font();
    head.setBold(true);
    const double bands = std::ceil(QFontMetricsF(head, device).height() * 1.5) +
                         std::ceil(QFontMetricsF(doc.defaultFont(), device).height() * 1.5);
    const double height = device->height() - bands;
    doc.setPageSize(QSizeF(device->width(), height));
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const auto pagesOf = [&](const std::pair<QTextBlock, QTextBlock>& t) {
        // The first line of the heading, not its top margin, begins the ticket.
        const QTextLayout* line = t.first.layout();
        const double top =
            layout->blockBoundingRect(t.first).top() + (line->lineCount() ? line->lineAt(0).y() : 0.0);
        const double bottom = layout->blockBoundingRect(t.second).bottom();
        return std::pair{int(std::floor(top / height)), int(std::floor((bottom - 1) / height))};
    };
    for (const auto& t : tickets) {
        const auto [first, last] = pagesOf(t);
        if (first == last ||
            layout->blockBoundingRect(t.second).bottom() - layout->blockBoundingRect(t.first).top() > height)
            continue;
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(t.first).mergeBlockFormat(format);
        doc.markContentsDirty(t.first.position(), doc.characterCount() - t.first.position());
    }
    QList<std::pair<int, int>> pages;
    for (const auto& t : tickets)
        pages.append(pagesOf(t));
    return {doc.pageCount(), pages};
}

bool writePdf(const QString& path, const QByteArray& pdf)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

// Runs pdftotext on one page, counted from 1, and returns what it prints. If the program is not
// found or cannot run, the text is empty and the caller's checks fail.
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
    void breaksMatchQtsPagedLayout_data();
    void breaksMatchQtsPagedLayout();
    void longTicketBreaksBetweenParagraphs();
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
    QVERIFY(writePdf(pdf, ReportPdf(html, report.title)));

    // The same layout as ReportPdf's, to ask where the tickets went.
    QPdfWriter writer(dir.filePath(QStringLiteral("probe.pdf")));
    setUpPage(writer, QPageSize::A4, writer.resolution()); // as ReportPdf lays out its pages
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
    QVERIFY(writePdf(pdf, ReportPdf(html, report.title)));

    QPdfWriter writer(dir.filePath(QStringLiteral("probe.pdf")));
    setUpPage(writer, QPageSize::A4, writer.resolution()); // as ReportPdf lays out its pages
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

// The pages are cut from one layout by measured heights; where nothing wraps, they fall exactly
// as Qt's own paged layout puts them with a page break before each ticket moved.
void ReportPagesTest::breaksMatchQtsPagedLayout_data()
{
    QTest::addColumn<bool>("uneven");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::newRow("uneven, A4") << true << int(QPageSize::A4) << 1200;
    QTest::newRow("uneven, A5 at 300 dpi") << true << int(QPageSize::A5) << 300;
    QTest::newRow("short, A4") << false << int(QPageSize::A4) << 1200;
    QTest::newRow("short, Letter at 600 dpi") << false << int(QPageSize::Letter) << 600;
    QTest::newRow("short, A6 at 300 dpi") << false << int(QPageSize::A6) << 300;
}

void ReportPagesTest::breaksMatchQtsPagedLayout()
{
    QFETCH(bool, uneven);
    QFETCH(int, size);
    QFETCH(int, dpi);
    const Fixture f = uneven ? unevenTickets() : shortTickets();
    QVERIFY(IsWellFormedImage(f.image));
    const QString html = ReportHtml(
        MakeBlockReport(QStringLiteral("Mixed"), f.image, f.rows, CodeDescriptionFiles(), QDate(2024, 5, 1)),
        ReportFixedFamilies());
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("probe.pdf")));
    setUpPage(writer, QPageSize::PageSizeId(size), dpi);
    const ReportPages pages(html, &writer);
    const auto [count, where] = qtPagedLayout(html, &writer);
    QVERIFY(count > 2);
    QCOMPARE(pages.pageCount(), count);
    QCOMPARE(pages.ticketPages(), where);
}

// A ticket longer than a page goes on over the next pages, broken between its paragraphs: a
// page that drew a paragraph begun on the page before would carry its other lines clipped away
// but still in the PDF's text, found twice by a search.
void ReportPagesTest::longTicketBreaksBetweenParagraphs()
{
    RunList runs;
    const int lines = 70;
    qsizetype filler = 0;
    for (int i = 0; i < lines; ++i) { // on the page: three, one, two and one lines, over again
        TextRun line;
        const int length = QList{170, 10, 90, 10}[i % 4];
        line.text = QStringLiteral("L%1:").arg(i, 3, 10, QChar(u'0')) + QString(length, u'X') +
                    (i + 1 < lines ? QStringLiteral("\u00AC\r\n") : QStringLiteral("\u00AC"));
        appendRun(runs, line);
        filler += length;
    }
    const BlockReport report = MakeTicketReport(QStringLiteral("Long"), runs, 512, QDate(2024, 5, 1));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ReportPdf(ReportHtml(report, ReportFixedFamilies()), report.title));
    file.close();

    const QString all = pageText(pdf, 0);
    const int count = int(all.count(u'\f'));
    QVERIFY2(count >= 3, qPrintable(QString::number(count)));
    // Every line of the page once: the tag that begins a paragraph, the filler that wraps and the
    // sign that ends it.
    QCOMPARE(all.count(QChar(0x00AC)), lines);
    QCOMPARE(all.count(u'X'), filler);
    for (int i = 0; i < lines; ++i) {
        const QString tag = QStringLiteral("L%1:").arg(i, 3, 10, QChar(u'0'));
        QVERIFY2(all.count(tag) == 1, qPrintable(QStringLiteral("%1 %2 times").arg(tag).arg(all.count(tag))));
    }
    for (int page = 1; page <= count; ++page) {
        const QString text = pageText(pdf, page);
        QVERIFY(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(count)));
        const QString head = text.trimmed().section(u'\n', 0, 0);
        if (page > 1)
            QVERIFY2(head.startsWith(QStringLiteral("Ticket 512 \u2014 ")) &&
                         head.endsWith(QLatin1String(" (continued)")),
                     qPrintable(head));
        else
            QVERIFY(!text.contains(QLatin1String("(continued)")));
    }
}

// Laying out text with fonts needs a GUI application, which this macro creates.
QTEST_MAIN(ReportPagesTest)
#include "tst_ReportPages.moc"

// The terminal's log as the user sees it and handles it, fed real bytes through a
// pseudo-terminal: what the window shows on screen (taken from the window, not asked of the
// control), selecting with the mouse and the keys, copying, the context menu, and the caret
// where typed keys appear.
#include "TerminalFixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {
// What the window shows of the log's page, as it is on screen (scrolled parts and all).
QImage shown(TerminalEdit* log)
{
    QApplication::processEvents();
    QWidget* page = log->viewport();
    const QPoint at = page->mapTo(page->window(), QPoint(0, 0));
    QImage image = page->screen()
                       ->grabWindow(page->window()->winId(), at.x(), at.y(), page->width(), page->height())
                       .toImage();
    if (image.isNull() || image.size() != page->size())
        image = page->grab().toImage(); // a platform that cannot read its windows back
    return image.convertToFormat(QImage::Format_RGB32);
}

// A line of text as the log's face draws it, one margin in, on the page's colour.
QImage drawnLine(const TerminalEdit* log, const QString& text, int width, qreal x = TerminalEdit::Margin)
{
    const QFontMetricsF metrics(log->font());
    QImage image(width, log->lineHeight(), QImage::Format_RGB32);
    image.fill(log->palette().color(QPalette::Base));
    QPainter painter(&image);
    painter.setFont(log->font());
    painter.setPen(log->palette().color(QPalette::Text));
    painter.drawText(QPointF(x, metrics.ascent()), text);
    return image;
}

// The share of pixels two pictures of a line have alike (anti-aliasing may differ a shade).
double alike(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 0;
    qint64 same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            same += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) < 64;
    return double(same) / (double(a.width()) * a.height());
}

bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

QImage rowOf(const QImage& page, const TerminalEdit* log, int row)
{
    return page.copy(0, TerminalEdit::Margin + row * log->lineHeight(), page.width(), log->lineHeight());
}

int rowsShown(const TerminalEdit* log)
{
    return (log->viewport()->height() - 2 * TerminalEdit::Margin) / log->lineHeight();
}

// Where the middle of a character cell of the log's fixed-pitch face is, with no scrolling.
QPoint cell(const TerminalEdit* log, int row, int column)
{
    const qreal advance = QFontMetricsF(log->font()).horizontalAdvance(QLatin1Char('M'));
    return QPoint(TerminalEdit::Margin + int(column * advance + advance / 2),
                  TerminalEdit::Margin + row * log->lineHeight() + log->lineHeight() / 2);
}

// The boundary before a character, where a press puts the caret.
QPoint before(const TerminalEdit* log, int row, int column)
{
    const qreal advance = QFontMetricsF(log->font()).horizontalAdvance(QLatin1Char('M'));
    return QPoint(TerminalEdit::Margin + int(column * advance) + 1,
                  TerminalEdit::Margin + row * log->lineHeight() + log->lineHeight() / 2);
}

void drag(QWidget* page, QPoint from, QPoint to)
{
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(page, (from + to) / 2);
    QTest::mouseMove(page, to);
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, to);
}

// How much of a character cell is painted in the selection's colour.
double highlighted(const QImage& page, const TerminalEdit* log, int row, int column)
{
    const QColor highlight = log->palette().color(QPalette::Highlight);
    const qreal advance = QFontMetricsF(log->font()).horizontalAdvance(QLatin1Char('M'));
    const QRect area(TerminalEdit::Margin + int(column * advance) + 1,
                     TerminalEdit::Margin + row * log->lineHeight() + 1, int(advance) - 2,
                     log->lineHeight() - 2);
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            hits += page.pixel(x, y) == highlight.rgb();
    return double(hits) / (area.width() * area.height());
}

QByteArray numberedLines(int from, int to)
{
    QByteArray bytes;
    for (int n = from; n < to; ++n)
        bytes += QByteArray("line ") + QByteArray::number(n).rightJustified(4, '0') + " of the log\r\n";
    return bytes;
}
} // namespace

class TestTerminalEdit : public QObject {
    Q_OBJECT
    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase() { useTemporarySettings(m_settingsDir); }
    void init() { QSettings().remove(QStringLiteral("Terminal")); }

    void showsTheNewestLinesOnScreen();
    void scrolledBackItShowsOlderLinesAndNewTextBringsTheEnd();
    void anEndlessLineShowsItsNewestCharacters();
    void selectingWithTheMouseAndCopying();
    void aSelectionOutlastsWhatArrivesAfterIt();
    void doubleClickSelectsAWordAndTheMenuCopiesIt();
    void keysMoveTheCaretAndSelect();
    void theHexViewIsDrawnAndTypingLeavesIt();
    void aScreenReaderReadsTheLog();
};

void TestTerminalEdit::showsTheNewestLinesOnScreen()
{
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    QCOMPARE(log->font().pointSizeF(), 9.75);
    // A line that arrives in pieces is drawn whole, on a page that has not moved.
    QVERIFY(f.pty.write("AT+VER"));
    QTRY_COMPARE(f.log(), QStringLiteral("AT+VER"));
    shown(log);
    QVERIFY(f.pty.write(" K4750 1.0"));
    QTRY_COMPARE(f.log(), QStringLiteral("AT+VER K4750 1.0"));
    QImage page = shown(log);
    QVERIFY(alike(rowOf(page, log, 0), drawnLine(log, f.log(), page.width())) > 0.99);
    QVERIFY(!hasInk(rowOf(page, log, 1)));
    // More lines than the page holds, in the pieces a line delivers them, then one unfinished.
    writeInPieces(f.pty, numberedLines(0, 400) + "half a li");
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("half a li")));
    page = shown(log);
    const int rows = rowsShown(log);
    QVERIFY(rows >= 5);
    const QStringList lines = f.log().split(QLatin1Char('\n'));
    // The page shows the last lines, each drawn where its row is, and the rest of the page
    // is the log's own light page.
    for (int row = 0; row < rows; ++row) {
        const QString& line = lines[lines.size() - rows + row];
        const double same = alike(rowOf(page, log, row), drawnLine(log, line, page.width()));
        QVERIFY2(same > 0.99,
                 qPrintable(QStringLiteral("row %1 (\"%2\") is %3 alike").arg(row).arg(line).arg(same)));
        // A line of another row is not what this one shows: the comparison tells them apart.
        if (row > 0 && line != lines[lines.size() - rows + row - 1])
            QVERIFY(alike(rowOf(page, log, row),
                          drawnLine(log, lines[lines.size() - rows + row - 1], page.width())) < same);
    }
    QCOMPARE(QColor(page.pixel(page.width() - 2, 1)), log->palette().color(QPalette::Base));
    QCOMPARE(log->palette().color(QPalette::Base), QColor(Qt::white));
}

void TestTerminalEdit::scrolledBackItShowsOlderLinesAndNewTextBringsTheEnd()
{
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    writeInPieces(f.pty, numberedLines(0, 300));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("line 0299 of the log\n")));
    shown(log);
    // Scrolled back with the mouse wheel, a page at most a turn: the first lines show.
    for (int turn = 0; turn < 40; ++turn) {
        const QPointF at(log->viewport()->width() / 2, log->viewport()->height() / 2);
        QWheelEvent wheel(at, log->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 1200), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(log->viewport(), &wheel);
    }
    QImage page = shown(log);
    QVERIFY(alike(rowOf(page, log, 0), drawnLine(log, QStringLiteral("line 0000 of the log"), page.width())) >
            0.99);
    QVERIFY(alike(rowOf(page, log, 1), drawnLine(log, QStringLiteral("line 0001 of the log"), page.width())) >
            0.99);
    // And with the keys: Page Down moves the caret a page on, and the page with it.
    QTest::keyClick(log, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_PageDown);
    page = shown(log);
    bool found = false;
    for (int row = 0; row < rowsShown(log); ++row)
        found =
            found ||
            alike(rowOf(page, log, row),
                  drawnLine(log,
                            QStringLiteral("line %1 of the log").arg(rowsShown(log), 4, 10, QLatin1Char('0')),
                            page.width())) > 0.99;
    QVERIFY2(found, "the line a page down is on screen");
    // Text that arrives brings the end back into view, drawn whole (what was moved on screen
    // and what was drawn anew meet).
    writeInPieces(f.pty, numberedLines(300, 330));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("line 0329 of the log\n")));
    page = shown(log);
    const int rows = rowsShown(log);
    const QStringList lines = f.log().split(QLatin1Char('\n'));
    for (int row = 0; row < rows; ++row)
        QVERIFY2(alike(rowOf(page, log, row),
                       drawnLine(log, lines[lines.size() - rows + row], page.width())) > 0.99,
                 qPrintable(QStringLiteral("row %1").arg(row)));
}

void TestTerminalEdit::anEndlessLineShowsItsNewestCharacters()
{
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    const QByteArray stream = endlessLine(3000);
    writeInPieces(f.pty, stream);
    QTRY_COMPARE(f.log().size() - f.log().count(QLatin1Char('\n')), stream.size());
    const QImage page = shown(log);
    const QString last = f.log().section(QLatin1Char('\n'), -1);
    QVERIFY(!last.isEmpty());
    // The newest characters end at the page's right edge, where the caret follows them.
    const qreal width = std::ceil(QFontMetricsF(log->font()).horizontalAdvance(last));
    const int lines = int(f.log().count(QLatin1Char('\n'))) + 1;
    const QImage expected =
        drawnLine(log, last, page.width(), page.width() - TerminalEdit::Margin - 1 - width);
    const QImage row = rowOf(page, log, std::min(lines, rowsShown(log)) - 1);
    QVERIFY2(alike(row, expected) > 0.99, qPrintable(QString::number(alike(row, expected))));
    QVERIFY(hasInk(row));
}

void TestTerminalEdit::selectingWithTheMouseAndCopying()
{
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    QVERIFY(f.pty.write("alpha beta gamma\r\ndelta epsilon\r\nzeta"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("zeta")));
    QGuiApplication::clipboard()->clear();
    // From the b of beta to the end of delta.
    drag(log->viewport(), before(log, 0, 6), before(log, 1, 5));
    QTest::keyClick(log, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta gamma\ndelta"));
    // The selection is drawn in the selection's colour, and only there.
    const QImage page = shown(log);
    QVERIFY(highlighted(page, log, 0, 7) > 0.5);
    QVERIFY(highlighted(page, log, 1, 2) > 0.5);
    QCOMPARE(highlighted(page, log, 0, 2), 0.0);
    QCOMPARE(highlighted(page, log, 1, 8), 0.0);
    QCOMPARE(highlighted(page, log, 2, 1), 0.0);
    // Shift and a click carry it on; Ctrl+C copies too.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::ShiftModifier, before(log, 2, 2));
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta gamma\ndelta epsilon\nze"));
    // Selecting and copying leave the log as it was.
    QCOMPARE(f.log(), QStringLiteral("alpha beta gamma\ndelta epsilon\nzeta"));
    QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier); // select all
    QTest::keyClick(log, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), f.log());
}

void TestTerminalEdit::aSelectionOutlastsWhatArrivesAfterIt()
{
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    QVERIFY(f.pty.write("OK 4750\r\n"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("OK 4750\n")));
    drag(log->viewport(), before(log, 0, 3), before(log, 0, 7));
    QVERIFY(f.pty.write("more\r\nand more"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("and more")));
    QTest::keyClick(log, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("4750"));
    QVERIFY(highlighted(shown(log), log, 0, 4) > 0.5);
    // What is typed now shows at the end, where the received text took the caret.
    QTest::keyClick(log, Qt::Key_Q);
    QVERIFY(f.log().endsWith(QStringLiteral("and moreq")));
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("q"));
}

void TestTerminalEdit::doubleClickSelectsAWordAndTheMenuCopiesIt()
{
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    QVERIFY(f.pty.write("ERR 17: paper_out at 12:00\r\n"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("12:00\n")));
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, Qt::NoModifier, cell(log, 0, 10));
    std::unique_ptr<QMenu> menu(log->createStandardContextMenu());
    QStringList texts;
    QAction* copy = nullptr;
    for (QAction* action : menu->actions()) {
        texts << action->text().section(QLatin1Char('\t'), 0, 0);
        if (action->text().startsWith(QLatin1String("&Copy")))
            copy = action;
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("&Copy"), QStringLiteral("&Paste"), QString(),
                                 QStringLiteral("Select All")}));
    // The keys it names are those that only copy, paste and select, and send nothing.
    QCOMPARE(menu->actions().constFirst()->text(), QStringLiteral("&Copy\tCtrl+Shift+C"));
    QCOMPARE(menu->actions().constLast()->text(), QStringLiteral("Select All\tCtrl+Shift+A"));
    QVERIFY(copy && copy->isEnabled());
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("paper_out"));
    // With nothing selected there is nothing to copy.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::NoModifier, before(log, 0, 2));
    menu.reset(log->createStandardContextMenu());
    QVERIFY(!menu->actions().constFirst()->isEnabled());
}

void TestTerminalEdit::keysMoveTheCaretAndSelect()
{
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    QVERIFY(f.pty.write("first\r\nsecond"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("second")));
    // Up and Home: the key typed shows at the start of the first line, and goes out.
    QTest::keyClick(log, Qt::Key_Up);
    QTest::keyClick(log, Qt::Key_Home);
    QTest::keyClick(log, Qt::Key_X);
    QCOMPARE(f.log(), QStringLiteral("xfirst\nsecond"));
    // Shift with the arrows selects from the caret.
    QTest::keyClick(log, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(log, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(log, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("fi"));
    // Ctrl+End, and typing goes on at the very end.
    QTest::keyClick(log, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_Y);
    QCOMPARE(f.log(), QStringLiteral("xfirst\nsecondy"));
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("xy"));
    // Esc is not the log's: it reaches the window, which it closes as Exit does.
    QTest::keyClick(log, Qt::Key_Escape);
    QVERIFY(!f.terminal->isVisible());
}

void TestTerminalEdit::theHexViewIsDrawnAndTypingLeavesIt()
{
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    QVERIFY(f.pty.write(QByteArray("AB\r\n\x01\xff", 6)));
    QTRY_VERIFY(f.log().startsWith(QStringLiteral("AB\n")));
    f.terminal->hexViewAction()->trigger();
    const QImage page = shown(log);
    QVERIFY(alike(rowOf(page, log, 0), drawnLine(log, f.log(), page.width())) > 0.99);
    QVERIFY(!hasInk(rowOf(page, log, 1)));
    // Keys still go out, and the hex view shows only what arrives.
    QTest::keyClick(log, Qt::Key_K);
    QTRY_COMPARE((f.pty.read(), f.pty.received()), QByteArray("k"));
    QCOMPARE(alike(rowOf(shown(log), log, 0), rowOf(page, log, 0)), 1.0);
    f.terminal->hexViewAction()->trigger();
    QVERIFY(f.log().endsWith(QLatin1Char('k')));
}

void TestTerminalEdit::aScreenReaderReadsTheLog()
{
    Fixture f;
    TerminalEdit* log = f.terminal->terminalLog();
    QVERIFY(f.pty.write("hello\r\nK4750 ready"));
    QTRY_VERIFY(f.log().endsWith(QStringLiteral("ready")));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(log);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Terminal log"));
    QVERIFY(face->state().multiLine);
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 17);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("hello\nK4750 ready"));
    QCOMPARE(text->cursorPosition(), 17); // where received text left the caret
    // A selection made by the reader is the log's own: copying takes it.
    text->setSelection(0, 6, 11);
    QTest::keyClick(log, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K4750"));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(6, 11));
    // Where a character is drawn, and the character at a point, agree.
    const QRect k = text->characterRect(6);
    QCOMPARE(text->offsetAtPoint(k.topLeft() + QPoint(1, k.height() / 2)), 6);
    f.terminal->hexViewAction()->trigger();
    QVERIFY(face->state().readOnly);
}

QTEST_MAIN(TestTerminalEdit)
#include "tst_TerminalEdit.moc"

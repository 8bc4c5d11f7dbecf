/*
 * Shows the lines of a TerminalLines store as a scrolling view with caret, selection and
 * clipboard, and edits that store as the user types unless the view is read-only. Lines are laid
 * out on demand by rowOf into a small cache, as one glyph per fixed cell where the text allows it
 * and through QTextLayout otherwise. After the store changes, changed(), followEnd() or
 * linesInserted() must run: they fit caret and selection to it, mark what needs drawing and clamp
 * the view through scrollTo. The scroll bars follow the view on a timer and are set exactly before
 * the user takes hold of them. Pasted text is not inserted but handed on with the pasted signal.
 */
#include "terminal/TerminalEdit.h"
#include "terminal/TerminalEditAccessible.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace {
// How often the scroll bars follow the text while it streams in.
constexpr int BarSyncMs = 200;
// Wide enough for any line the view keeps: lines are laid out without wrapping.
constexpr qreal UnboundedWidth = 1e7;

// Shared by double-click selection and the word moves, so both split text alike: "rx_count=12" is
// the words "rx_count" and "12".
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Typed text the log shows: printable characters and tabs, as a text box takes them.
bool isShownText(const QString& text)
{
    // Keys such as Shift alone carry no text; without the empty test all_of would accept them and
    // an empty string would be typed.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                          [](QChar c) { return c.isPrint() || c == QLatin1Char('\t'); });
}

// Where a scroll bar's handle is and which of its ends it touches: what the user sees of it.
struct BarLook {
    QRect handle;
    // The ends are kept beside the handle because it can look unmoved while one end is reached or
    // left: with 10000 lines on a 300 pixel bar, one line moves the handle 0.03 pixels.
    bool scrolls, atStart, atEnd;
    friend bool operator==(const BarLook&, const BarLook&) = default;
};

// Asks the style where the handle would be for the given numbers without touching the bar itself,
// so syncBars can compare the bar as it stands with the bar as it would become.
BarLook lookOf(const QScrollBar* bar, int maximum, int page, int value)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = 0;
    option.maximum = maximum;
    option.sliderPosition = option.sliderValue = value;
    option.singleStep = bar->singleStep();
    option.pageStep = page;
    option.upsideDown = bar->invertedAppearance();
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    return {handle, maximum > 0, value <= 0, value >= maximum};
}

// The menu names the terminal's own keys, Ctrl+Shift and a letter: they act on the log only,
// where Ctrl and the letter also send its control character.
QString withShortcut(const QString& text, Qt::Key letter)
{
    // A menu shows what follows the tab in its shortcut column. It is caption text alone: no
    // shortcut is registered on the action, and the key itself is handled in keyPressEvent.
    const QString shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | letter).toString(QKeySequence::NativeText);
    return text + QLatin1Char('\t') + shortcut;
}
} // namespace

TerminalEdit::TerminalEdit(QWidget* parent) : QAbstractScrollArea(parent)
{
    // A function-local static runs its initialiser once, so the accessibility factory is installed
    // by the first log created and not again by later ones.
    static const bool accessible = (QAccessible::installFactory(AccessibleTerminalLog), true);
    Q_UNUSED(accessible);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // The whole viewport is painted by paintEvent; Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Rows rely on there being one layout line per log line, as Row reads lineAt(0) alone.
    m_option.setWrapMode(QTextOption::NoWrap);
    m_option.setTextDirection(Qt::LeftToRight);
    m_option.setTabStopDistance(80); // a text document's default
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    fontChanged();
}

TerminalEdit::~TerminalEdit() = default;

// Switches to another store, or to none with null. Cached rows go because they are keyed by line
// number, and the same number means other text in the new store.
void TerminalEdit::setLines(TerminalLines* lines)
{
    m_lines = lines;
    m_rows.clear();
    m_anchor = m_head = m_caret = lines ? lines->end() : Position{};
    m_top = lines ? lines->first() : 0;
    m_left = 0;
    // Drops the change record gathered so far: the whole viewport is repainted below, so the next
    // changed() need not draw those lines again.
    if (lines)
        lines->takeChanged();
    viewport()->update();
    syncBars(true);
}

void TerminalEdit::setReadOnly(bool on)
{
    // restartBlink stops the caret's timer in a read-only view and repaints the caret's cell, so
    // the caret goes or comes back at once.
    m_readOnly = on;
    restartBlink();
}

QString TerminalEdit::toPlainText() const
{
    return m_lines ? m_lines->text() : QString();
}

QString TerminalEdit::selectedText() const
{
    // The ends go over in the order the selection was made; after a drag upwards the head lies
    // before the anchor.
    return m_lines && hasSelection() ? m_lines->text(m_anchor, m_head) : QString();
}

// Measures the face again and decides whether lines may be drawn as plain cells. Everything that
// depends on these measures, cached rows, bar steps and ranges, is renewed at the end.
void TerminalEdit::fontChanged()
{
    const QFontMetrics metrics(font());
    m_lineHeight = std::max(1, metrics.height());
    m_advance = std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M')));
    m_rawFont = QRawFont::fromFont(font());
    m_fixedPitch = false;
    m_boxFits = false;
    if (m_rawFont.isValid() && QFontInfo(font()).fixedPitch()) {
        const QList<quint32> m = m_rawFont.glyphIndexesForString(QStringLiteral("M"));
        const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(m);
        // A face that calls itself fixed-pitch is believed only if it has a real glyph for M
        // (index 0 is the missing one) with a width. Otherwise m_fixedPitch stays false and
        // QTextLayout handles each line.
        if (m.size() == 1 && m[0] != 0 && advances.size() == 1 && advances[0].x() > 0) {
            m_advance = advances[0].x();
            m_fixedPitch = true;
            // Glyph 0 is the box for a missing character. Control characters can be drawn as cells
            // only if that box is exactly as wide as the others.
            const QList<QPointF> box = m_rawFont.advancesForGlyphIndexes(QList<quint32>{0});
            m_boxFits = box.size() == 1 && std::abs(box[0].x() - m_advance) < 0.01;
        }
    }
    m_rows.clear();
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(std::max(1, int(m_advance)));
    viewport()->update();
    syncBars(true);
}

void TerminalEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fontChanged();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        viewport()->update();
}

int TerminalEdit::visibleRows() const
{
    // Counts whole rows and is at least 1, so paging moves even in a tiny window. With 16 pixel
    // rows and 330 pixels between the margins it gives 20; the 10 pixels left over show part of
    // one more row, which paintEvent still draws.
    return std::max(1, (viewport()->height() - 2 * Margin) / m_lineHeight);
}

qreal TerminalEdit::Row::x(int column) const
{
    // A column is a position between characters, from 0 to the text's length. In a row without a
    // layout it is that many cells from the left.
    return layout ? layout->lineAt(0).cursorToX(column) : column * advance;
}

// Finds the column at a distance from the row's start: the character that covers it for painting,
// or the nearest gap between characters for the caret. With 8 pixel cells, 13 is cell 1.6:
// character 1, but gap 2.
int TerminalEdit::Row::column(qreal x, bool onCharacter) const
{
    if (layout)
        return layout->lineAt(0).xToCursor(x, onCharacter ? QTextLine::CursorOnCharacter
                                                          : QTextLine::CursorBetweenCharacters);
    const qreal cell = x / advance;
    // Points left of the text or beyond its end give column 0 or the text's length.
    return std::clamp(int(onCharacter ? std::floor(cell) : std::round(cell)), 0, int(text.size()));
}

qreal TerminalEdit::Row::width() const
{
    return layout ? layout->lineAt(0).naturalTextWidth() : text.size() * advance;
}

// True when the text can be drawn with glyph i in cell i, which Row::x, Row::column and the
// painting of plain rows depend on. On false the glyph list may be partly filled, so rowOf clears
// it.
bool TerminalEdit::isSimple(const QString& text, QList<quint32>* glyphs) const
{
    if (!m_fixedPitch)
        return false;
    // A control character shows as the face's empty box, a cell wide, as Qt's layout draws
    // it; a tab and a form feed (no width at all) are left to the layout.
    const auto control = [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
    };
    for (const QChar c : text) {
        const QChar::Direction direction = c.direction();
        // Marks and surrogates do not take one cell per QChar, and right-to-left characters are
        // not drawn in the order they are stored.
        if (c == QLatin1Char('\t') || c == QChar(0x0C) || c.isMark() || c.isSurrogate() ||
            direction == QChar::DirR || direction == QChar::DirAL)
            return false;
    }
    *glyphs = m_rawFont.glyphIndexesForString(text);
    // Glyphs are looked up by character index later, so the two counts must agree.
    if (glyphs->size() != text.size())
        return false;
    // Index 0 means the face has no such glyph. That is accepted just for a control character
    // whose box fills a cell.
    for (qsizetype i = 0; i < text.size(); ++i)
        if ((*glyphs)[i] == 0 && !(control(text[i]) && m_boxFits))
            return false; // a character the face lacks: the layout finds it in another
    // Even a fixed-pitch face may hold wider glyphs; one that is off by a hundredth of a pixel or
    // more sends the line to the layout.
    const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(*glyphs);
    return std::all_of(advances.begin(), advances.end(),
                       [this](const QPointF& a) { return std::abs(a.x() - m_advance) < 0.01; });
}

// Gives the laid-out row of a line, from the cache while its text is unchanged. Needs m_lines to
// be set and the line to exist. The reference lasts until forgetRowsOutside drops the row or the
// cache is cleared or renewed for that line.
const TerminalEdit::Row& TerminalEdit::rowOf(qint64 line) const
{
    const QString& text = m_lines->line(line);
    std::unique_ptr<Row>& row = m_rows[line];
    // Cheapest test first: the length, then the data pointer, then the characters. An equal
    // pointer proves equal text, because the row's copy shares the string's data and a change to a
    // shared string moves it to new storage.
    if (row && row->text.size() == text.size() &&
        (row->text.constData() == text.constData() || row->text == text))
        return *row;
    row = std::make_unique<Row>();
    row->text = text;
    row->advance = m_advance;
    if (isSimple(text, &row->glyphs))
        return *row;
    // Row tells the two kinds apart by its layout; the glyphs isSimple may have left behind have
    // no use in this kind.
    row->glyphs.clear();
    row->layout = std::make_unique<QTextLayout>(text, font());
    row->layout->setTextOption(m_option);
    // Without the cache the layout gives up its shaping after endLayout and has to redo it when
    // drawn.
    row->layout->setCacheEnabled(true);
    row->layout->beginLayout();
    QTextLine only = row->layout->createLine();
    only.setLineWidth(UnboundedWidth);
    only.setPosition(QPointF(0, 0));
    row->layout->endLayout();
    return *row;
}

// Both bounds are kept. Any Row reference held for a line outside them is dead afterwards.
void TerminalEdit::forgetRowsOutside(qint64 from, qint64 to) const
{
    for (auto it = m_rows.begin(); it != m_rows.end();)
        it = it->first < from || it->first > to ? m_rows.erase(it) : std::next(it);
}

qint64 TerminalEdit::lastTop() const
{
    return m_lines ? std::max(m_lines->first(), m_lines->last() - visibleRows() + 1) : 0;
}

// The furthest the view can move sideways: a widest line of 200 cells of 8 pixels in 600 pixels of
// room gives 1000. The answer can change with the rows in the cache, since these count by their
// real width.
int TerminalEdit::lastLeft() const
{
    if (!m_lines)
        return 0;
    // The widest line as the fixed-pitch face draws it; lines on screen by their real width.
    qreal widest = m_lines->widest() * m_advance;
    for (const auto& [number, row] : m_rows)
        widest = std::max(widest, row->width());
    const int room = viewport()->width() - 2 * Margin - 1; // the caret at the end of the widest line too
    return std::max(0, int(std::ceil(widest)) - room);
}

// Moves the view to a top line and a left offset in pixels, both clamped, so callers may pass
// values beyond the ends. Calling it with the present position is useful too: it pulls the view
// back after lines were dropped.
void TerminalEdit::scrollTo(qint64 top, int left)
{
    if (!m_lines)
        return;
    // lastTop is at least first(), which std::clamp needs for its bounds.
    top = std::clamp(top, m_lines->first(), lastTop());
    left = std::clamp(left, 0, lastLeft());
    const qint64 dy = (m_top - top) * m_lineHeight;
    const int dx = m_left - left;
    m_top = top;
    m_left = left;
    forgetRowsOutside(m_top, m_top + visibleRows() + 1); // only what is on screen stays laid out
    if (dx || dy) {
        if (std::abs(dy) >= viewport()->height() || std::abs(dx) >= viewport()->width())
            viewport()->update();
        else
            viewport()->scroll(dx, int(dy)); // what is still to be drawn moves along
    }
    // Done even when nothing moved, as the store may have grown and with it the bars' ranges.
    scheduleBarSync();
}

// Marks everything from this line to the bottom, since a change in one line can shift those after
// it. A line above the screen marks the whole viewport, one below it nothing.
void TerminalEdit::invalidateFrom(qint64 line)
{
    const qint64 row = line - m_top;
    // The minimum is taken in 64 bits, so a line far below the screen cannot overflow the int.
    const int y = row <= 0 ? 0 : int(std::min<qint64>(Margin + row * m_lineHeight, viewport()->height()));
    if (y < viewport()->height())
        viewport()->update(QRect(0, y, viewport()->width(), viewport()->height() - y));
}

// The first call sets the bars at once; calls in the next BarSyncMs just leave a mark, which
// timerEvent picks up. However fast text arrives, this path sets them about five times a second.
void TerminalEdit::scheduleBarSync()
{
    if (m_barTimer.isActive()) {
        m_barsStale = true;
        return;
    }
    syncBars();
    m_barTimer.start(BarSyncMs, this);
}

// Brings the bars to the view's position. With force they are set even where the user would see no
// difference, for when the exact numbers matter.
void TerminalEdit::syncBars(bool force)
{
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    const qint64 first = m_lines ? m_lines->first() : 0;
    const int rows = visibleRows();
    // The bars count from the oldest line kept, which is their 0, because line numbers are 64 bits
    // wide and the bars take int.
    const int top = int(m_top - first), lastRow = int(lastTop() - first);
    const int width = std::max(1, viewport()->width()), widest = lastLeft();
    m_barsStale = false;
    m_barsBehind = false;
    // setRange and setValue call back into scrollContentsBy; the flag keeps that from scrolling
    // the view while the bars are half set.
    m_syncingBars = true;
    // Each change repaints a bar; one that would look the same is left as it is (while text
    // streams in, a long log's handle stays put at the end).
    if (force || lookOf(vertical, vertical->maximum(), vertical->pageStep(), vertical->value()) !=
                     lookOf(vertical, lastRow, rows, top)) {
        // Remembered with the value set below, as the bar's value means a line only together with
        // the first line it was counted from.
        m_barFirst = first;
        vertical->setPageStep(rows);
        // The range comes before the value: with the old maximum of 50 still in place, a value of
        // 80 would be cut to 50.
        vertical->setRange(0, lastRow);
        vertical->setValue(top);
    } else {
        // The bar may now hold other numbers than the view has; eventFilter corrects them before
        // the user moves it.
        m_barsBehind = true;
    }
    if (force || lookOf(horizontal, horizontal->maximum(), horizontal->pageStep(), horizontal->value()) !=
                     lookOf(horizontal, widest, width, m_left)) {
        horizontal->setPageStep(width);
        horizontal->setRange(0, widest);
        horizontal->setValue(m_left);
    } else {
        m_barsBehind = true;
    }
    m_syncingBars = false;
}

bool TerminalEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Before the user takes hold of a scroll bar, it is set to exactly where the view is.
    if ((m_barsBehind || m_barsStale) &&
        (watched == verticalScrollBar() || watched == horizontalScrollBar()) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel ||
         event->type() == QEvent::KeyPress))
        syncBars(true);
    // The event still goes on to the bar, which then works from the corrected range and value.
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Takes over what happened in the store since the last call. Positions are clamped because lines
// may have been dropped or shortened, and rowOf must not be asked for a line that is gone.
void TerminalEdit::changed()
{
    if (!m_lines)
        return;
    const std::optional<qint64> from = m_lines->takeChanged();
    m_caret = m_lines->clamp(m_caret);
    m_anchor = m_lines->clamp(m_anchor);
    m_head = m_lines->clamp(m_head);
    // Marked before scrolling: what is to be drawn moves with the lines it belongs to.
    if (from)
        invalidateFrom(*from);
    // The same position again, so that it is clamped to the store's new bounds and the bars are
    // scheduled.
    scrollTo(m_top, m_left);
}

// Takes over a change and moves the caret to the end of the log. The anchor and head are not moved
// there, so a selection survives text streaming in.
void TerminalEdit::followEnd()
{
    if (!m_lines)
        return;
    changed();
    m_caret = m_lines->end();
    ensureCaretVisible();
    restartBlink();
}

void TerminalEdit::linesInserted(qint64 before, int count)
{
    for (Position* p : {&m_caret, &m_anchor, &m_head})
        if (p->line >= before)
            p->line += count;
    changed();
}

void TerminalEdit::setCaret(Position at)
{
    if (!m_lines)
        return;
    changed();
    // The caret's old cell is marked while m_caret still points there; restartBlink marks the new
    // one.
    updateCaret();
    m_caret = m_anchor = m_head = m_lines->clamp(at);
    ensureCaretVisible();
    restartBlink();
}

void TerminalEdit::ensureCaretVisible()
{
    qint64 top = m_top;
    if (m_caret.line < m_top)
        top = m_caret.line;
    else if (m_caret.line >= m_top + visibleRows())
        top = m_caret.line - visibleRows() + 1;
    // Where the caret is across its line takes laying the line out: a control not shown
    // finds out when it is shown. The hex view has no caret: it stays where it is across,
    // its bytes at the left.
    m_caretToFollow = !isVisible() && !m_readOnly;
    int left = m_left;
    if (!m_caretToFollow && !m_readOnly) {
        // This also puts the caret's row in the cache, so that lastLeft counts its real width when
        // scrollTo clamps the new offset.
        const int x = int(std::ceil(rowOf(m_caret.line).x(m_caret.column)));
        // The same room as in lastLeft, which leaves a pixel for the caret after the last
        // character. With 600 pixels of room, a caret at 800 gives an offset of 200, and one at
        // 100 gives 0.
        const int room = viewport()->width() - 2 * Margin - 1;
        // Out of view either way, the caret goes to the right edge: the text before it shows.
        if (x < m_left || x > m_left + room)
            left = std::max(0, x - room);
    }
    scrollTo(top, left);
}

// Makes up for the sideways step that ensureCaretVisible put off while the log was hidden.
void TerminalEdit::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_caretToFollow && m_lines)
        ensureCaretVisible();
}

// The top left corner of a position in viewport coordinates, which may lie outside the viewport
// when the position is scrolled away.
QPoint TerminalEdit::pointFor(Position at) const
{
    if (!m_lines)
        return {};
    at = m_lines->clamp(at);
    const qreal x = rowOf(at.line).x(at.column);
    return {leftEdge() + int(std::floor(x)), Margin + int(at.line - m_top) * m_lineHeight};
}

TerminalEdit::Position TerminalEdit::positionAt(QPoint point) const
{
    if (!m_lines)
        return {};
    // Rounded down, not towards zero as an integer division would: a point one pixel above the
    // first row belongs to row -1, not to row 0.
    const int row = int(std::floor(double(point.y() - Margin) / m_lineHeight));
    const qint64 line = std::clamp<qint64>(m_top + row, m_lines->first(), m_lines->last());
    return m_lines->clamp({line, rowOf(line).column(point.x() - leftEdge(), false)});
}

void TerminalEdit::updateCaret()
{
    // Finding the caret lays its line out: a control not shown has nothing to draw again.
    if (isVisible() && m_lines)
        viewport()->update(caretRect());
}

QRect TerminalEdit::caretRect() const
{
    if (!m_lines)
        return {};
    const QPoint at = pointFor(m_caret);
    // The caret is a pixel wide, but pointFor drops the fraction of its place; a pixel to the left
    // and two to the right cover the difference.
    return QRect(at.x() - 1, at.y(), 4, m_lineHeight);
}

// Must cover every pixel of the area, as Qt does not clear the viewport beforehand. Each row gets
// its background first, then highlight and text, then the caret over them.
void TerminalEdit::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QBrush base = palette().brush(QPalette::Base);
    if (!m_lines) {
        painter.fillRect(area, base);
        return;
    }
    const QColor text = palette().color(QPalette::Text);
    const QColor selectedText = palette().color(QPalette::HighlightedText);
    const QBrush selectedBackground = palette().brush(QPalette::Highlight);
    // An area that begins in the top margin would give a negative row.
    const int firstRow = std::max(0, (area.top() - Margin) / m_lineHeight);
    const int lastRow = std::max(0, (area.bottom() - Margin) / m_lineHeight);
    const qint64 from = m_top + firstRow;
    // Lines end before the screen does in a short log; what is below them is filled after the
    // loop.
    const qint64 to = std::min(m_lines->last(), m_top + lastRow);
    const Position start = std::min(m_anchor, m_head);
    const Position end = std::max(m_anchor, m_head);
    const bool caretShown = hasFocus() && !m_readOnly && m_blinkOn;
    const qreal ascent = m_rawFont.isValid() ? m_rawFont.ascent() : QFontMetricsF(font()).ascent();
    // The page is filled a row at a time: each fill stays small enough for one thread.
    int filledTo = area.top();
    for (qint64 line = from; line <= to; ++line) {
        const QPointF at(leftEdge(), Margin + (line - m_top) * m_lineHeight);
        const QRect rowArea(area.left(), int(at.y()), area.width(), m_lineHeight);
        // Starts where the last fill ended, so the first row takes the top margin with it and no
        // gap is left between rows.
        painter.fillRect(QRect(area.left(), filledTo, area.width(), rowArea.bottom() + 1 - filledTo) & area,
                         base);
        filledTo = rowArea.bottom() + 1;
        const Row& row = rowOf(line);
        const int length = int(row.text.size());
        // Only the characters within the area: a long line is mostly beside the screen.
        const int first = std::clamp(row.column(area.left() - at.x(), true), 0, length);
        // One column more than the character at the right edge, since the end is exclusive and a
        // character cut by the edge must be drawn too.
        const int last = std::clamp(row.column(area.right() + 1 - at.x(), true) + 1, 0, length);
        // With both left at 0 the row has no selection: the first two draw calls below get empty
        // ranges and the third draws all that is visible.
        int selectedFrom = 0, selectedTo = 0;
        if (hasSelection() && line >= start.line && line <= end.line) {
            selectedFrom = line == start.line ? start.column : 0;
            selectedTo = line == end.line ? end.column : length;
            if (line < end.line) {
                // The line end is selected too: a character cell beyond the text shows it.
                painter.fillRect(QRectF(at.x() + row.width(), at.y(), m_advance, m_lineHeight),
                                 selectedBackground);
            }
        }
        // Draws columns a up to but not including b, in one colour. An empty or reversed range
        // draws nothing, so the calls below need no checks of their own.
        const auto draw = [&](int a, int b, bool selected) {
            if (b <= a)
                return;
            if (selected) {
                const qreal x = row.x(a);
                painter.fillRect(QRectF(at.x() + x, at.y(), row.x(b) - x, m_lineHeight), selectedBackground);
            }
            painter.setPen(selected ? selectedText : text);
            if (row.layout) {
                // The layout's line sits at (0, 0), so its runs already carry their place within
                // the row and need just the row's origin.
                for (const QGlyphRun& run : row.layout->glyphRuns(a, b - a))
                    painter.drawGlyphRun(at, run);
                return;
            }
            // A plain row has one glyph per character, so columns index the glyph list directly.
            // Each glyph goes to its own cell, with its baseline one ascent below the row's top.
            QGlyphRun run;
            run.setRawFont(m_rawFont);
            run.setGlyphIndexes(row.glyphs.mid(a, b - a));
            QList<QPointF> positions(b - a);
            for (int i = 0; i < b - a; ++i)
                positions[i] = QPointF((a + i) * m_advance, ascent);
            run.setPositions(positions);
            painter.drawGlyphRun(at, run);
        };
        // Before, within and after the selection. With columns 0 to 10 visible and 3 to 7
        // selected, these draw 0-3, 3-7 and 7-10.
        draw(first, std::min(last, selectedFrom), false);
        draw(std::max(first, selectedFrom), std::min(last, selectedTo), true);
        draw(std::max(first, selectedTo), last, false);
        if (caretShown && line == m_caret.line) {
            if (row.layout) {
                painter.setPen(text);
                row.layout->drawCursor(&painter, at, m_caret.column, 1);
            } else {
                painter.fillRect(QRectF(at.x() + row.x(m_caret.column), at.y(), 1, m_lineHeight), text);
            }
        }
    }
    if (filledTo <= area.bottom())
        painter.fillRect(QRect(area.left(), filledTo, area.width(), area.bottom() + 1 - filledTo), base);
    // Rows laid out for places off screen, as by pointFor, go here. It waits until the loop is
    // done because the loop holds references into the cache.
    forgetRowsOutside(m_top, m_top + visibleRows() + 1);
}

void TerminalEdit::resizeEvent(QResizeEvent* event)
{
    const bool atEnd = m_top >= lastTop();
    QAbstractScrollArea::resizeEvent(event);
    viewport()->update();
    scrollTo(atEnd ? lastTop() : m_top, m_left);
    // Page steps and ranges follow from the viewport's size, so the bars are set now, not at the
    // next timed sync.
    syncBars(true);
}

void TerminalEdit::scrollContentsBy(int, int)
{
    // The user moved a scroll bar (the program's own moves are made with scrollTo).
    if (!m_syncingBars)
        scrollTo(m_barFirst + verticalScrollBar()->value(), horizontalScrollBar()->value());
}

bool TerminalEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The keys the log acts on are its own, not the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift and the keypad count as plain typing, so capitals and keypad digits are kept from
        // the window's shortcuts too. Escape is left out of the test, so the window can act on it.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::SelectAll) ||
            (mods == Qt::NoModifier && !key->text().isEmpty() && key->key() != Qt::Key_Escape)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// On false QWidget passes the Tab key on to keyPressEvent, where typeText puts it in the log.
bool TerminalEdit::focusNextPrevChild(bool next)
{
    // Tab is a key typed into the log; only the hex view lets it move on.
    if (!m_readOnly)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// The read-only view has no caret to move, so these keys move the view. Steps beyond the ends are
// left to scrollTo's clamping. Returns false for a key it does not use.
bool TerminalEdit::scrollKey(QKeyEvent* event)
{
    const int step = std::max(1, int(m_advance));
    if (event->matches(QKeySequence::MoveToPreviousLine))
        scrollTo(m_top - 1, m_left);
    else if (event->matches(QKeySequence::MoveToNextLine))
        scrollTo(m_top + 1, m_left);
    else if (event->matches(QKeySequence::MoveToPreviousPage))
        scrollTo(m_top - visibleRows(), m_left);
    else if (event->matches(QKeySequence::MoveToNextPage))
        scrollTo(m_top + visibleRows(), m_left);
    else if (event->matches(QKeySequence::MoveToPreviousChar))
        scrollTo(m_top, m_left - step);
    else if (event->matches(QKeySequence::MoveToNextChar))
        scrollTo(m_top, m_left + step);
    else if (event->matches(QKeySequence::MoveToStartOfDocument))
        scrollTo(m_lines->first(), m_left);
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        scrollTo(lastTop(), m_left);
    else if (event->matches(QKeySequence::MoveToStartOfLine))
        scrollTo(m_top, 0);
    else if (event->matches(QKeySequence::MoveToEndOfLine))
        scrollTo(m_top, lastLeft());
    else
        return false;
    return true;
}

// Moves the caret, or the selection's head when the key is the selecting form. Both forms share
// one switch on the plain move, so a new move needs a table entry and a case. Returns false if the
// key is neither.
bool TerminalEdit::moveKey(QKeyEvent* event)
{
    struct Move {
        QKeySequence::StandardKey move, select;
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    for (const Move& m : moves) {
        const bool select = event->matches(m.select);
        if (!select && !event->matches(m.move))
            continue;
        Position to = m_caret;
        const int length = int(m_lines->line(to.line).size());
        switch (m.move) {
        case QKeySequence::MoveToNextChar:
            // At the end of a line the step goes to the start of the next, and at the end of the
            // last line it goes nowhere.
            to = to.column < length          ? Position{to.line, to.column + 1}
                 : to.line < m_lines->last() ? Position{to.line + 1, 0}
                                             : to;
            break;
        case QKeySequence::MoveToPreviousChar:
            to = to.column > 0                ? Position{to.line, to.column - 1}
                 : to.line > m_lines->first() ? Position{to.line - 1, int(m_lines->line(to.line - 1).size())}
                                              : to;
            break;
        case QKeySequence::MoveToNextWord:
            if (to.column >= length && to.line < m_lines->last()) {
                to = {to.line + 1, 0};
            } else {
                // To the start of the next word.
                const QString& line = m_lines->line(to.line);
                // Past the rest of this word, then past what separates it from the next: in "get
                // rx" from column 0, first to 3, then to 4.
                while (to.column < length && isWordCharacter(line[to.column]))
                    ++to.column;
                while (to.column < length && !isWordCharacter(line[to.column]))
                    ++to.column;
            }
            break;
        case QKeySequence::MoveToPreviousWord:
            if (to.column == 0 && to.line > m_lines->first()) {
                to = {to.line - 1, int(m_lines->line(to.line - 1).size())};
            } else {
                // To the start of this word, or of the one before.
                const QString& line = m_lines->line(to.line);
                // The same two steps backwards, looking at the character before the caret: in "get
                // rx" from column 4, first to 3, then to 0.
                while (to.column > 0 && !isWordCharacter(line[to.column - 1]))
                    --to.column;
                while (to.column > 0 && isWordCharacter(line[to.column - 1]))
                    --to.column;
            }
            break;
        case QKeySequence::MoveToNextLine:
            // May go past the last line, and the column may not fit the new one; the clamp after
            // the switch sees to both.
            to.line += 1;
            break;
        case QKeySequence::MoveToPreviousLine:
            to.line = std::max(m_lines->first(), to.line - 1);
            break;
        case QKeySequence::MoveToNextPage:
            to.line += visibleRows();
            break;
        case QKeySequence::MoveToPreviousPage:
            to.line = std::max(m_lines->first(), to.line - visibleRows());
            break;
        case QKeySequence::MoveToStartOfLine:
        // Lines are not wrapped, so a line and a block are the same here.
        case QKeySequence::MoveToStartOfBlock:
            to.column = 0;
            break;
        case QKeySequence::MoveToEndOfLine:
        case QKeySequence::MoveToEndOfBlock:
            to.column = length;
            break;
        case QKeySequence::MoveToStartOfDocument:
            to = {m_lines->first(), 0};
            break;
        // MoveToEndOfDocument, the one entry of the table without a case of its own.
        default:
            to = m_lines->end();
            break;
        }
        moveCaret(m_lines->clamp(to), select);
        return true;
    }
    return false;
}

// Places the caret, with the selection's head when select is set, and scrolls to it. The position
// must already be clamped to the store.
void TerminalEdit::moveCaret(Position to, bool select)
{
    // Called before and after the move, so that both the cell the caret leaves and the one it
    // enters are drawn again.
    updateCaret();
    if (select) {
        // A selection goes on from where it was, unless received text has moved the caret since.
        if (!hasSelection() || m_head != m_caret)
            m_anchor = m_caret;
        m_head = to;
        viewport()->update();
    } else {
        if (hasSelection())
            viewport()->update();
        // Anchor and head in one place are an empty selection.
        m_anchor = m_head = to;
    }
    m_caret = to;
    ensureCaretVisible();
    restartBlink();
    updateCaret();
}

// Inserts at the caret. Selected text is not replaced: the selection is just dropped.
void TerminalEdit::typeText(const QString& text)
{
    // The highlight may lie above the line being changed, which changed() would not draw again.
    if (hasSelection())
        viewport()->update();
    m_caret = m_lines->insert(m_caret, text);
    m_anchor = m_head = m_caret;
    // Sent when store and caret already hold the new text, but before the view has taken the
    // change over.
    emit edited();
    changed();
    ensureCaretVisible();
    restartBlink();
}

// Removes one character before the caret, or joins the line to the one above when the caret is at
// column 0. A selection is dropped, not erased, and at the very start of the log nothing happens.
void TerminalEdit::eraseBackward()
{
    const Position to = m_caret;
    Position from = to;
    if (to.column > 0)
        from.column -= 1;
    else if (to.line > m_lines->first())
        from = {to.line - 1, int(m_lines->line(to.line - 1).size())};
    else
        return;
    m_lines->remove(from, to);
    m_caret = m_anchor = m_head = from;
    emit edited();
    changed();
    ensureCaretVisible();
    restartBlink();
}

// The counterpart for Delete: at the end of a line it joins the next one on, and at the end of the
// log it does nothing. The caret stays where it is, so no scrolling to it is needed.
void TerminalEdit::eraseForward()
{
    const Position from = m_caret;
    Position to = from;
    if (from.column < int(m_lines->line(from.line).size()))
        to.column += 1;
    else if (from.line < m_lines->last())
        to = {from.line + 1, 0};
    else
        return;
    m_lines->remove(from, to);
    m_anchor = m_head = m_caret;
    emit edited();
    changed();
    restartBlink();
}

// The order matters: copying, selecting all and pasting work in either mode, and all further keys
// of a read-only view end in scrollKey. What is not used is ignored, so that it goes on to the
// parent.
void TerminalEdit::keyPressEvent(QKeyEvent* event)
{
    if (!m_lines) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (m_readOnly) {
        if (!scrollKey(event))
            event->ignore();
    } else if (moveKey(event)) {
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The store's line end is typed here in place of the key's own text, which is a carriage
        // return.
        typeText(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Backspace) {
        eraseBackward();
    } else if (event->key() == Qt::Key_Delete && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Delete with Shift, Ctrl or Alt does not erase; just the keypad flag is let through.
        eraseForward();
    } else if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
               isShownText(event->text())) {
        typeText(event->text());
    } else {
        event->ignore();
    }
}

// Takes text once the input method commits it; text still being composed is not drawn.
void TerminalEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (m_lines && !m_readOnly && !event->commitString().isEmpty())
        typeText(event->commitString());
    event->accept();
}

QVariant TerminalEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImCursorRectangle:
        // Input methods expect the widget's coordinates, while caretRect is in the viewport's.
        return caretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        // Counted within the caret's line, which is all the text that ImSurroundingText gives.
        return m_caret.column;
    case Qt::ImSurroundingText:
        return m_lines ? m_lines->line(m_caret.line) : QString();
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TerminalEdit::mousePressEvent(QMouseEvent* event)
{
    if (!m_lines)
        return;
    if (event->button() == Qt::MiddleButton) {
        // As a text box does on X11: the primary selection is pasted, and goes out as typed.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            const QString text = clipboard->text(QClipboard::Selection);
            if (!text.isEmpty())
                emit pasted(text);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const Position at = positionAt(event->position().toPoint());
    m_dragging = true;
    // With Shift the press extends the selection from its anchor, or from the caret if there is
    // none.
    moveCaret(at, event->modifiers() & Qt::ShiftModifier);
}

void TerminalEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton) || !m_lines)
        return;
    QPoint point = event->position().toPoint();
    // Dragged past the edge, the log scrolls on.
    if (point.y() < 0)
        scrollTo(m_top - 1, m_left);
    else if (point.y() > viewport()->height())
        scrollTo(m_top + 1, m_left);
    // After the one-line scroll the point is brought back to the edge, so the selection grows to
    // the row there. The x is left alone: ensureCaretVisible scrolls sideways as the head moves.
    point.setY(std::clamp(point.y(), 0, viewport()->height() - 1));
    moveCaret(positionAt(point), true);
}

void TerminalEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        // Done when the drag ends, so the primary selection is not replaced at each mouse move.
        publishSelection();
    }
}

void TerminalEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_lines)
        return;
    selectWordAt(positionAt(event->position().toPoint()));
    // Published here because m_dragging is off during a double click: the release that follows
    // does nothing, and moving the held mouse does not change the word.
    publishSelection();
}

// Selects the word at the position or ending there, otherwise the single character after it. In
// "ok rx_1", column 4 selects 3 to 7, and column 2, the blank after "ok", selects 0 to 2. On an
// empty line the selection is empty.
void TerminalEdit::selectWordAt(Position at)
{
    const QString& text = m_lines->line(at.line);
    int from = at.column;
    int to = at.column;
    if (from < text.size() && isWordCharacter(text[from])) {
        while (from > 0 && isWordCharacter(text[from - 1]))
            --from;
        while (to < text.size() && isWordCharacter(text[to]))
            ++to;
    } else if (from > 0 && isWordCharacter(text[from - 1])) {
        while (from > 0 && isWordCharacter(text[from - 1]))
            --from;
    } else if (to < text.size()) {
        ++to;
    }
    m_anchor = {at.line, from};
    m_head = m_caret = {at.line, to};
    viewport()->update();
    restartBlink();
}

// An empty selection leaves the primary selection as it was, so a plain click does not wipe what
// another program or an earlier drag put there.
void TerminalEdit::publishSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TerminalEdit::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

// Puts nothing in the log itself. The text goes out with pasted, and the receiver decides what to
// send and show.
void TerminalEdit::paste()
{
    // An empty clipboard may have no data at all, or data with no formats: nothing to paste.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString text = data->text();
    if (!text.isEmpty())
        emit pasted(text);
}

// A selection made by the program: unlike one made with the mouse, it does not touch the primary
// selection.
void TerminalEdit::select(Position anchor, Position head)
{
    if (!m_lines)
        return;
    m_anchor = m_lines->clamp(anchor);
    m_head = m_caret = m_lines->clamp(head);
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
}

void TerminalEdit::selectAll()
{
    if (!m_lines)
        return;
    // The caret goes to the end of the log without ensureCaretVisible, so the view stays where the
    // user was reading.
    m_anchor = {m_lines->first(), 0};
    m_head = m_caret = m_lines->end();
    viewport()->update();
    publishSelection();
}

QMenu* TerminalEdit::createStandardContextMenu()
{
    // A child of the log, so it lives as long as the log does unless the caller deletes it after
    // use.
    auto* menu = new QMenu(this);
    QAction* copy =
        menu->addAction(withShortcut(QStringLiteral("&Copy"), Qt::Key_C), this, &TerminalEdit::copy);
    copy->setEnabled(hasSelection());
    QAction* paste =
        menu->addAction(withShortcut(QStringLiteral("&Paste"), Qt::Key_V), this, &TerminalEdit::paste);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The same conditions as in paste(), so the entry is not offered when it would do nothing.
    paste->setEnabled(data && data->hasText() && !data->text().isEmpty());
    menu->addSeparator();
    menu->addAction(withShortcut(QStringLiteral("Select All"), Qt::Key_A), this, &TerminalEdit::selectAll);
    return menu;
}

void TerminalEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void TerminalEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    // The caret is drawn only with the focus; this repaint removes it.
    updateCaret();
}

// Shows the caret at once and starts a fresh blink, so it stays visible while it is being moved or
// typed with.
void TerminalEdit::restartBlink()
{
    m_blinkOn = true;
    // The time of a whole on and off cycle, so the timer runs at half of it: 1000 ms gives 500 on
    // and 500 off. At 0 the caret stays lit.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && !m_readOnly && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    updateCaret();
}

void TerminalEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_barTimer.timerId()) {
        // The timer runs on while changes keep coming and stops at the first tick without any; the
        // next change then sets the bars at once.
        if (m_barsStale)
            syncBars();
        else
            m_barTimer.stop();
        return;
    }
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_blinkOn = !m_blinkOn;
    updateCaret();
}

#pragma once
#include "terminal/TerminalLines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRawFont>
#include <QTextLayout>

#include <memory>
#include <unordered_map>

class QMenu;

// The terminal's log control: it draws the lines of a TerminalLines that are on screen and
// nothing else. A line is laid out only while it is on screen; a batch that arrives costs the
// lines it changed, never the log above them. It keeps what a text box gives the user: a caret
// where typed keys appear, selection by mouse and keys, copy, a context menu, and the keys
// that move about the log.
//
// Text pasted into it is not inserted: it is handed to the window, which sends it as typed
// text. Nothing is dropped on it: a selection dragged within the log would otherwise go out
// on the line.
class TerminalEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Position = TerminalLines::Position;
    static constexpr int Margin = 4; // around the text, as a text document's margin

    explicit TerminalEdit(QWidget* parent = nullptr);
    ~TerminalEdit() override;

    // The lines shown; the caret goes to their end. Not owned.
    void setLines(TerminalLines* lines);
    // The lines shown have changed: the scroll range and the picture follow at the next paint.
    void changed();
    // The caret to the end of the text, scrolled into view (what received text does).
    void followEnd();
    // `count` whole lines were put in before the line `before`: the caret and the selection
    // stay on the text they were on.
    void linesInserted(qint64 before, int count);

    Position caret() const { return m_caret; }
    // Moves the caret (clearing the selection) and scrolls it into view.
    void setCaret(Position at);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    // The whole text shown, lines joined by '\n'.
    QString toPlainText() const;
    const TerminalLines* lines() const { return m_lines; }
    bool hasSelection() const { return m_anchor != m_head; }
    Position selectionStart() const { return std::min(m_anchor, m_head); }
    Position selectionEnd() const { return std::max(m_anchor, m_head); }
    // Selects from `anchor` to `head`, where the caret goes.
    void select(Position anchor, Position head);
    QString selectedText() const;
    // Copy, Paste and Select All, as the log's context menu offers them.
    QMenu* createStandardContextMenu();

    // Where a position is drawn, in the viewport's coordinates: the top left of its character
    // cell; and the position under a point of the viewport.
    QPoint pointFor(Position at) const;
    Position positionAt(QPoint point) const;
    int lineHeight() const { return m_lineHeight; }

public slots:
    void copy();
    void paste();
    void selectAll();

signals:
    void pasted(const QString& text); // never empty
    void edited();                    // typing has changed the lines

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A line as it is drawn. In the fixed-pitch face most lines need no shaping: a glyph a
    // character, in cells of one width. The others (a tab, a control character, a character
    // the face lacks) are laid out by Qt.
    struct Row {
        QString text;
        QList<quint32> glyphs;               // a simple line's, one a character
        std::unique_ptr<QTextLayout> layout; // any other line's
        qreal advance = 1;
        qreal x(int column) const;
        int column(qreal x, bool onCharacter) const;
        qreal width() const;
    };
    const Row& rowOf(qint64 line) const;
    bool isSimple(const QString& text, QList<quint32>* glyphs) const;
    void forgetRowsOutside(qint64 from, qint64 to) const;
    void fontChanged();
    int visibleRows() const;
    int leftEdge() const { return Margin - m_left; } // x of a line's start in the viewport
    qint64 lastTop() const;                          // the top line when the end is in view
    int lastLeft() const;
    // Scrolls so that the line `top` is the first on screen and `left` pixels are left of
    // it; what stays on screen is moved, not drawn again.
    void scrollTo(qint64 top, int left);
    void invalidateFrom(qint64 line);
    void scheduleBarSync();
    // Sets the scroll bars to where the view is, those that would look different; `force`
    // sets both, as before the user takes hold of one.
    void syncBars(bool force = false);
    void ensureCaretVisible();
    void restartBlink();
    QRect caretRect() const;
    void updateCaret();

    bool moveKey(QKeyEvent* event);
    bool scrollKey(QKeyEvent* event);
    void moveCaret(Position to, bool select);
    void typeText(const QString& text);
    void eraseBackward();
    void eraseForward();
    void selectWordAt(Position at);
    void publishSelection();

    TerminalLines* m_lines = nullptr;
    // Where the view is scrolled to. The scroll bars follow at most a few times a second
    // while text streams in (each change would repaint them); their value counts from the
    // first line as it was when they were last set.
    qint64 m_top = 0;
    int m_left = 0;
    qint64 m_barFirst = 0;
    bool m_syncingBars = false;
    bool m_barsStale = false;  // the view has moved since the bars were last set
    bool m_barsBehind = false; // a bar left as it was, since it would have looked the same
    QBasicTimer m_barTimer;
    Position m_caret;
    Position m_anchor; // the selection runs from the anchor to the head
    Position m_head;
    bool m_readOnly = false;
    bool m_dragging = false;
    bool m_caretToFollow = false; // across its line, once the control is shown
    bool m_blinkOn = true;
    QBasicTimer m_blink;
    int m_lineHeight = 1;
    qreal m_advance = 1; // of a character of the fixed-pitch face
    QRawFont m_rawFont;  // its glyphs, for the simple lines
    bool m_fixedPitch = false;
    bool m_boxFits = false; // its empty box, for a control character, is a cell wide
    QTextOption m_option;
    mutable std::unordered_map<qint64, std::unique_ptr<Row>> m_rows; // laid out, on screen
};

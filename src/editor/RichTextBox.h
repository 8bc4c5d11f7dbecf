#pragma once
#include "codec/Colours.h"
#include "codec/Compile.h"
#include "codec/TextRun.h"
#include "codec/TokenSink.h"

#include <QTextCharFormat>
#include <QTextEdit>
#include <vector>

// The rich-text control: a QTextEdit whose positions, lengths and text count a line break as
// CR LF (two characters), as the ticket notation and its callers do.
class RichTextBox : public QTextEdit, public TokenSink {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);

    // Line breaks read as CR LF. Setting replaces content and colours (plain), raises one
    // Change, leaves the caret at the start and starts a fresh undo history; a lone CR or LF
    // becomes a line break.
    QString Text() const;
    void SetText(const QString& text);

    // Positions in CR LF units; beyond the end gives the end, between CR and LF the position
    // before the line break.
    int SelStart() const;
    void SetSelStart(int pos);
    int SelLength() const;
    void SetSelLength(int len);
    QString SelText() const;
    void SetSelText(const QString& text);

    // With nothing selected: the typing colour while one is set at the caret, otherwise the
    // colour of the character before the caret (at a line start, the line break's; at the
    // start of the text, plain); with a selection, its first character's. A character without
    // a colour reads black.
    Rgb SelColor() const;
    void SetSelColor(Rgb colour);
    void SetSelBold(bool on);
    void SetSelItalic(bool on);
    void SetSelUnderline(bool on);
    void SetSelStrikethru(bool on);

    // Lines wrap only at that margin; 0 or less wraps at the control's width.
    void SetRightMargin(int twips);

    // The content in one pass. Setting raises one Change, leaves the caret at the end, as
    // inserting the runs one by one would, and starts a fresh undo history.
    RunList Runs() const;
    // The content compiled as a ticket under the number: the same result as compiling Runs(),
    // read straight from the document in one pass.
    CompileResult CompileTicket(int ticketNumber) const;
    void SetRuns(const RunList& runs);

    // Rich Text Format. A failed load leaves the content (and its undo history) as it was; a
    // load starts a fresh undo history. Saving is atomic. A file read with a warning (cut
    // short) is loaded, and the warning (without the file's name) is in *warning when given.
    bool LoadFile(const QString& path, QString* error, QString* warning = nullptr);
    bool SaveFile(const QString& path, QString* error) const;

    // The character at a 0-based CR LF index ('\r', '\n' for a line break), null outside.
    QChar CharAt(int index) const;
    // The colour of the character at a 0-based CR LF index (a line break's for '\r', '\n').
    Rgb ColourAt(int index) const;
    int TextLength() const;

    // TokenSink
    void SetTypingFormat(Rgb colour, const QString& styleLetters) override;
    void InsertText(const QString& text) override;
    void ClearText() override { SetText(QString()); }
    bool TextIsEmpty() const override;
    bool TextEndsWithLineBreak() const override;

    // The MIME type under which the control copies its own runs, colours and all.
    static QString runsMimeType();

signals:
    void Change();
    void Click();
    void DblClick();
    void GotFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

    // Text pasted or dropped from elsewhere arrives here (plain text, or the text of Rich Text
    // Format or HTML), line breaks as CR LF and without formats; by default it takes the
    // typing format.
    virtual void insertForeignText(const QString& text);
    // A paste or drop that brought no text; by default nothing is said.
    virtual void nothingPasted(const QString& reason);

private:
    QTextCharFormat formatOfCharAt(int docPos) const;
    QTextCharFormat typingFormat() const;
    void applyTypingFormat(const QTextCharFormat& change);
    void insertRunsAtCursor(QTextCursor& cursor, const RunList& runs);
    void replaceContent(const RunList& runs, bool caretAtEnd);

    // The colour of each of the document's formats, kept between compiles while the document's
    // list of formats is the very list held here: a list the document changes is a copy of its
    // own by then, so a different list means the colours are read again.
    mutable QList<QTextFormat> m_colouredFormats;
    mutable std::vector<Rgb> m_formatColours;

    bool m_suppressChange = false;
    // The typing format set while nothing was selected holds until the caret moves or the
    // text changes; these say where and when it was set.
    int m_typingPos = -1;
    quint64 m_typingEdit = 0;
    quint64 m_editCount = 0;
};

#include "editor/RichTextBox.h"

#include "editor/CrLfPositions.h"
#include "editor/RunFormat.h"

#include "ui/Fonts.h"
#include "ui/LightPage.h"
#include <QFont>
#include <QKeyEvent>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFont(CourierFont());
    // The page keeps the light background the text colours were chosen for, whatever the
    // desktop theme or style sheet; black text and marks stay readable on it.
    KeepLightPage(this);
    document()->setDefaultFont(CourierFont());
    // Only a real edit is a change: an edit step that changed nothing (a key whose rules only
    // moved the caret or switched the typing colour) must not mark the ticket changed.
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        ++m_editCount;
        if (!m_suppressChange)
            emit Change();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { m_typingPos = -1; });
}

QString RichTextBox::Text() const
{
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return text;
}

void RichTextBox::SetText(const QString& text)
{
    TextRun run;
    run.text = text;
    replaceContent(text.isEmpty() ? RunList{} : RunList{run}, false);
}

int RichTextBox::SelStart() const
{
    return CrLfPositions::fromDocument(*document(), textCursor().selectionStart());
}

void RichTextBox::SetSelStart(int pos)
{
    QTextCursor c = textCursor();
    c.setPosition(CrLfPositions::toDocument(*document(), pos));
    setTextCursor(c);
}

int RichTextBox::SelLength() const
{
    const QTextCursor c = textCursor();
    return CrLfPositions::fromDocument(*document(), c.selectionEnd()) -
           CrLfPositions::fromDocument(*document(), c.selectionStart());
}

void RichTextBox::SetSelLength(int len)
{
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    const int startCrLf = CrLfPositions::fromDocument(*document(), start);
    c.setPosition(start);
    c.setPosition(CrLfPositions::toDocument(*document(), startCrLf + qMax(0, len)), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString RichTextBox::SelText() const
{
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return text;
}

void RichTextBox::SetSelText(const QString& text)
{
    InsertText(text);
}

Rgb RichTextBox::SelColor() const
{
    return RunFormat::colourOf(typingFormat());
}

void RichTextBox::SetSelColor(Rgb colour)
{
    QTextCharFormat change;
    change.setForeground(QColor::fromRgb(QRgb(0xFF000000u | rgbOnly(colour))));
    applyTypingFormat(change);
}

void RichTextBox::SetSelBold(bool on)
{
    QTextCharFormat change;
    change.setFontWeight(on ? QFont::Bold : QFont::Normal);
    applyTypingFormat(change);
}

void RichTextBox::SetSelItalic(bool on)
{
    QTextCharFormat change;
    change.setFontItalic(on);
    applyTypingFormat(change);
}

void RichTextBox::SetSelUnderline(bool on)
{
    QTextCharFormat change;
    change.setFontUnderline(on);
    applyTypingFormat(change);
}

void RichTextBox::SetSelStrikethru(bool on)
{
    QTextCharFormat change;
    change.setFontStrikeOut(on);
    applyTypingFormat(change);
}

void RichTextBox::SetRightMargin(int twips)
{
    // Each change lays the whole text out again, which takes long for one very long line: an
    // unchanged margin changes nothing, and the width is set before the mode, since a fixed
    // width of 0 would break such a line after every character.
    if (twips <= 0) {
        setLineWrapMode(QTextEdit::WidgetWidth);
        return;
    }
    const int width = qMax(1, (twips + 7) / 15);
    if (lineWrapMode() == QTextEdit::FixedPixelWidth && lineWrapColumnOrWidth() == width)
        return;
    setLineWrapColumnOrWidth(width);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
}

QChar RichTextBox::CharAt(int index) const
{
    return CrLfPositions::charAt(*document(), index);
}

Rgb RichTextBox::ColourAt(int index) const
{
    return RunFormat::colourOf(formatOfCharAt(CrLfPositions::toDocument(*document(), index)));
}

int RichTextBox::TextLength() const
{
    return CrLfPositions::length(*document());
}

void RichTextBox::SetTypingFormat(Rgb colour, const QString& styleLetters)
{
    QTextCharFormat change;
    change.setForeground(QColor::fromRgb(QRgb(0xFF000000u | rgbOnly(colour))));
    change.setFontWeight(styleLetters.contains(u'B') ? QFont::Bold : QFont::Normal);
    change.setFontItalic(styleLetters.contains(u'I'));
    change.setFontUnderline(styleLetters.contains(u'U'));
    change.setFontStrikeOut(styleLetters.contains(u'S'));
    applyTypingFormat(change);
}

void RichTextBox::InsertText(const QString& text)
{
    QTextCursor c = textCursor();
    const QTextCharFormat format = typingFormat();
    const bool hadSelection = c.hasSelection();
    c.beginEditBlock();
    c.removeSelectedText();
    TextRun run = RunFormat::fromCharFormat(format);
    run.text = text;
    insertRunsAtCursor(c, RunList{run});
    c.endEditBlock();
    setTextCursor(c);
    if (text.isEmpty() && hadSelection) {
        // Replacing a selection with nothing leaves its format as the typing format.
        setCurrentCharFormat(format);
        m_typingPos = c.position();
        m_typingEdit = m_editCount;
    }
}

bool RichTextBox::TextIsEmpty() const
{
    return document()->isEmpty();
}

bool RichTextBox::TextEndsWithLineBreak() const
{
    return document()->blockCount() > 1 && document()->lastBlock().length() == 1;
}

void RichTextBox::keyPressEvent(QKeyEvent* event)
{
    // Every Enter is a paragraph break, never a Unicode line separator, so that the text
    // always reads back with CR LF.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !isReadOnly()) {
        InsertText(QStringLiteral("\r\n"));
        event->accept();
        return;
    }
    // Ctrl+Space types a blank, as the rich-text controls of the other desktop do.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        InsertText(QStringLiteral(" "));
        event->accept();
        return;
    }
    // Alt with a letter is a command key, as on every desktop: it types nothing.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !event->text().isEmpty() &&
        event->text().at(0).isPrint()) {
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RichTextBox::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Click();
}

void RichTextBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTextEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void RichTextBox::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    emit GotFocus();
}

QTextCharFormat RichTextBox::formatOfCharAt(int docPos) const
{
    const QTextBlock block = document()->findBlock(docPos);
    if (!block.isValid())
        return QTextCharFormat();
    if (docPos >= block.position() + block.length() - 1) {
        // The paragraph separator: its format is the next block's character format.
        const QTextBlock next = block.next();
        return next.isValid() ? next.charFormat() : block.charFormat();
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (docPos < fragment.position() + fragment.length())
            return fragment.charFormat();
    }
    return block.charFormat();
}

QTextCharFormat RichTextBox::typingFormat() const
{
    const QTextCursor c = textCursor();
    if (c.hasSelection())
        return formatOfCharAt(c.selectionStart());
    if (c.position() == m_typingPos && m_typingEdit == m_editCount)
        return c.charFormat();
    // QTextCursor reads the character after the caret at the start of a line; the notation
    // needs the one before it, which there is the line break.
    if (c.position() > 0)
        return formatOfCharAt(c.position() - 1);
    // Nothing stands before the start of the text: there, as at every line start after a
    // plain line break, typing is plain.
    QTextCharFormat plain;
    plain.setForeground(QColor(Qt::black));
    return plain;
}

void RichTextBox::applyTypingFormat(const QTextCharFormat& change)
{
    if (textCursor().hasSelection()) {
        mergeCurrentCharFormat(change);
        return;
    }
    QTextCharFormat format = typingFormat();
    format.merge(change);
    setCurrentCharFormat(format);
    m_typingPos = textCursor().position();
    m_typingEdit = m_editCount;
}

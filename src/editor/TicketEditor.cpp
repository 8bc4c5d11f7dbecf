// The editor's event handlers: they keep typed text in the ticket notation.
#include "editor/TicketEditor.h"

#include "codec/Cp1252.h"
#include "editor/PickerDialog.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTextCursor>

namespace {
constexpr QChar LineBreakMark = u'\u00AC';
constexpr QChar SpaceMark = u'\u00F7';

enum ShiftState { NoShift = 0, ShiftHeld = 1, CtrlHeld = 2, AltHeld = 4, OtherModifier = 8 };

int shiftStateOf(Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= ShiftHeld;
    if (modifiers & Qt::ControlModifier)
        state |= CtrlHeld;
    if (modifiers & Qt::AltModifier)
        state |= AltHeld;
    if (modifiers & Qt::MetaModifier)
        state |= OtherModifier;
    return state;
}

bool isDigitKey(int key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9;
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
        return true;
    default:
        return false;
    }
}

// A key whose press puts a character into the text. Ctrl with a key is a command, whatever text
// the event carries.
bool typesText(const QKeyEvent& event)
{
    const QString text = event.text();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier))
        return false;
    return !text.isEmpty() && text.at(0).isPrint();
}

// Shift, Ctrl, Alt and the like pressed on their own: they only prepare the next key.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool isTokenOrSeparatorColour(Rgb colour)
{
    return colour == SeparatorColour || colour == AsciiTokenColour || colour == PrintTokenColour ||
           colour == ControlTokenColour;
}

enum class History { None, Undo, Redo };

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo, on every desktop.
History historyKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && event.key() == Qt::Key_Z)
        return History::Undo;
    if ((modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && event.key() == Qt::Key_Z) ||
        (modifiers == Qt::ControlModifier && event.key() == Qt::Key_Y))
        return History::Redo;
    return History::None;
}

// Characters that show no glyph of their own, or one that looks like a blank: pasted, they
// become ASCII tokens, as rendering shows their words.
bool showsAsToken(char16_t c)
{
    return c < 32 || c == 127 || (c >= 0x80 && c <= 0x9F) || c == 0xA0 || c == 0xAD;
}

// Keys that change no text: they may act wherever the caret or a selection starts.
bool leavesTextAlone(const QKeyEvent& event)
{
    return isNavigationKey(event.key()) || event.matches(QKeySequence::SelectAll) ||
           event.matches(QKeySequence::Copy);
}

bool isPasteKey(const QKeyEvent& event)
{
    return event.matches(QKeySequence::Paste);
}

// Alt+A, Alt+C and Alt+P belong to the editor while it has the focus.
bool isEditorShortcut(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    return modifiers == Qt::AltModifier && (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_P);
}

// What the key would have done to the text, for saying that it was not done; nothing for a key
// that edits nothing (a window command, say).
QString refusedEdit(const QKeyEvent& event)
{
    if (isEditorShortcut(event))
        return QStringLiteral("inserted");
    if (event.key() == Qt::Key_Delete || event.matches(QKeySequence::Cut))
        return QStringLiteral("deleted");
    if (isEnterKey(event.key()) || event.key() == Qt::Key_Space || typesText(event))
        return QStringLiteral("typed");
    return QString();
}
} // namespace

TicketEditor::TicketEditor(QWidget* parent)
    : RichTextBox(parent), m_codeFiles(CodeDescriptionFiles::standard())
{
    // Tab moves on to the next control, as in a form: a tab typed here would never print.
    setTabChangesFocus(true);
    // Breaking long lines at the margin column keeps laying out a line linear in its length; a
    // ticket's blanks are marks, so word boundaries are rare in it anyway.
    setWordWrapMode(QTextOption::WrapAnywhere);
    connect(this, &RichTextBox::Change, this, &TicketEditor::RichText_Change);
    connect(this, &RichTextBox::GotFocus, this, &TicketEditor::RichText_GotFocus);
    connect(this, &RichTextBox::Click, this, &TicketEditor::RichText_Click);
    connect(this, &RichTextBox::DblClick, this, &TicketEditor::RichText_DblClick);
}

void TicketEditor::RichText_Change()
{
    emit ticketTextChanged(!TextIsEmpty());
}

void TicketEditor::RichText_GotFocus()
{
    emit focusReceived();
}

void TicketEditor::RichText_DblClick()
{
    if (!TextIsEmpty())
        emit putRequested();
}

void TicketEditor::RichText_Click()
{
    if (SelLength() > 0)
        return;
    // The caret never rests between a line-break mark and its line break.
    if (IsLineBreakMarkAt(0))
        SetSelStart(SelStart() - 1);
    const Rgb colour = SelColor();
    SetTypingFormat(isTokenOrSeparatorColour(colour) ? colour : PlainColour, QString());
}

void TicketEditor::RichText_KeyUp()
{
    // A queued Delete or Backspace still to come needs the caret where the first one left it.
    if (m_queuedKeystrokes.isEmpty())
        RichText_Click();
}

bool TicketEditor::IsLineBreakMarkAt(int offset) const
{
    return CharAt(SelStart() + offset - 1) == LineBreakMark;
}

bool TicketEditor::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride &&
        (isEditorShortcut(*static_cast<QKeyEvent*>(event)) ||
         historyKey(*static_cast<QKeyEvent*>(event)) != History::None)) {
        // Taken before the menu bar's mnemonics see it, so the command runs once.
        event->accept();
        return true;
    }
    return RichTextBox::event(event);
}

void TicketEditor::keyPressEvent(QKeyEvent* event)
{
    // The editor keeps no tabs: Tab only ever moves the focus.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->ignore();
        return;
    }
    if (const History history = historyKey(*event); history != History::None) {
        m_queuedKeystrokes.clear();
        DigitKeyRun = 0;
        // With nothing to undo or redo the text must not even seem changed.
        if (history == History::Undo && document()->isUndoAvailable())
            undo();
        else if (history == History::Redo && document()->isRedoAvailable())
            redo();
        event->accept();
        return;
    }
    if (isEditorShortcut(*event)) {
        // The insertion commands make their own undo step once their picker has closed.
        if (RichText_KeyDown(*event))
            event->accept();
        else
            RichTextBox::keyPressEvent(event);
        return;
    }
    // One key is one undo step, however many edits its rules make; a queued keystroke belongs
    // to the key that queued it. The step is opened at the caret: the cursor that opens a step
    // decides where undo and redo leave the caret.
    QTextCursor step = textCursor();
    if (m_queuedKeystrokes.contains(event))
        step.joinPreviousEditBlock();
    else
        step.beginEditBlock();
    bool cancelled = RichText_KeyDown(*event);
    if (!cancelled && isEnterKey(event->key()) && !isReadOnly()) {
        // A line break the rules let through is layout only, and plain like every one.
        InsertPlainText(QStringLiteral("\r\n"));
        cancelled = true;
    }
    if (cancelled && m_heldAtMark && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        event->ignore(); // kept from the text, but a window command of that key still runs
    else if (cancelled)
        event->accept();
    else
        RichTextBox::keyPressEvent(event);
    step.endEditBlock();
}

void TicketEditor::keyReleaseEvent(QKeyEvent* event)
{
    RichTextBox::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        RichText_KeyUp();
}

bool TicketEditor::RichText_KeyDown(const QKeyEvent& event)
{
    // Posted keystrokes are delivered before the next key from the keyboard; a real key finding
    // some still listed means they were dropped, and must not hold the caret fix-up back.
    if (!m_queuedKeystrokes.removeOne(&event) && event.spontaneous())
        m_queuedKeystrokes.clear();
    int key = event.key();
    // A modifier pressed on its own must not switch the typing colour: Shift+1 keeps the colour.
    if (isModifierKey(key))
        return false;
    bool cancel = false;
    m_heldAtMark = false;
    // Nothing may come between a mark and its line break; moving the caret away, selecting
    // and copying are no edit. A paste goes on to be refused where it would insert, whichever
    // way it came.
    if (SelStart() > 0 && IsLineBreakMarkAt(0) && key != Qt::Key_Backspace && !leavesTextAlone(event) &&
        !isPasteKey(event)) {
        cancel = true;
        m_heldAtMark = true;
        if (const QString refused = refusedEdit(event); !refused.isEmpty())
            emit notice(heldAtMarkReason(refused));
        key = 0;
    }
    const int shift = shiftStateOf(event.modifiers());
    if (shift == AltHeld) {
        DigitKeyRun = 0;
        if (key == Qt::Key_A)
            InsertAsciiCode();
        else if (key == Qt::Key_P)
            InsertPrintCode();
        else if (key == Qt::Key_C)
            InsertControlCode();
        else {
            switchTypingToPlain(false);
            return cancel;
        }
        return true;
    }
    if (shift != NoShift && shift != ShiftHeld && shift != CtrlHeld)
        return cancel;
    if (!(isDigitKey(key) && !(shift & ShiftHeld)))
        DigitKeyRun = 0;
    return keyRule(key, shift, !cancel && typesText(event)) || cancel;
}

// The rules by key; true when the key is cancelled.
bool TicketEditor::keyRule(int key, int shift, bool keyTypesText)
{
    if (key == Qt::Key_Delete) {
        // Only when the mark's line break follows it, and never past a wider selection.
        if (IsLineBreakMarkAt(1) && CharAt(SelStart() + 1) == u'\r' && SelLength() <= 1)
            queueKeystroke(Qt::Key_Delete);
        return false;
    }
    if (key == Qt::Key_Backspace) {
        const int caret = SelStart();
        if (SelLength() == 0 && IsLineBreakMarkAt(-2) && CharAt(caret - 2) == u'\r')
            queueKeystroke(Qt::Key_Backspace);
        // A selection that takes a mark's line break takes the mark with it.
        if (SelLength() > 0 && IsLineBreakMarkAt(0) && CharAt(caret) == u'\r') {
            const int end = caret + SelLength();
            SetSelStart(caret - 1);
            SetSelLength(end - (caret - 1));
        }
        return false;
    }
    const Rgb here = colourAtCaret();
    if (key == Qt::Key_Space) {
        removeSelection();
        if (!(shift & CtrlHeld) && here != SeparatorColour) {
            InsertPlainText(QString(SpaceMark));
            return true;
        }
        InsertSeparator(QString());
        return false;
    }
    if (isEnterKey(key)) {
        // Ctrl+Enter: a bare line break, plain, so that the next line starts plain.
        removeSelection();
        InsertPlainText(shift & CtrlHeld ? QStringLiteral("\r\n")
                                         : QString(LineBreakMark) + QStringLiteral("\r\n"));
        return true;
    }
    if (isNavigationKey(key) || (isDigitKey(key) && (shift & ShiftHeld)))
        return false;
    if (isDigitKey(key)) {
        DigitKeyRun = qMin(DigitKeyRun + 1, 4);
        // Digits typed in green stay green however many there are: comment text never prints.
        const bool plain =
            here == PlainColour || (here != SeparatorColour && (DigitKeyRun > 3 || asciiTokenIsFull()));
        removeSelection();
        if (plain)
            InsertPlainText(QString());
        InsertText(QString(QChar(u'0' + (key - Qt::Key_0))));
        return true;
    }
    // A typed character replaces the selection in the colour decided here, never in the colour
    // of the character before it.
    if (keyTypesText)
        removeSelection();
    if (here != SeparatorColour)
        switchTypingToPlain(keyTypesText);
    return false;
}

// The colour the key rules go by: the typing colour, or a selection's first. A selection that
// starts at an ASCII token's separator blank takes the separator, not comment text: what is
// typed over it is plain.
Rgb TicketEditor::colourAtCaret() const
{
    const Rgb colour = SelColor();
    const int start = SelStart();
    if (colour == SeparatorColour && SelLength() > 0 && CharAt(start) == u' ' &&
        ColourAt(start - 1) == AsciiTokenColour)
        return PlainColour;
    return colour;
}

// An insertion that replaces the selection takes it away first, keeping its format. Recolouring
// a selection in the step that removes it would make undo leave the caret at the start of the
// text instead of after the text it brings back.
void TicketEditor::removeSelection()
{
    if (SelLength() > 0)
        InsertText(QString());
}

QString TicketEditor::heldAtMarkReason(const QString& what) const
{
    // Short enough for the window's status line.
    return QStringLiteral("Nothing was %1: the %2 between \u00AC and its line break")
        .arg(what, SelLength() > 0 ? QStringLiteral("selection starts") : QStringLiteral("caret stands"));
}

// A key that types nothing switches only the typing colour; it never recolours or removes a
// selection (Shift, Ctrl+C or a menu key must not cost the user the selected text).
void TicketEditor::switchTypingToPlain(bool keyTypesText)
{
    if (SelLength() == 0 || keyTypesText)
        InsertPlainText(QString());
}

void TicketEditor::queueKeystroke(Qt::Key key)
{
    const QString text = key == Qt::Key_Backspace ? QStringLiteral("\b") : QStringLiteral("\x7f");
    auto* press = new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text);
    m_queuedKeystrokes.append(press); // compared by address only, never dereferenced
    QCoreApplication::postEvent(this, press);
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

// An ASCII token takes three typed digits: a digit typed after three of them, wherever the
// caret came from, is a plain character, so that typing never makes a four-digit token.
bool TicketEditor::asciiTokenIsFull() const
{
    if (SelColor() != AsciiTokenColour)
        return false;
    const int caret = SelStart();
    for (int i = 1; i <= 3; ++i) {
        const QChar c = CharAt(caret - i);
        if (c < u'0' || c > u'9' || ColourAt(caret - i) != AsciiTokenColour)
            return false;
    }
    return CharAt(caret - 4) == u'A' && ColourAt(caret - 4) == AsciiTokenColour;
}

void TicketEditor::insertFromMimeData(const QMimeData* source)
{
    // However it comes (a key, the context menu, a drop), nothing enters between a mark and its
    // line break; the user is told why.
    if (SelStart() > 0 && IsLineBreakMarkAt(0)) {
        emit notice(heldAtMarkReason(QStringLiteral("pasted")));
        return;
    }
    RichTextBox::insertFromMimeData(source);
}

void TicketEditor::dropEvent(QDropEvent* event)
{
    // Refused before a move takes the text away from where it was dragged.
    const int at = cursorForPosition(event->position().toPoint()).position();
    if (at > 0 && document()->characterAt(at - 1) == LineBreakMark) {
        event->ignore();
        emit notice(QStringLiteral("Nothing was dropped: the place is between \u00AC and its line break"));
        return;
    }
    RichTextBox::dropEvent(event);
}

void TicketEditor::insertForeignText(const QString& text)
{
    // Text from another program enters as if it were typed. A character the printer's code
    // page lacks could never be sent: the whole paste is refused, naming it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 32 || Cp1252::fromUnicode(c))
            continue;
        QString shown(c);
        char32_t point = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            shown += text.at(i + 1);
            point = QChar::surrogateToUcs4(c, text.at(i + 1));
        }
        dialogs().ask(
            this, QStringLiteral("Error"),
            QStringLiteral("The character \"%1\" (U+%2) cannot be sent to the printer. Nothing was pasted.")
                .arg(shown, QString::number(point, 16).toUpper().rightJustified(4, u'0')),
            QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    QTextCursor step = textCursor(); // at the caret, where undo leaves it
    step.beginEditBlock();
    const bool inComment = colourAtCaret() == SeparatorColour;
    removeSelection();
    if (inComment) {
        // Inside a comment everything stays comment, line breaks included; a control
        // character shows as the blank it would leave.
        QString comment = text;
        for (QChar& c : comment)
            if (c.unicode() < 32 && c != u'\r' && c != u'\n')
                c = u' ';
        InsertText(comment);
    } else {
        QString plain;
        const auto flush = [&] {
            InsertPlainText(plain);
            plain.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                plain += QString(LineBreakMark) + QStringLiteral("\r\n");
                ++i;
            } else if (c == u' ') {
                plain += SpaceMark;
            } else if (showsAsToken(c)) {
                flush();
                InsertAsciiToken(int(*Cp1252::fromUnicode(QChar(c))));
                InsertSeparator(QStringLiteral(" "));
            } else {
                plain += QChar(c);
            }
        }
        flush();
    }
    step.endEditBlock();
    // After a token's separator typing goes on plain; set once the step is closed, which
    // counts as the text's change.
    if (!inComment)
        InsertPlainText(QString());
}

void TicketEditor::nothingPasted(const QString& reason)
{
    dialogs().ask(this, QStringLiteral("Paste"), reason, QMessageBox::Information, QMessageBox::Ok);
}

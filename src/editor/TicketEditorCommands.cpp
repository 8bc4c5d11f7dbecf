// The code insertion commands and the lifetime of their pickers.
#include "editor/TicketEditor.h"

#include "codec/LeadingNumber.h"
#include "editor/AsciiCodesList.h"
#include "editor/CodesList.h"

#include <QTextCursor>

// The ASCII picker stays, since it is not built from these files.
void TicketEditor::setCodeFiles(const CodeDescriptionFiles& files)
{
    // From here on lookUpCodeFiles() returns at once, so opening a picker cannot replace the
    // chosen files.
    m_lookUpCodeFiles = false;
    m_codeFiles = files;
    for (QPointer<PickerDialog>* slot : {&m_controlCodes, &m_printCodes}) {
        if (*slot)
            (*slot)->deleteLater();
        *slot = nullptr;
    }
}

void TicketEditor::lookUpCodeFiles()
{
    if (!m_lookUpCodeFiles)
        return;
    const CodeDescriptionFiles now = CodeDescriptionFiles::standard();
    // Compares paths only: a picker whose file keeps its path survives with what it has loaded.
    // Must run before m_codeFiles is overwritten, which still holds the old paths.
    const auto retire = [](QPointer<PickerDialog>& slot, const DataFile& was, const DataFile& is) {
        if (slot && was.path != is.path) {
            slot->deleteLater();
            slot = nullptr;
        }
    };
    retire(m_controlCodes, m_codeFiles.controlCodes, now.controlCodes);
    retire(m_printCodes, m_codeFiles.printCodes, now.printCodes);
    m_codeFiles = now;
}

QString TicketEditor::showPicker(QPointer<PickerDialog>& slot, const std::function<PickerDialog*()>& create)
{
    // A picker kept from an earlier call is shown again; create runs only for an empty slot.
    if (!slot)
        slot = create();
    slot->exec();
    // The dialog can be destroyed while exec() runs its own event loop; the QPointer is then null,
    // and the empty result makes the callers insert nothing.
    if (!slot)
        return QString();
    const QString choice = slot->Choice;
    if (slot->isDiscarded()) {
        slot->deleteLater();
        slot = nullptr;
    }
    return choice;
}

void TicketEditor::InsertAsciiCode()
{
    const QString choice = showPicker(m_asciiCodes, [this] { return new AsciiCodesList(this); });
    // Leaving here, before removeSelection(), keeps the selected text when nothing was chosen.
    if (choice.isEmpty())
        return;
    const double value = LeadingNumber(choice);
    QTextCursor step = textCursor(); // one undo step, undone to the caret
    step.beginEditBlock();
    removeSelection();
    // 32 becomes the space mark and 65 a plain "A"; 10 or 200 lies outside 33 to 126 and becomes a
    // token with a separator blank.
    if (value == 32) {
        InsertPlainText(QStringLiteral("\u00F7"));
    } else if (value >= 33 && value <= 126) {
        InsertPlainText(QString(QChar(char16_t(value))));
    } else {
        InsertAsciiToken(choice);
        InsertSeparator(QStringLiteral(" "));
    }
    step.endEditBlock();
    // Typing goes on plain; set once the step is closed, which counts as the text's change.
    InsertPlainText(QString());
}

void TicketEditor::InsertControlCode()
{
    // Comes first, as it may empty the slot, so that showPicker() builds a picker from the new
    // path.
    lookUpCodeFiles();
    const QString choice =
        showPicker(m_controlCodes, [this] { return new ControlCodesList(m_codeFiles.controlCodes, this); });
    insertCodeLine(choice, false);
}

void TicketEditor::InsertPrintCode()
{
    lookUpCodeFiles();
    const QString choice =
        showPicker(m_printCodes, [this] { return new PrintCodesList(m_codeFiles.printCodes, this); });
    insertCodeLine(choice, true);
}

// A control or print code on a line of its own: token, comment, line break.
void TicketEditor::insertCodeLine(const QString& choice, bool print)
{
    if (choice.isEmpty())
        return;
    QTextCursor step = textCursor(); // one undo step, undone to the caret
    step.beginEditBlock();
    removeSelection();
    // Read after the removal, so that the test below sees the text that remains.
    const int caret = SelStart();
    // At the start of the text or right after a CR LF the caret already begins a line; with the
    // caret at 5, characters 3 and 4 are tested.
    if (caret > 0 && !(CharAt(caret - 2) == u'\r' && CharAt(caret - 1) == u'\n'))
        InsertPlainText(QStringLiteral("\r\n"));
    if (print)
        InsertPrintToken(choice.left(3));
    else
        InsertControlToken(choice.left(3));
    // The choice is split after three characters: "abcdef" gives the token "abc" and the comment
    // "def".
    InsertSeparator(choice.mid(3));
    InsertPlainText(QStringLiteral("\r\n"));
    step.endEditBlock();
}

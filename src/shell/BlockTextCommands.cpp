/*
 * Changes several tickets of the block in one step and keeps a single level of undo. A command
 * checks the block with blockReady and opens a dialog on its image; once that is accepted, apply
 * stores the images before and after, hands the new one to the block and enables the undo action.
 * The block's signals run into a handler that drops the undo when the image becomes something
 * else, so m_ownChange has to be set around the class's own changes. An unedited ticket in the
 * editor is matched to the block before a change and loaded again after it.
 */
#include "shell/BlockTextCommands.h"

#include "block/BlockImage.h"
#include "block/TicketBlock.h"
#include "codec/Compile.h"
#include "codec/DescriptionFiles.h"
#include "codec/Render.h"
#include "shell/DialogBlockQuestions.h"
#include "shell/TextChangeDialogs.h"
#include "shell/TicketDocument.h"
#include "ui/Dialogs.h"

#include <QAction>

namespace {
const QString NoUndo = QStringLiteral("&Undo Change to All Tickets");
}

BlockTextCommands::BlockTextCommands(TicketBlock& block, TicketDocument& document, Actions actions,
                                     std::function<QString()> folder, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_block(block), m_document(document), m_actions(actions), m_folder(std::move(folder)),
      m_dialogParent(dialogParent)
{
    m_actions.undo->setText(NoUndo);
    m_actions.undo->setEnabled(false);
    connect(m_actions.replace, &QAction::triggered, this, &BlockTextCommands::ReplaceInAllTickets);
    connect(m_actions.merge, &QAction::triggered, this, &BlockTextCommands::MergeTable);
    connect(m_actions.undo, &QAction::triggered, this, &BlockTextCommands::Undo);
    // Any other change of the block (a Put, another file, an upload) leaves nothing to undo.
    const auto follow = [this] {
        // During Undo the block goes back to m_before, which differs from m_after. Without this
        // test the handler would take that for someone else's change and drop the undo halfway
        // through.
        if (m_ownChange)
            return;
        if (!m_after.isEmpty() && m_block.image() != m_after)
            dropUndo();
        // Saved since: the block the Undo brings back is no longer the one in the file.
        else if (!m_after.isEmpty() && !m_block.changed())
            m_changedBefore = true;
    };
    connect(&m_block, &TicketBlock::rowsChanged, this, follow);
    connect(&m_block, &TicketBlock::changedChanged, this, follow);
}

// An empty block passes only with mayBeEmpty, which the merge sets because it can start from
// nothing. A malformed block is refused, and a damaged one is left to the user's answer.
bool BlockTextCommands::blockReady(bool mayBeEmpty)
{
    const QString& image = m_block.image();
    QString problem;
    if (image.isEmpty() && !mayBeEmpty)
        problem = QStringLiteral("There is no ticket block to change: open one or put a ticket first.");
    else if (!image.isEmpty() && (!IsWellFormedImage(image) || !FindEndMarker(image)))
        problem = QStringLiteral("The ticket block is not well-formed, so its tickets cannot be changed.");
    if (!problem.isEmpty()) {
        dialogs().ask(m_dialogParent, QStringLiteral("Quillet"), problem, QMessageBox::Warning,
                      QMessageBox::Ok);
        return false;
    }
    const QString damage = image.isEmpty() ? QString() : BlockDamage(image);
    DialogBlockQuestions questions(m_dialogParent);
    return damage.isEmpty() || questions.changeDamagedBlock(damage);
}

void BlockTextCommands::ReplaceInAllTickets()
{
    // Both commands share m_dialog, so only one of their dialogs is open at a time. The QPointer
    // turns null by itself once the closed dialog has been deleted.
    if (m_dialog || !blockReady(false))
        return;
    auto* dialog = new ReplaceAllDialog(m_block.image(), m_dialogParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const TextReplaceResult& result = dialog->result();
        if (!result.changed())
            return;
        QList<int> numbers;
        for (const TicketTextChange& change : result.changes)
            numbers << change.number;
        apply(result.image, numbers, QStringLiteral("&Undo Replace in All Tickets"));
    });
    dialog->open();
}

void BlockTextCommands::MergeTable()
{
    if (m_dialog || !blockReady(true))
        return;
    // Only the dialog gets the empty image; m_block itself stays empty until apply. The stored
    // m_before is then empty too, and Undo goes back to having no block.
    const QString image = m_block.image().isEmpty() ? EmptyBlockImage() : m_block.image();
    auto* dialog = new MergeTableDialog(image, m_document.runs(), m_folder(), m_dialogParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const TableMergeResult& result = dialog->result();
        if (!result.ok() || result.tickets.isEmpty())
            return;
        QList<int> numbers;
        for (const TicketTextChange& change : result.tickets)
            numbers << change.number;
        apply(result.image, numbers, QStringLiteral("&Undo Merge Table into Block"));
    });
    dialog->open();
}

int BlockTextCommands::editorTicket(const QString& image, const QList<int>& numbers) const
{
    // A ticket that has a file path, edits or no content is left alone. Otherwise the runs are
    // compiled under each number and match when the hex equals that ticket's words in the image,
    // whatever the letter case; 0 means no match.
    if (!m_document.path().isEmpty() || m_document.changed() || m_document.isEmpty())
        return 0;
    const RunList runs = m_document.runs();
    for (int number : numbers) {
        const QString words = TicketWords(image, number);
        if (!words.isEmpty() && CompileTicket(runs, number).hex.compare(words, Qt::CaseInsensitive) == 0)
            return number;
    }
    return 0;
}

void BlockTextCommands::showTicket(int number)
{
    if (number == 0)
        return;
    m_document.loadRuns(RenderTicketRuns(m_block.image(), number, CodeDescriptionFiles::standard()));
    // The loaded ticket has to count as unedited, or editorTicket would pass it over when the
    // change is undone.
    m_document.setChanged(false);
}

void BlockTextCommands::apply(const QString& image, const QList<int>& numbers, const QString& undoCaption)
{
    // This must come before takeChangedImage, as the editor still shows the old ticket and can be
    // matched only against the old image. showTicket reads the block's new image and so comes
    // after it.
    const int shown = editorTicket(m_block.image(), numbers);
    m_before = m_block.image();
    m_changedBefore = m_block.changed();
    m_numbers = numbers;
    m_after = image;
    m_ownChange = true;
    m_block.takeChangedImage(image, true);
    m_ownChange = false;
    showTicket(shown);
    m_actions.undo->setText(undoCaption);
    m_actions.undo->setEnabled(true);
}

void BlockTextCommands::Undo()
{
    if (m_after.isEmpty() || m_block.image() != m_after) {
        dropUndo();
        return;
    }
    const int shown = editorTicket(m_after, m_numbers);
    const QString before = m_before;
    const bool changedBefore = m_changedBefore;
    m_ownChange = true;
    m_block.takeChangedImage(before, changedBefore);
    m_ownChange = false;
    showTicket(shown);
    dropUndo();
}

void BlockTextCommands::dropUndo()
{
    m_before.clear();
    m_after.clear();
    m_numbers.clear();
    m_actions.undo->setText(NoUndo);
    m_actions.undo->setEnabled(false);
}

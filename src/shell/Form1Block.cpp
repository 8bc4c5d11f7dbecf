// The ticket list and its commands: Put, Edit, Delete, key assignment, selection and enabling.
#include "Compile.h"
#include "Dialogs.h"
#include "Form1.h"
#include "LeadingNumber.h"
#include "Render.h"
#include "TicketEditor.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

// Carries tickets between the editor and the block and keeps the list's controls in step. Put
// compiles the editor's text and stores it, Edit renders a stored ticket back into the editor, and
// Delete and KeyAssignment_Click act on the selected entry, with selectedRow's -1 stopping them
// when there is none. Keys pressed in the list reach the same methods through eventFilter.
// RichText_Change sets m_ticketChanged, askToSaveTicket asks while it is set, and Edit clears it
// after loading.
int Form1::selectedRow() const
{
    const QModelIndex current = m_ticketList->currentIndex();
    // The current index can remain when its selection has been cleared; such a row counts as no
    // selection.
    if (!current.isValid() || !m_ticketList->selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

void Form1::selectRow(int row)
{
    if (row < 0 || row >= m_block.list()->count())
        return;
    const QModelIndex index = m_block.list()->index(row);
    // Sets the current index and the selection together, since selectedRow requires both.
    m_ticketList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void Form1::updateDownloadButton()
{
    m_downloadButton->setEnabled(m_block.list()->count() > 0);
}

void Form1::TicketNumber_Change()
{
    m_putButton->setToolTip(tr("Put ticket ") + m_ticketNumber->text() + tr(" into ticket block."));
    // The button depends on the editor holding text, not on the number, which Put checks when it
    // runs.
    m_putButton->setEnabled(!m_richText->TextIsEmpty());
    updateDownloadButton();
}

void Form1::RichText_Change(bool hasText)
{
    m_ticketChanged = true;
    m_saveTicket->setEnabled(hasText);
    m_saveTicketAs->setEnabled(hasText);
    m_putButton->setEnabled(hasText);
}

void Form1::RichText_GotFocus()
{
    // The list's commands stay off while the user works in the editor; TicketList_Selected turns
    // them on again.
    m_editButton->setEnabled(false);
    m_deleteButton->setEnabled(false);
    for (QCheckBox* box : m_keyAssignment)
        box->setEnabled(false);
}

void Form1::TicketList_Selected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString e = m_block.list()->entry(row);
    // Put is off while a list entry is being handled; a change in the editor or
    // TicketNumber_Change enables it again when there is text.
    m_putButton->setEnabled(false);
    m_editButton->setToolTip(tr("Move ticket ") + e + tr("  to editor."));
    m_editButton->setEnabled(true);
    const int key = TicketListModel::keyOf(e);
    for (int k = 0; k < 4; ++k) {
        QCheckBox* box = m_keyAssignment[k];
        box->setToolTip(tr("Assign ticket ") + e + tr("  to K4750 '") + box->text() + tr("' key."));
        box->setEnabled(true);
        // One box at most ends up checked; a key outside 0 to 3 clears all four.
        box->setChecked(k == key);
    }
    m_deleteButton->setToolTip(tr("Delete ticket ") + e + tr("  from ticket block."));
    m_deleteButton->setEnabled(true);
    m_saveList->setEnabled(true);
    updateDownloadButton();
}

// Checks in order the number, the ticket, the state of the block and an existing ticket of that
// number, and stores last. Each refusal returns before the store.
void Form1::Put()
{
    const int n = RoundHalfEven(LeadingNumber(m_ticketNumber->text()));
    // The limits are inclusive: 200 and 999 pass, 199 and 1000 are refused and the focus goes back
    // to the number box.
    if (n < 200 || n > 999) {
        dialogs().ask(this, tr("Bad Ticket Number"), tr("Enter a valid ticket number (200..999)."),
                      QMessageBox::Warning, QMessageBox::Ok);
        m_ticketNumber->setFocus(Qt::OtherFocusReason);
        updateDownloadButton();
        return;
    }
    // A ticket that cannot be compiled changes nothing, so it is refused before any question.
    const CompileResult compiled = CompileTicket(m_richText->Runs(), n);
    if (!compiled.ok()) {
        dialogs().ask(this, tr("Error"), compiled.error, QMessageBox::Critical, QMessageBox::Ok);
        m_richText->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A block about to be replaced has no ticket to overwrite: its state is settled first.
    switch (m_block.checkBeforeStore()) {
    case TicketBlock::StoreCheck::Ready:
        break;
    case TicketBlock::StoreCheck::NotWellFormed:
        if (dialogs().ask(this, tr("Warning"),
                          tr("The current ticket block is not well-formed and will be replaced by a new, "
                             "empty ticket block."),
                          QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        // This gives up the old block, so it runs only after the number and the ticket have passed
        // and the user has chosen OK.
        m_block.startEmptyBlock();
        break;
    case TicketBlock::StoreCheck::NoEndMarker:
        dialogs().ask(this, tr("Error"),
                      tr("The current ticket block has no end marker, so no ticket can be stored in it."),
                      QMessageBox::Critical, QMessageBox::Ok);
        return;
    }

    const QStringList& entries = m_block.list()->entries();
    for (const QString& entry : entries) {
        // One match is enough for the question; any answer but Yes leaves the stored ticket as it
        // is.
        if (TicketListModel::numberOf(entry) == n) {
            if (dialogs().ask(this, tr("Existing Ticket Number"), tr("Overwrite Ticket #%1?").arg(n),
                              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
                return;
            break;
        }
    }

    // The block receives the text of the number box, not n, so its reading of that text must agree
    // with the n used for compiling and for the search above. When the ticket is too big, the
    // editor's text is left alone.
    if (m_block.StoreTicketInBlock(m_ticketNumber->text(), compiled.hex) == TicketBlock::StoreOutcome::TooBig)
        dialogs().ask(this, QStringLiteral("Quillet"), tr("too big"), QMessageBox::NoIcon, QMessageBox::Ok);
    m_richText->setFocus(Qt::OtherFocusReason);
    updateDownloadButton();
}

// Asks "Save the current ticket?" while the ticket is changed; false when the user cancelled.
bool Form1::askToSaveTicket(bool withCancel)
{
    // An empty editor has nothing to save, even when it counts as changed.
    if (m_richText->TextIsEmpty())
        return true;
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    // Asks again after a Yes that left the ticket changed, for instance because the save was given
    // up. No leaves the loop with the flag still set.
    while (m_ticketChanged) {
        const auto answer = dialogs().ask(this, tr("Ticket changed"), tr("Save the current ticket?"),
                                          QMessageBox::Question, buttons);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer != QMessageBox::Yes)
            break;
        SaveTicket();
    }
    return true;
}

void Form1::Edit()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString e = m_block.list()->entry(row);
    // Cancel returns before the editor, the name or the path is touched.
    if (!askToSaveTicket(true))
        return;
    const int number = TicketListModel::numberOf(e);
    m_ticketNumber->setText(QString::number(number));
    m_richText->SetRuns(RenderTicketRuns(m_block.image(), number, CodeDescriptionFiles::standard()));
    m_ticketName->clear();
    // The ticket now comes from the block, so the path of a file opened earlier must not stay
    // attached to it.
    m_ticketFilePath.clear();
    m_richText->setFocus(Qt::OtherFocusReason);
    // Cleared after SetRuns, so that filling the editor does not count as a change by the user.
    m_ticketChanged = false;
    // The number set above does not stay: the box is empty when Edit ends.
    m_ticketNumber->clear();
}

void Form1::Delete()
{
    if (m_block.list()->count() == 0)
        return;
    const int row = selectedRow();
    if (row < 0)
        return;
    m_block.DeleteEntry(row);
    // The boxes showed the key of the entry just deleted.
    for (QCheckBox* box : m_keyAssignment)
        box->setChecked(false);
    m_richText->setFocus(Qt::OtherFocusReason);
    updateDownloadButton();
}

void Form1::KeyAssignment_Click(int k)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // A ticket has one key at most, so checking one box clears the other three.
    for (int other = 0; other < 4; ++other)
        if (other != k)
            m_keyAssignment[other]->setChecked(false);
    // The box's new state is passed on, so unchecking a box takes the same path as checking it.
    m_block.AssignKey(row, k, m_keyAssignment[k]->isChecked());
    // Selected again in case the assignment disturbed the selection; TicketList_Selected below
    // needs it to show the entry's new text and key.
    selectRow(row);
    m_ticketList->setFocus(Qt::OtherFocusReason);
    TicketList_Selected();
}

void Form1::TicketList_KeyPress(const QString& text)
{
    if (text.size() != 1 || selectedRow() < 0)
        return;
    const QChar c = text.at(0).toUpper();
    if (c == u' ') {
        // The blank removes the key: with all four boxes clear, the call below passes an unchecked
        // state for index 0.
        for (QCheckBox* box : m_keyAssignment)
            box->setChecked(false);
        KeyAssignment_Click(0);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        if (c == QLatin1Char(KeyLetters[k])) {
            m_keyAssignment[k]->setChecked(true);
            KeyAssignment_Click(k);
            return;
        }
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ticketList) {
        if (event->type() == QEvent::FocusIn) {
            TicketList_Selected();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Letters and the blank assign keys; they must not also jump through the list.
            const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
            // Shift and the keypad flag are allowed; combinations with Ctrl or Alt go on to the
            // normal handling.
            if (text.size() == 1 && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
                const QChar c = text.at(0).toUpper();
                // These letters must match KeyLetters, or a key would be swallowed without effect
                // or never reach the assignment. They are also swallowed when no row is selected.
                if (c == u' ' || c == u'P' || c == u'S' || c == u'I' || c == u'O') {
                    TicketList_KeyPress(text);
                    return true;
                }
            }
        } else if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Acts on the release and skips auto-repeat, so holding the key down deletes one
            // ticket, not a series.
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat())
                Delete();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::warnIfCheckWordMismatch()
{
    const CheckWordReport report = CheckBlockImage(m_block.image());
    // A block that is not well-formed gets no warning here; Put deals with that state through
    // checkBeforeStore.
    if (!report.wellFormed || report.matches())
        return;
    dialogs().ask(this, tr("Warning"),
                  tr("The check word of this ticket block does not match its contents (the block says %1, "
                     "its data gives %2). The block may be damaged.")
                      .arg(report.stored, report.computed),
                  QMessageBox::Warning, QMessageBox::Ok);
}

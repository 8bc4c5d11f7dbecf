/*
 * Connects the list, number box, buttons and key boxes to the block commands and the editor. Which
 * controls are enabled follows where the user is working: selecting a ticket enables Edit, Delete
 * and the key boxes and disables Put, while focus in the editor disables the first group and text
 * there enables Put. Edit carries a ticket from the block to the editor, and Put carries it back.
 * The handlers read the selected row afresh from the view instead of storing it.
 */
#include "shell/TicketListPanel.h"

#include "codec/DescriptionFiles.h"
#include "codec/Render.h"
#include "editor/TicketEditor.h"
#include "shell/FileCommands.h"
#include "shell/TicketDocument.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

// m_questions is declared before m_commands in the class and so is built first, as m_commands is
// constructed from it.
TicketListPanel::TicketListPanel(TicketBlock& block, TicketDocument& document, FileCommands& files,
                                 TicketEditor& editor, const TicketListControls& controls,
                                 QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_block(block), m_document(document), m_files(files), m_editor(editor),
      m_controls(controls), m_questions(dialogParent), m_commands(block, m_questions)
{
    const TicketListControls& c = m_controls;
    m_model = new TicketListModel(block, this);
    // Must come before the connection to selectionModel() below, because setModel() gives the view
    // a new selection model.
    c.list->setModel(m_model);
    connect(&editor, &TicketEditor::ticketTextChanged, this, &TicketListPanel::RichText_Change);
    connect(&editor, &TicketEditor::focusReceived, this, &TicketListPanel::RichText_GotFocus);
    connect(&editor, &TicketEditor::putRequested, this, &TicketListPanel::Put);
    connect(c.number, &QLineEdit::textChanged, this, &TicketListPanel::TicketNumber_Change);
    connect(c.put, &QPushButton::clicked, this, &TicketListPanel::Put);
    // Return in the number box is the --> button, while it can be pressed.
    connect(c.number, &QLineEdit::returnPressed, this, [this] {
        if (m_controls.put->isEnabled())
            Put();
    });
    connect(c.edit, &QPushButton::clicked, this, &TicketListPanel::Edit);
    connect(c.remove, &QPushButton::clicked, this, &TicketListPanel::Delete);
    for (int k = 0; k < KeyCount; ++k)
        connect(c.keys[k], &QCheckBox::clicked, this, [this, k] { KeyAssignment_Click(k); });
    connect(c.list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { TicketList_Selected(); });
    // A click on the row that is already current emits no currentChanged, yet the buttons may have
    // been disabled by the editor's focus in the meantime.
    connect(c.list, &QListView::clicked, this, [this] { TicketList_Selected(); });
    connect(c.list, &QListView::doubleClicked, this, &TicketListPanel::Edit);
    c.list->installEventFilter(this);
}

// The current row counts only while it is also selected, since a view can have a current index
// without a selection.
int TicketListPanel::selectedRow() const
{
    const QModelIndex current = m_controls.list->currentIndex();
    if (!current.isValid() || !m_controls.list->selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

void TicketListPanel::selectRow(int row)
{
    if (row < 0 || row >= m_block.list()->count())
        return;
    m_controls.list->selectionModel()->setCurrentIndex(m_model->index(row),
                                                       QItemSelectionModel::ClearAndSelect);
}

// Typing a number makes Put available again after a list selection has disabled it, provided the
// editor has text.
void TicketListPanel::TicketNumber_Change()
{
    m_controls.put->setToolTip(
        QStringLiteral("Put ticket %1 into ticket block.").arg(m_controls.number->text()));
    m_controls.put->setEnabled(!m_editor.TextIsEmpty());
}

void TicketListPanel::RichText_Change(bool hasText)
{
    m_controls.saveTicket->setEnabled(hasText);
    m_controls.saveTicketAs->setEnabled(hasText);
    m_controls.put->setEnabled(hasText);
}

void TicketListPanel::RichText_GotFocus()
{
    m_controls.edit->setEnabled(false);
    m_controls.remove->setEnabled(false);
    for (QCheckBox* box : m_controls.keys)
        box->setEnabled(false);
}

// Brings the buttons, tool tips and key boxes in line with the selected ticket. It may run several
// times for one selection, so it must stay free of side effects on the block.
void TicketListPanel::TicketList_Selected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const TicketListControls& c = m_controls;
    const TicketRow ticket = m_block.list()->row(row);
    const QString e = ticket.entryText();
    c.put->setEnabled(false);
    c.edit->setToolTip(QStringLiteral("Move ticket %1  to editor.").arg(e));
    c.edit->setEnabled(true);
    for (int k = 0; k < KeyCount; ++k) {
        QCheckBox* box = c.keys[k];
        box->setToolTip(QStringLiteral("Assign ticket %1  to K4750 '%2' key.").arg(e, box->text()));
        box->setEnabled(true);
        // setChecked() does not emit clicked, so showing the stored key does not assign it again.
        // At most one box ends up ticked.
        box->setChecked(k == ticket.key);
    }
    c.remove->setToolTip(QStringLiteral("Delete ticket %1  from ticket block.").arg(e));
    c.remove->setEnabled(true);
    c.saveList->setEnabled(true);
}

// Stores the editor's ticket under the typed number; the compiling is passed in as a callback that
// receives the number. The outcome only decides the focus: a bad number returns to the number box,
// a declined or refused put leaves it alone, and the rest go to the editor.
void TicketListPanel::Put()
{
    const BlockCommands::PutResult result = m_commands.Put(
        m_controls.number->text(), [this](int number) { return m_editor.CompileTicket(number); });
    switch (result.outcome) {
    case BlockCommands::PutOutcome::BadNumber:
        m_controls.number->setFocus(Qt::OtherFocusReason);
        return;
    case BlockCommands::PutOutcome::Declined:
    case BlockCommands::PutOutcome::Refused:
        return;
    case BlockCommands::PutOutcome::NotCompiled:
    case BlockCommands::PutOutcome::TooBig:
    case BlockCommands::PutOutcome::Stored:
    case BlockCommands::PutOutcome::Replaced:
        break;
    }
    m_editor.setFocus(Qt::OtherFocusReason);
}

void TicketListPanel::Edit()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // Taken before the save question, so the ticket chosen at the start is the one loaded even if
    // the selection moves while the question is open.
    const int number = m_block.numberAt(row);
    // A false answer ends the command with the editor's content untouched.
    if (!m_files.offerToSaveTicket(true))
        return;
    m_controls.number->setText(QString::number(number));
    m_document.loadRuns(RenderTicketRuns(m_block.image(), number, CodeDescriptionFiles::standard()));
    m_editor.setFocus(Qt::OtherFocusReason);
    m_document.setChanged(false);
    // The number stands in the box only during loading. Clearing it runs TicketNumber_Change()
    // again, which sets Put by the newly loaded text.
    m_controls.number->clear();
}

void TicketListPanel::Delete()
{
    if (m_block.list()->count() == 0)
        return;
    const int row = selectedRow();
    if (row < 0)
        return;
    m_commands.Delete(row);
    // Done whatever became of the deletion, as its result is not looked at here.
    for (QCheckBox* box : m_controls.keys)
        box->setChecked(false);
    m_editor.setFocus(Qt::OtherFocusReason);
}

// Expects box k to hold its new state already, as it does after a real click. The other boxes are
// unticked first, since a ticket shows one key at most.
void TicketListPanel::KeyAssignment_Click(int k)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    for (int other = 0; other < KeyCount; ++other)
        if (other != k)
            m_controls.keys[other]->setChecked(false);
    m_commands.AssignKey(row, k, m_controls.keys[k]->isChecked());
    // The assignment may change the model's rows, so the row is selected again by its position.
    selectRow(row);
    m_controls.list->setFocus(Qt::OtherFocusReason);
    // Called directly because selecting the same row may emit nothing. It reads the ticket back
    // from the block, so the boxes show the key actually stored, even if the assignment did not go
    // through.
    TicketList_Selected();
}

// Imitates a click on a key box: the box is set by hand, then the click handler is called, as
// setChecked() alone would not trigger it. For a clearing character all boxes are unticked first,
// so the handler passes false for key 0.
void TicketListPanel::TicketList_KeyPress(QChar c)
{
    if (selectedRow() < 0)
        return;
    const BlockCommands::TypedCharacter typed = BlockCommands::keyOfTypedCharacter(c);
    if (typed.clearsKeys) {
        for (QCheckBox* box : m_controls.keys)
            box->setChecked(false);
        KeyAssignment_Click(0);
    } else if (typed.key) {
        m_controls.keys[*typed.key]->setChecked(true);
        KeyAssignment_Click(*typed.key);
    }
}

bool TicketListPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_controls.list) {
        if (event->type() == QEvent::FocusIn) {
            TicketList_Selected();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Letters and the blank assign keys; they must not also jump through the list.
            const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
            // Shift and the keypad are allowed, but combinations with Ctrl or Alt go on to the
            // view, as do characters that mean nothing to keyOfTypedCharacter().
            if (text.size() == 1 && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) &&
                BlockCommands::keyOfTypedCharacter(text.at(0)).doesSomething()) {
                TicketList_KeyPress(text.at(0));
                return true;
            }
        } else if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Deletes on release and ignores auto-repeat, so holding the key down removes one
            // ticket, not a series.
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat())
                Delete();
        }
    }
    return QObject::eventFilter(watched, event);
}

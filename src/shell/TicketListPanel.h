#pragma once
#include "block/BlockCommands.h"
#include "shell/DialogBlockQuestions.h"
#include "shell/TicketListModel.h"

#include <QObject>
#include <array>

class FileCommands;
class QAction;
class QCheckBox;
class QLineEdit;
class QListView;
class QPushButton;
class TicketBlock;
class TicketDocument;
class TicketEditor;

// The controls beside the editor: the ticket list, the number box, Put, Edit, Delete and the
// key boxes. It runs the block commands on them and keeps their enabling and tool tips.
struct TicketListControls {
    QListView* list = nullptr;               // TicketList
    QLineEdit* number = nullptr;             // TicketNumber
    QPushButton* put = nullptr;              // PutButton
    QPushButton* edit = nullptr;             // EditButton
    QPushButton* remove = nullptr;           // DeleteButton
    std::array<QCheckBox*, KeyCount> keys{}; // KeyAssignment
    QAction* saveList = nullptr;             // SaveList
    QAction* saveTicket = nullptr;           // SaveTicket
    QAction* saveTicketAs = nullptr;         // SaveTicketAs
};

class TicketListPanel : public QObject {
    Q_OBJECT
public:
    TicketListPanel(TicketBlock& block, TicketDocument& document, FileCommands& files, TicketEditor& editor,
                    const TicketListControls& controls, QWidget* dialogParent, QObject* parent = nullptr);

    void Put();
    void Edit();
    void Delete();
    void KeyAssignment_Click(int k);
    // The selected row, or -1.
    int selectedRow() const;
    // The block's rows as the list shows them.
    TicketListModel* model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TicketList_Selected();
    void TicketList_KeyPress(QChar c);
    void TicketNumber_Change();
    void RichText_Change(bool hasText);
    void RichText_GotFocus();
    void selectRow(int row);

    TicketBlock& m_block;
    TicketDocument& m_document;
    FileCommands& m_files;
    TicketEditor& m_editor;
    TicketListControls m_controls;
    DialogBlockQuestions m_questions;
    BlockCommands m_commands;
    TicketListModel* m_model = nullptr;
};

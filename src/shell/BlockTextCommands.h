#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QDialog;
class QWidget;
class TicketBlock;
class TicketDocument;

// Replace in All Tickets and Merge Table into Block: each opens its dialog, which shows the
// tickets that would change; its button changes the block in memory (unsaved, as after a
// Put), and Undo takes the whole change back. The ticket in the editor, when it is one of the
// block's that changed and has no edits of its own, follows the change and its undoing.
class BlockTextCommands : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction* replace = nullptr;
        QAction* merge = nullptr;
        QAction* undo = nullptr;
    };
    BlockTextCommands(TicketBlock& block, TicketDocument& document, Actions actions,
                      std::function<QString()> folder, QWidget* dialogParent, QObject* parent = nullptr);

    void ReplaceInAllTickets();
    void MergeTable();
    void Undo();
    // The dialog now open, if any.
    QDialog* dialog() const { return m_dialog; }

private:
    // Whether the block may take a change over its tickets; says why not.
    bool blockReady(bool mayBeEmpty);
    void apply(const QString& image, const QList<int>& numbers, const QString& undoCaption);
    // The editor's ticket, when it shows one of the numbers as `image` holds it, unedited.
    int editorTicket(const QString& image, const QList<int>& numbers) const;
    void showTicket(int number);
    void dropUndo();

    TicketBlock& m_block;
    TicketDocument& m_document;
    Actions m_actions;
    std::function<QString()> m_folder;
    QWidget* m_dialogParent;
    QPointer<QDialog> m_dialog;
    // The change Undo takes back: the image before it and after it, and the changed flag before.
    QString m_before;
    QString m_after;
    bool m_changedBefore = false;
    QList<int> m_numbers;
    bool m_ownChange = false; // the block's signals come from our own change
};

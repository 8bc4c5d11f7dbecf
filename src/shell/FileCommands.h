#pragma once
#include <QObject>
#include <QString>
#include <optional>

class QWidget;
class TicketBlock;
class TicketDocument;

// The folders last used by the four file dialogs, each with its trailing separator.
struct FileFolders {
    QString loadTicket, saveTicket, loadList, saveList;
};

// The File menu's commands on ticket files and block files, the questions that offer to save
// first, and the names the window shows for the two files.
class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(TicketDocument& ticket, TicketBlock& block, QWidget* dialogParent,
                 QObject* parent = nullptr);

    FileFolders folders() const { return m_folders; }
    void setFolders(const FileFolders& folders) { m_folders = folders; }
    // TicketName and ListName: the files' names without folder and extension.
    QString ticketName() const;
    QString listName() const { return m_listName; }

    bool OpenTicketFile(const QString& path);
    bool OpenTicketBlockFile(const QString& path);

    // What a path names, by its last three letters in any case (no dot is needed), wherever a
    // path comes from: the command line, the recent files, a drop.
    enum class FileKind { Ticket, Block, Other };
    static FileKind kindOf(const QString& path);
    // Open Ticket and Open Ticket Block for a file chosen elsewhere (the recent files, a drop):
    // the same save-first question, the open, and the open folder.
    bool LoadTicketFrom(const QString& path);
    bool LoadListFrom(const QString& path);
    // One of the two, by the file's kind; false for another kind or when the open failed.
    bool LoadFileFrom(const QString& path);

    void LoadTicket();
    void SaveTicket();
    void SaveTicketAs();
    void LoadList();
    void SaveList();

    // "Save the current ticket?" while the ticket is changed and the editor holds text; false
    // when the user cancelled (offered only withCancel).
    bool offerToSaveTicket(bool withCancel);
    // "Save the current ticket block?" while the block is changed and the list has entries.
    void offerToSaveBlock();
    // Warns when a block's check word does not match its data.
    void warnIfCheckWordMismatch();
    // The list no longer holds the block of a file (an upload has replaced it): ListName is
    // emptied.
    void forgetBlockFile() { setListName(QString()); }

signals:
    void ticketNameChanged(const QString& name);
    void listNameChanged(const QString& name);
    // Open Ticket loaded a file (not start-up).
    void ticketFileChosen();
    // A ticket or block file was opened or saved.
    void fileUsed(const QString& path);

private:
    std::optional<QString> chooseSavePath(const QString& fileName, const QString& folder,
                                          const QString& extension, const QString& filterDescription);
    // The open after the question and the dialog: the file, then its folder.
    bool openChosenTicket(const QString& path);
    bool openChosenBlock(const QString& path);
    void showFileError(const QString& error);
    void setListName(const QString& name);

    TicketDocument& m_ticket;
    TicketBlock& m_block;
    QWidget* m_dialogParent;
    FileFolders m_folders;
    QString m_listName;
};

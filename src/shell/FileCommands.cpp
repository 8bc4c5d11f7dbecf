/*
 * Opens and saves ticket files and block files, with the questions and warnings that go with them.
 * The Load commands offer to save the current content, get a path and pass it to openChosenTicket
 * or openChosenBlock, which do the opening and remember the folder. The saving commands get new
 * paths from chooseSavePath, which settles the overwriting of existing files. A ticket's name is
 * derived from its document's path, whereas the block's name is kept here in m_listName. Each
 * successful opening or saving is announced with fileUsed.
 */
#include "shell/FileCommands.h"

#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "block/TicketBlock.h"
#include "codec/Compile.h"
#include "files/FileNames.h"
#include "shell/TicketDocument.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The extensions have to stay in capitals, since kindOf compares them with a file ending it has
// turned into capitals.
const QString TicketExtension = QStringLiteral("K4T");
const QString BlockExtension = QStringLiteral("K4B");
const QString TicketFilter = QStringLiteral("K4750 Ticket");
const QString BlockFilter = QStringLiteral("K4750 ticket block");
// What a file without a name yet is offered as: Return in the dialog must not save a hidden
// ".K4T".
const QString UntitledName = QStringLiteral("Untitled");

// The folder of a chosen file, with its trailing separator.
QString folderOf(const QString& path)
{
    return FolderOfFileName(path);
}

FileDialogRequest openRequest(const QString& folder, const QString& extension, const QString& description)
{
    return {folder, QStringLiteral("*.") + extension, extension, description,
            QStringLiteral("*.") + extension};
}
} // namespace

FileCommands::FileCommands(TicketDocument& ticket, TicketBlock& block, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_ticket(ticket), m_block(block), m_dialogParent(dialogParent)
{
    // The ticket's name is not stored but worked out from the path, so a new path is all that has
    // to be passed on.
    connect(&m_ticket, &TicketDocument::pathChanged, this, [this] { emit ticketNameChanged(ticketName()); });
}

QString FileCommands::ticketName() const
{
    const QString path = m_ticket.path();
    return path.isEmpty() ? QString() : NameForLabel(BareFileName(path), TicketExtension);
}

void FileCommands::setListName(const QString& name)
{
    m_listName = name;
    emit listNameChanged(name);
}

void FileCommands::showFileError(const QString& error)
{
    dialogs().ask(m_dialogParent, QStringLiteral("Error"), error, QMessageBox::Critical, QMessageBox::Ok);
}

bool FileCommands::OpenTicketFile(const QString& path)
{
    QString error, warning;
    // An error means that nothing was opened and ends here. A warning comes with an opened file,
    // so it is shown further down and the result is still true.
    if (!m_ticket.openFile(path, &error, &warning)) {
        showFileError(error);
        return false;
    }
    emit fileUsed(path);
    // What a cut-short file held is shown; the user decides whether it is the whole ticket.
    if (!warning.isEmpty())
        dialogs().ask(m_dialogParent, QStringLiteral("Warning"),
                      QStringLiteral("%1: %2.").arg(QDir::toNativeSeparators(path), warning),
                      QMessageBox::Warning, QMessageBox::Ok);
    // Colours of another palette never compile; the user is told once, the rule stays.
    if (const ForeignColourReport foreign = FindForeignColours(m_ticket.runs()); foreign.count > 0)
        dialogs().ask(m_dialogParent, QStringLiteral("Warning"), foreign.warning, QMessageBox::Warning,
                      QMessageBox::Ok);
    return true;
}

bool FileCommands::OpenTicketBlockFile(const QString& path)
{
    // The old block stays whole until the new one has been read.
    const BlockFileRead read = ReadBlockFile(path);
    if (!read.ok()) {
        showFileError(read.error);
        return false;
    }
    // The check word test reads the image from m_block, so the block must have been set by then. A
    // mismatch only warns; the file stays open.
    m_block.setImage(read.image);
    warnIfCheckWordMismatch();
    setListName(NameForLabel(BareFileName(path), BlockExtension));
    // The block now equals its file, so offerToSaveBlock has nothing to ask about until it changes
    // again.
    m_block.setChanged(false);
    emit fileUsed(path);
    return true;
}

FileCommands::FileKind FileCommands::kindOf(const QString& path)
{
    // Only the last three characters count, in any letter case: "Morning.k4b" gives "K4B" and so a
    // block.
    const QString ending = path.right(3).toUpper();
    if (ending == TicketExtension)
        return FileKind::Ticket;
    if (ending == BlockExtension)
        return FileKind::Block;
    return FileKind::Other;
}

bool FileCommands::LoadTicketFrom(const QString& path)
{
    offerToSaveTicket(false);
    return openChosenTicket(path);
}

bool FileCommands::LoadListFrom(const QString& path)
{
    offerToSaveBlock();
    return openChosenBlock(path);
}

// The folder is remembered and ticketFileChosen sent only after the file has opened, so a failed
// choice leaves the next dialog's folder as it was. Calling OpenTicketFile directly does neither.
bool FileCommands::openChosenTicket(const QString& path)
{
    if (!OpenTicketFile(path))
        return false;
    m_folders.loadTicket = folderOf(path);
    emit ticketFileChosen();
    return true;
}

bool FileCommands::openChosenBlock(const QString& path)
{
    if (!OpenTicketBlockFile(path))
        return false;
    m_folders.loadList = folderOf(path);
    return true;
}

bool FileCommands::LoadFileFrom(const QString& path)
{
    switch (kindOf(path)) {
    case FileKind::Ticket:
        return LoadTicketFrom(path);
    case FileKind::Block:
        return LoadListFrom(path);
    // A file of another kind is turned down without a message and before any question about
    // saving; the caller learns of it only from the result.
    case FileKind::Other:
        break;
    }
    return false;
}

// The result is false only when the user cancels, which takes withCancel. The callers here that
// pass false can therefore ignore it.
bool FileCommands::offerToSaveTicket(bool withCancel)
{
    if (m_ticket.isEmpty())
        return true;
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    // Yes does not end the loop by itself. If the user answers Yes and then cancels the file
    // dialog, the ticket is still changed and the question comes again, so work is given up only
    // by an explicit No.
    while (m_ticket.changed()) {
        const auto answer =
            dialogs().ask(m_dialogParent, QStringLiteral("Ticket changed"),
                          QStringLiteral("Save the current ticket?"), QMessageBox::Question, buttons);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer != QMessageBox::Yes)
            break;
        SaveTicket();
    }
    return true;
}

void FileCommands::offerToSaveBlock()
{
    // A block without tickets is not worth a question, even when it is marked as changed.
    if (m_block.list()->count() == 0)
        return;
    while (m_block.changed() &&
           dialogs().ask(m_dialogParent, QStringLiteral("Ticket block changed"),
                         QStringLiteral("Save the current ticket block?"), QMessageBox::Question,
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        SaveList();
}

void FileCommands::LoadTicket()
{
    // The offer comes before the file dialog. If that dialog is then cancelled, the current ticket
    // stays in the editor, also after a No.
    offerToSaveTicket(false);
    const auto path =
        dialogs().openFile(m_dialogParent, openRequest(m_folders.loadTicket, TicketExtension, TicketFilter));
    if (path)
        openChosenTicket(*path);
}

void FileCommands::SaveTicket()
{
    // Written back to the file the content came from, never to a file of the same name elsewhere.
    if (m_ticket.path().isEmpty()) {
        SaveTicketAs();
        return;
    }
    QString error;
    // Saving in place leaves m_folders.saveTicket alone; only SaveTicketAs moves it.
    if (!m_ticket.saveFile(m_ticket.path(), &error)) {
        showFileError(error);
        return;
    }
    emit fileUsed(m_ticket.path());
}

// Shows the save dialog until the user picks a new file or agrees to overwrite one.
std::optional<QString> FileCommands::chooseSavePath(const QString& fileName, const QString& folder,
                                                    const QString& extension,
                                                    const QString& filterDescription)
{
    // The extension is always added here, so callers pass the name without it: "Morning" is
    // proposed as "Morning.K4T", and an empty name as "Untitled.K4T".
    const QString proposed = (fileName.isEmpty() ? UntitledName : fileName) + u'.' + extension;
    // Declining to overwrite leads back to the file dialog with the same folder and proposal. Only
    // cancelling that dialog gives up, and the callers then save nothing.
    for (;;) {
        const auto path = dialogs().saveFile(m_dialogParent, {folder, proposed, extension, filterDescription,
                                                              QStringLiteral("*.") + extension});
        if (!path)
            return std::nullopt;
        if (!FileNameExists(*path))
            return path;
        const QString title = QFileInfo(*path).fileName();
        if (dialogs().ask(m_dialogParent, QStringLiteral("Existing File"),
                          u'"' + title + QStringLiteral("\" exists.\r\n\r\nOverwrite?"),
                          QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            return path;
    }
}

void FileCommands::SaveTicketAs()
{
    const auto path = chooseSavePath(ticketName(), m_folders.saveTicket, TicketExtension, TicketFilter);
    if (!path)
        return;
    QString error;
    if (!m_ticket.saveFile(*path, &error)) {
        showFileError(error);
        return;
    }
    m_folders.saveTicket = folderOf(*path);
    emit fileUsed(*path);
}

void FileCommands::LoadList()
{
    offerToSaveBlock();
    const auto path =
        dialogs().openFile(m_dialogParent, openRequest(m_folders.loadList, BlockExtension, BlockFilter));
    if (path)
        openChosenBlock(*path);
}

void FileCommands::SaveList()
{
    // A damaged block (an upload that failed its check, a damaged file) is proposed under a name
    // that says so, and kept under another name only when the user agrees: a sound-looking file
    // of damaged data would be downloaded later as if it were sound.
    const QString damage = BlockDamage(m_block.image());
    // A name of blanks alone counts as none. For a damaged block "Morning" becomes
    // "Morning.damaged", proposed as "Morning.damaged.K4B", and a block without a name becomes
    // "upload.damaged.K4B".
    QString name = m_listName.trimmed();
    if (!damage.isEmpty())
        name = (name.isEmpty() ? QStringLiteral("upload") : name) + QStringLiteral(".damaged");
    const auto path = chooseSavePath(name, m_folders.saveList, BlockExtension, BlockFilter);
    if (!path)
        return;
    // Only the file name is searched, not its folder: a block saved as "Morning.K4B" in a folder
    // called "damaged" still brings the question, while "Morning.DAMAGED.K4B" does not. Any answer
    // but Yes returns before writing, so the block keeps its changed mark and offerToSaveBlock
    // asks again.
    if (!damage.isEmpty() &&
        !QFileInfo(*path).fileName().contains(QLatin1String("damaged"), Qt::CaseInsensitive) &&
        dialogs().ask(
            m_dialogParent, QStringLiteral("Damaged Block"),
            QStringLiteral("The ticket block is damaged: %1.\r\n\r\nSave it as \"%2\" all the same? "
                           "A name that says it is damaged keeps it apart from sound blocks.")
                .arg(damage, QFileInfo(*path).fileName()),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QString error;
    if (!WriteBlockFile(*path, m_block.image(), &error)) {
        showFileError(error);
        return;
    }
    setListName(NameForLabel(QFileInfo(*path).fileName(), BlockExtension));
    m_folders.saveList = folderOf(*path);
    // Cleared only after the file has been written; this is what ends the loop in
    // offerToSaveBlock.
    m_block.setChanged(false);
    emit fileUsed(*path);
}

void FileCommands::warnIfCheckWordMismatch()
{
    const CheckWordReport report = CheckBlockImage(m_block.image());
    // The message is about the check word alone, so a block that is not well-formed gets none from
    // here.
    if (!report.wellFormed || report.matches())
        return;
    dialogs().ask(
        m_dialogParent, QStringLiteral("Warning"),
        QStringLiteral("The check word of this ticket block does not match its contents (the block says "
                       "%1, its data gives %2). The block may be damaged.")
            .arg(report.stored, report.computed),
        QMessageBox::Warning, QMessageBox::Ok);
}

// Ticket files and ticket block files: the File menu commands.
#include "BlockFile.h"
#include "Dialogs.h"
#include "Form1.h"
#include "TicketEditor.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Opens and saves single tickets and whole ticket blocks for the File menu. The open commands take
// a path from a dialog and hand it to OpenTicketFile or OpenTicketBlockFile, which report a
// failure in a box and return false; the save commands get a new path from chooseSavePath.
// Remembered folders, name labels, the ticket's path and the change marks are updated after a read
// or write has succeeded, so a cancelled dialog or a failed file leaves them as they were.
const QString TicketExtension = QStringLiteral("K4T");
const QString BlockExtension = QStringLiteral("K4B");

// The folder of a chosen file, with its trailing separator.
QString folderOf(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    // The root already ends in a separator, other folders do not: "/home/a.K4T" gives "/home/",
    // and "/a.K4T" gives "/" rather than "//".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
} // namespace

void Form1::showFileError(const QString& error)
{
    dialogs().ask(this, tr("Error"), error, QMessageBox::Critical, QMessageBox::Ok);
}

bool Form1::OpenTicketFile(const QString& path)
{
    QString error;
    if (!m_richText->LoadFile(path, &error)) {
        showFileError(error);
        return false;
    }
    m_ticketName->setText(NameForLabel(BareFileName(path), TicketExtension));
    m_ticketFilePath = path;
    // Cleared after the load, so that a mark set while the editor took in the new text does not
    // stay.
    m_ticketChanged = false;
    return true;
}

bool Form1::OpenTicketBlockFile(const QString& path)
{
    // The old block stays whole until the new one has been read.
    const BlockFileRead read = ReadBlockFile(path);
    if (!read.ok()) {
        showFileError(read.error);
        return false;
    }
    m_block.list()->clear();
    m_block.setImage(read.image);
    // Works from the image just set and fills the list just emptied, so these three calls keep
    // their order.
    fillTicketListFromImage();
    m_listName->setText(NameForLabel(BareFileName(path), BlockExtension));
    m_block.setChanged(false);
    return true;
}

bool Form1::writeTicketFile(const QString& path)
{
    QString error;
    if (!m_richText->SaveFile(path, &error)) {
        showFileError(error);
        return false;
    }
    return true;
}

void Form1::LoadTicket()
{
    askToSaveTicket(false);
    const auto path =
        dialogs().openFile(this, {m_loadTicketFolder, QStringLiteral("*.") + TicketExtension, TicketExtension,
                                  tr("K4750 Ticket"), QStringLiteral("*.") + TicketExtension});
    // A cancelled dialog gives no path; the test for it stands first so that an empty optional is
    // not dereferenced.
    if (!path || !OpenTicketFile(*path))
        return;
    m_loadTicketFolder = folderOf(*path);
    m_ticketNumber->clear();
}

void Form1::SaveTicket()
{
    // Written back to the file the content came from, never to a file of the same name elsewhere.
    if (m_ticketFilePath.isEmpty()) {
        SaveTicketAs();
        return;
    }
    if (writeTicketFile(m_ticketFilePath))
        m_ticketChanged = false;
}

// Shows the save dialog until the user picks a new file or agrees to overwrite one.
std::optional<QString> Form1::chooseSavePath(const QString& fileName, const QString& folder,
                                             const QString& extension, const QString& filterDescription)
{
    for (;;) {
        const auto path = dialogs().saveFile(this, {folder, fileName + u'.' + extension, extension,
                                                    filterDescription, QStringLiteral("*.") + extension});
        if (!path)
            return std::nullopt;
        if (!QFileInfo::exists(*path))
            return path;
        const QString title = QFileInfo(*path).fileName();
        // Any answer but Yes goes round the loop again, and the dialog then proposes the original
        // name, not the one just refused.
        if (dialogs().ask(this, tr("Existing File"),
                          u'"' + title + u'"' + tr(" exists.") + QStringLiteral("\r\n\r\n") +
                              tr("Overwrite?"),
                          QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            return path;
    }
}

void Form1::SaveTicketAs()
{
    const auto path =
        chooseSavePath(m_ticketName->text(), m_saveTicketFolder, TicketExtension, tr("K4750 Ticket"));
    if (!path || !writeTicketFile(*path))
        return;
    m_ticketName->setText(NameForLabel(QFileInfo(*path).fileName(), TicketExtension));
    m_saveTicketFolder = folderOf(*path);
    // From now on SaveTicket writes to this file without showing a dialog.
    m_ticketFilePath = *path;
    m_ticketChanged = false;
}

void Form1::LoadList()
{
    if (m_block.list()->count() > 0) {
        // SaveList clears the mark only after a successful write, so a cancelled dialog or a
        // failed write brings this question back. The loop ends once the block is saved or the
        // user declines; after declining, the changes last until another block has been read.
        while (m_block.changed() &&
               dialogs().ask(this, tr("Ticket block changed"), tr("Save the current ticket block?"),
                             QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            SaveList();
    }
    const auto path =
        dialogs().openFile(this, {m_loadListFolder, QStringLiteral("*.") + BlockExtension, BlockExtension,
                                  tr("K4750 ticket block"), QStringLiteral("*.") + BlockExtension});
    if (!path || !OpenTicketBlockFile(*path))
        return;
    m_loadListFolder = folderOf(*path);
    updateDownloadButton();
}

void Form1::SaveList()
{
    // The label is created with a single space as its text; trimming keeps that space out of the
    // proposed file name.
    const auto path = chooseSavePath(m_listName->text().trimmed(), m_saveListFolder, BlockExtension,
                                     tr("K4750 ticket block"));
    if (!path)
        return;
    QString error;
    if (!WriteBlockFile(*path, m_block.image(), &error)) {
        showFileError(error);
        return;
    }
    m_listName->setText(NameForLabel(QFileInfo(*path).fileName(), BlockExtension));
    m_saveListFolder = folderOf(*path);
    m_block.setChanged(false);
}

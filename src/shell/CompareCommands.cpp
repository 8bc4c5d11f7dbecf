/*
 * Opens a window that sets the current block beside a block file, either one the user picks or the
 * one whose block an upload has just replaced. The path of that file is gathered from the fileUsed
 * signal, so opening and saving a block both update it, and an upload clears it. Both ways end in
 * compareWith.
 */
#include "shell/CompareCommands.h"

#include "block/BlockFile.h"
#include "block/TicketBlock.h"
#include "shell/CompareWindow.h"
#include "shell/FileCommands.h"
#include "ui/Dialogs.h"

#include <QFileInfo>
#include <QTimer>

CompareCommands::CompareCommands(TicketBlock& block, FileCommands& files, QWidget* dialogParent,
                                 QObject* parent)
    : QObject(parent), m_block(block), m_files(files), m_dialogParent(dialogParent)
{
    // Ticket files arrive by the same signal; without the test, opening a ticket would take the
    // place of the block's file.
    connect(&m_files, &FileCommands::fileUsed, this, [this](const QString& path) {
        if (FileCommands::kindOf(path) == FileCommands::FileKind::Block)
            m_sourceFile = path;
    });
}

void CompareCommands::CompareWithFile()
{
    const QString extension = QStringLiteral("K4B");
    const auto path =
        dialogs().openFile(m_dialogParent, {m_files.folders().loadList, QStringLiteral("*.K4B"), extension,
                                            QStringLiteral("K4750 ticket block"), QStringLiteral("*.K4B")});
    if (!path)
        return;
    const QString name = m_files.listName().trimmed();
    compareWith(*path, name.isEmpty() ? QStringLiteral("Ticket block") : name);
}

void CompareCommands::uploadCompleted()
{
    // The block now is the printer's, whatever file it came from before.
    const QString replaced = m_sourceFile;
    // Cleared before the offer is made, which is why the offer works on its own copy of the path.
    m_sourceFile.clear();
    if (!replaced.isEmpty())
        QTimer::singleShot(0, this, [this, replaced] { offerAfterUpload(replaced); });
}

void CompareCommands::offerAfterUpload(const QString& file)
{
    const QString title = QFileInfo(file).fileName();
    if (dialogs().ask(
            m_dialogParent, QStringLiteral("Compare Ticket Block"),
            QStringLiteral("The ticket block from the K4750 has replaced the block of \"%1\".\r\n\r\n"
                           "Compare the two?")
                .arg(title),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        compareWith(file, QStringLiteral("K4750"));
}

void CompareCommands::compareWith(const QString& path, const QString& currentLabel)
{
    // A file that cannot be read ends here, before an earlier comparison is closed.
    const BlockFileRead read = ReadBlockFile(path);
    if (!read.ok()) {
        dialogs().ask(m_dialogParent, QStringLiteral("Error"), read.error, QMessageBox::Critical,
                      QMessageBox::Ok);
        return;
    }
    // The window deletes itself on close and the QPointer then turns null, so one the user has
    // already closed is not touched.
    if (m_window)
        m_window->close();
    m_window = new CompareWindow({currentLabel, m_block.image()}, {QFileInfo(path).fileName(), read.image},
                                 CodeDescriptionFiles::standard(), m_dialogParent);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->show();
}

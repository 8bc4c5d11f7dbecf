/*
 * Passes what the link asks of the main window on to the block, the editor's ticket, the file
 * commands and the list view. Listing a received block runs in a fixed order: the list, the
 * check-word warning, then the completion callback if one is set.
 */
#include "shell/MainLinkHost.h"

#include "block/TicketBlock.h"
#include "shell/FileCommands.h"
#include "shell/TicketDocument.h"

#include <QListView>

QString MainLinkHost::blockImage() const
{
    return m_block.image();
}

void MainLinkHost::setBlockImage(const QString& image)
{
    m_block.holdUnlistedImage(image);
}

int MainLinkHost::ticketCount() const
{
    return m_block.list()->count();
}

void MainLinkHost::clearTicketList()
{
    // The block gets its own image back, so the text stays while the listing goes.
    m_block.holdUnlistedImage(m_block.image());
    // The caption says what the list holds: no longer the block of the file it named.
    m_files.forgetBlockFile();
}

void MainLinkHost::fillTicketListFromImage()
{
    m_block.FillTicketList();
    m_files.warnIfCheckWordMismatch();
    if (m_uploadCompleted)
        m_uploadCompleted();
}

void MainLinkHost::clearEditor()
{
    m_document.clear();
}

bool MainLinkHost::offerToSaveChangedTicket()
{
    return m_files.offerToSaveTicket(true);
}

void MainLinkHost::focusTicketList()
{
    m_list.setFocus(Qt::OtherFocusReason);
}

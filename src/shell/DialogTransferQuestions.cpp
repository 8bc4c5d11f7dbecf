/*
 * Asks for the user's consent before a capture or an upload; true lets the transfer go on.
 */
#include "shell/DialogTransferQuestions.h"

#include "shell/LinkHost.h"
#include "ui/Dialogs.h"

bool DialogTransferQuestions::startCapture()
{
    return dialogs().ask(m_host.dialogParent(), QString(),
                         QStringLiteral(
                             "Start TICKET BUFFER CAPTURING in K4750 (parameter 78),\nthen click OK button."),
                         QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// An empty block has nothing to lose and skips the warning. If the warning is refused, the ticket
// is not offered for saving, and otherwise that offer decides the result.
bool DialogTransferQuestions::startUpload()
{
    if (m_host.ticketCount() > 0 &&
        dialogs().ask(m_host.dialogParent(), QStringLiteral("Warning"),
                      QStringLiteral("Items in ticket block will be lost."), QMessageBox::Critical,
                      QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return false;
    // The colon empties the editor, so its ticket is offered for saving first.
    return m_host.offerToSaveChangedTicket();
}

/*
 * Puts the block commands' questions to the user as message boxes over the parent given to the
 * constructor. The methods that return a bool give true only for the button that agrees, OK or
 * Yes, so any other answer counts as a refusal. Nothing is changed here; acting on the answer is
 * left to the caller.
 */
#include "shell/DialogBlockQuestions.h"

#include "ui/Dialogs.h"

// Both limits are shown as valid numbers, so the caller passes the highest one allowed, not the
// one after it.
void DialogBlockQuestions::badTicketNumber(int lowest, int highest)
{
    dialogs().ask(m_parent, QStringLiteral("Bad Ticket Number"),
                  QStringLiteral("Enter a valid ticket number (%1..%2).").arg(lowest).arg(highest),
                  QMessageBox::Warning, QMessageBox::Ok);
}

// The error is the whole text of the box, so it has to be readable on its own.
void DialogBlockQuestions::cannotCompile(const QString& error)
{
    dialogs().ask(m_parent, QStringLiteral("Error"), error, QMessageBox::Critical, QMessageBox::Ok);
}

bool DialogBlockQuestions::replaceMalformedBlock()
{
    return dialogs().ask(
               m_parent, QStringLiteral("Warning"),
               QStringLiteral("The current ticket block is not well-formed and will be replaced by a new, "
                              "empty ticket block."),
               QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void DialogBlockQuestions::noEndMarker()
{
    dialogs().ask(
        m_parent, QStringLiteral("Error"),
        QStringLiteral("The current ticket block has no end marker, so no ticket can be stored in it."),
        QMessageBox::Critical, QMessageBox::Ok);
}

bool DialogBlockQuestions::overwriteTicket(int number)
{
    return dialogs().ask(m_parent, QStringLiteral("Existing Ticket Number"),
                         QStringLiteral("Overwrite Ticket #%1?").arg(number), QMessageBox::Question,
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void DialogBlockQuestions::tooBig(int, int)
{
    dialogs().ask(m_parent, QStringLiteral("Quillet"), QStringLiteral("too big"), QMessageBox::NoIcon,
                  QMessageBox::Ok);
}

// The damage is set into the sentence after a colon and is followed by a full stop, so it should
// be a phrase without one of its own.
bool DialogBlockQuestions::changeDamagedBlock(const QString& damage)
{
    return dialogs().ask(m_parent, QStringLiteral("Warning"),
                         QStringLiteral("The current ticket block is damaged: %1. Changing it gives it a new "
                                        "check word, and nothing will show afterwards that its data was "
                                        "damaged.")
                             .arg(damage),
                         QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// The main window by the desktop's conventions: standard shortcuts, recent files, dropped files,
// and names for screen readers.
#include "block/BlockCommands.h"
#include "editor/TicketEditor.h"
#include "shell/FileCommands.h"
#include "shell/LinkController.h"
#include "shell/MainWindow.h"
#include "shell/RecentFilesMenu.h"
#include "shell/WindowConventions.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

// Needs the menus, the controls and m_files to exist already, since all of them are used here
// without a null check. The spoken names are set apart from the captions because captions such as
// "-->" or "Up load" tell a listener little.
void MainWindow::connectDesktop()
{
    m_loadTicket->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_saveTicket->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveTicketAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Takes the platform's own help key, F1 on Windows, instead of a fixed combination.
    m_tutorial->setShortcut(QKeySequence::HelpContents);
    m_recentMenu = new RecentFilesMenu(*m_fileMenu, m_exit, *m_files, this, this);
    showEditorNotices();
    // The editor's viewport is handed over along with the editor itself, because in a Qt scroll
    // area the viewport is the child widget that receives mouse and drop events.
    new WindowConventions(*this, *m_files, *m_richText, {m_richText->viewport(), m_ticketNumber},
                          {m_loadTicket, m_saveTicket, m_saveTicketAs, m_exit}, this);

    m_putButton->setAccessibleName(QStringLiteral("Put ticket into block"));
    m_putButton->setAccessibleDescription(QStringLiteral(
        "Puts the ticket in the editor into the ticket block under the number in the ticket number box."));
    m_editButton->setAccessibleName(QStringLiteral("Edit ticket"));
    m_editButton->setAccessibleDescription(
        QStringLiteral("Moves the ticket selected in the list into the editor."));
    m_numberLabel->setAccessibleName(QStringLiteral("Ticket number"));
    // The caption "#" has no mnemonic, so the buddy adds no access key; it ties the label to its
    // box for accessibility tools.
    m_numberLabel->setBuddy(m_ticketNumber);
    m_ticketNumber->setAccessibleName(QStringLiteral("Ticket number"));
    m_ticketNumber->setAccessibleDescription(
        QStringLiteral("The number, %1 to %2, under which the ticket is put.")
            .arg(BlockCommands::LowestTicket)
            .arg(BlockCommands::HighestTicket));
    m_richText->setAccessibleName(QStringLiteral("Ticket editor"));
    m_richText->setAccessibleDescription(
        QStringLiteral("The ticket being edited. Codes show as coloured tokens such as A13, C007 and P012; "
                       "\u00F7 marks a blank and \u00AC a line end."));
    m_deleteButton->setAccessibleName(QStringLiteral("Delete ticket"));
    m_deleteButton->setAccessibleDescription(
        QStringLiteral("Deletes the ticket selected in the list from the ticket block."));
    // The texts are built from the captions that createControls() took from KeyNames. They are
    // fixed here, so a caption changed later would leave the old name being spoken.
    for (QCheckBox* box : m_keyAssignment) {
        box->setAccessibleName(box->text() + QStringLiteral(" key"));
        box->setAccessibleDescription(
            QStringLiteral("Puts the ticket selected in the list on the K4750's %1 key.").arg(box->text()));
    }
    // Their captions are split to fit the buttons; a screen reader says the words.
    m_uploadButton->setAccessibleName(QStringLiteral("Upload ticket block"));
    m_uploadButton->setAccessibleDescription(
        QStringLiteral("Receives a ticket block from the K4750 (start ticket buffer transmission, parameter "
                       "77, on the printer)."));
    m_downloadButton->setAccessibleName(QStringLiteral("Download ticket block"));
    m_downloadButton->setAccessibleDescription(QStringLiteral(
        "Sends the ticket block to the K4750 (start ticket buffer capture, parameter 78, on the "
        "printer first)."));
    m_ticketList->setAccessibleName(QStringLiteral("Ticket list"));
    m_ticketList->setAccessibleDescription(QStringLiteral(
        "The tickets of the block by number. A letter after the number names the ticket's key: "
        "P Print, S Start, I In, O Out."));
}

// What the editor refused and why shows in the status line for a while; then the line shows
// the link's own message again, which also takes the line back as soon as it changes.
void MainWindow::showEditorNotices()
{
    // One timer serves every notice, and start() on a running timer begins its interval again. A
    // second notice 4 seconds after the first therefore stays its full 6 seconds, and the line
    // goes back 10 seconds after the first.
    auto* noticeShown = new QTimer(this);
    noticeShown->setSingleShot(true);
    noticeShown->setInterval(6000);
    connect(m_richText, &TicketEditor::notice, this, [this, noticeShown](const QString& text) {
        m_message->setText(text);
        // createControls() leaves the label hidden, so setting the text alone would show nothing.
        m_message->show();
        noticeShown->start();
    });
    // The link is asked when the time is up, not when the notice came, so a message that changed
    // in between is the one shown. m_link must be set by then.
    connect(noticeShown, &QTimer::timeout, this, [this] {
        m_message->setText(m_link->message());
        m_message->setVisible(m_link->messageVisible());
    });
}

// Usable only after connectDesktop(), which creates m_recentMenu; before that the pointer is null.
const RecentFiles& MainWindow::recentFiles() const
{
    return m_recentMenu->recentFiles();
}

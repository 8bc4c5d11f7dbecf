// The main window by the desktop's conventions: standard shortcuts, recent files, dropped files,
// and names for screen readers.
#include "Dialogs.h"
#include "FileCommands.h"
#include "Form1.h"
#include "TicketEditor.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {
// A drag of files from a file manager; links and text from elsewhere stay the editor's.
bool dragsLocalFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return false;
    for (const QUrl& url : data->urls())
        if (!url.isLocalFile())
            return false;
    return true;
}

// Files are only ever copied from where they lie: a drop offered as a move must not let the
// source delete the user's file.
template <typename E> void acceptAsCopy(E* event)
{
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

const QString DroppableFiles = QStringLiteral("a ticket file (.K4T) or a ticket block file (.K4B)");
} // namespace

void Form1::connectDesktop()
{
    m_loadTicket->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_saveTicket->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveTicketAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_richText->installEventFilter(this);

    for (int i = 0; i < RecentFiles::DefaultCapacity; ++i) {
        QAction* action = new QAction(m_fileMenu);
        action->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        m_fileMenu->insertAction(m_exit, action);
        connect(action, &QAction::triggered, this,
                [this, action] { OpenRecentFile(action->data().toString()); });
        m_recentActions.append(action);
    }
    m_recentDivider = m_fileMenu->insertSeparator(m_exit);
    m_recentDivider->setObjectName(QStringLiteral("divider3"));
    m_recent.load();
    // A hand-edited entry that is neither kind could not be opened from the menu.
    for (const QString& path : m_recent.paths())
        if (FileCommands::kindOf(path) == FileCommands::FileKind::Other)
            m_recent.remove(path);
    refreshRecentFiles();
    connect(m_files, &FileCommands::fileUsed, this, [this](const QString& path) {
        if (FileCommands::kindOf(path) == FileCommands::FileKind::Other)
            return;
        m_recent.add(path);
        refreshRecentFiles();
    });

    setAcceptDrops(true);
    // Children that take drops of their own (text into the editor or the number box) hand
    // dropped files on to the window.
    for (QWidget* target :
         {static_cast<QWidget*>(m_richText), m_richText->viewport(), static_cast<QWidget*>(m_ticketNumber)})
        target->installEventFilter(this);

    m_putButton->setAccessibleName(QStringLiteral("Put ticket into block"));
    m_putButton->setAccessibleDescription(QStringLiteral(
        "Puts the ticket in the editor into the ticket block under the number in the ticket number box."));
    m_editButton->setAccessibleName(QStringLiteral("Edit ticket"));
    m_editButton->setAccessibleDescription(
        QStringLiteral("Moves the ticket selected in the list into the editor."));
    m_label1->setAccessibleName(QStringLiteral("Ticket number"));
    m_label1->setBuddy(m_ticketNumber);
    m_ticketNumber->setAccessibleName(QStringLiteral("Ticket number"));
    m_ticketNumber->setAccessibleDescription(
        QStringLiteral("The number, 200 to 999, under which the ticket is put."));
    m_richText->setAccessibleName(QStringLiteral("Ticket editor"));
    m_richText->setAccessibleDescription(
        QStringLiteral("The ticket being edited. Codes show as coloured tokens such as A13, C007 and P012; "
                       "\u00F7 marks a blank and \u00AC a line end."));
    m_ticketList->setAccessibleName(QStringLiteral("Ticket list"));
    m_ticketList->setAccessibleDescription(QStringLiteral(
        "The tickets of the block by number. A letter after the number names the ticket's key: "
        "P Print, S Start, I In, O Out."));
}

void Form1::refreshRecentFiles()
{
    const QStringList paths = m_recent.paths();
    const QStringList captions = m_recent.menuCaptions();
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction* action = m_recentActions[i];
        const bool used = i < paths.size();
        action->setVisible(used);
        action->setText(used ? captions[i] : QString());
        action->setData(used ? paths[i] : QString());
        action->setStatusTip(used ? QDir::toNativeSeparators(paths[i]) : QString());
    }
    m_recentDivider->setVisible(!paths.isEmpty());
}

void Form1::OpenRecentFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        dialogs().ask(this, QStringLiteral("Error"),
                      u'"' + QDir::toNativeSeparators(path) +
                          QStringLiteral("\" no longer exists. It is taken off the recent files."),
                      QMessageBox::Critical, QMessageBox::Ok);
        m_recent.remove(path);
        refreshRecentFiles();
        return;
    }
    // It may also go while the save-first question is open.
    if (!m_files->LoadFileFrom(path) && !QFileInfo(path).isFile()) {
        m_recent.remove(path);
        refreshRecentFiles();
    }
}

// The menu command a key stands for, among the File menu's standard shortcuts.
QAction* Form1::shortcutCommand(const QKeyEvent& event) const
{
    const QKeySequence keys(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
    for (QAction* action : {m_loadTicket, m_saveTicket, m_saveTicketAs, m_exit})
        if (action->shortcut() == keys)
            return action;
    return nullptr;
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_richText && event->type() == QEvent::ShortcutOverride &&
        shortcutCommand(*static_cast<QKeyEvent*>(event))) {
        // The editor sees these keys first and keeps its own rules for them (they type nothing;
        // they end a run of digits). Unless it cancels the key, it comes back to keyPressEvent.
        event->accept();
        return true;
    }
    const QEvent::Type type = event->type();
    if (watched != m_richText &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!dragsLocalFiles(drop->mimeData()))
            return QMainWindow::eventFilter(watched, event);
        if (type == QEvent::Drop)
            dropEvent(drop);
        else
            acceptAsCopy(static_cast<QDragMoveEvent*>(event));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    // A shortcut key that the editor let through.
    if (QAction* command = shortcutCommand(*event)) {
        event->accept();
        command->trigger();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        acceptAsCopy(event);
    else
        event->ignore();
}

void Form1::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        acceptAsCopy(event);
    else
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const QString refusal = refusalOfDrop(*event->mimeData());
    if (refusal.isEmpty())
        acceptAsCopy(event);
    else
        event->ignore();
    const QString path = event->mimeData()->urls().first().toLocalFile();
    // The questions and the open come after the drop has returned, so that the program the
    // file came from is not held while they are shown.
    if (!refusal.isEmpty())
        QTimer::singleShot(0, this, [this, refusal] {
            dialogs().ask(this, QStringLiteral("Error"), refusal, QMessageBox::Warning, QMessageBox::Ok);
        });
    else if (event->isAccepted())
        QTimer::singleShot(0, this, [this, path] { m_files->LoadFileFrom(path); });
}

// Why dropped files cannot be opened; empty when they are one ticket file or block file.
QString Form1::refusalOfDrop(const QMimeData& data) const
{
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1)
        return QStringLiteral("Drop one file at a time: ") + DroppableFiles + u'.';
    const QUrl& url = urls.first();
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile() ||
        FileCommands::kindOf(path) == FileCommands::FileKind::Other)
        return u'"' + url.toDisplayString(QUrl::PreferLocalFile) + QStringLiteral("\" is not ") +
               DroppableFiles + u'.';
    return QString();
}

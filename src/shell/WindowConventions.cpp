#include "shell/WindowConventions.h"

#include "files/FileNames.h"
#include "shell/FileCommands.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMimeData>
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
void acceptAsCopy(QDropEvent* event)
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

WindowConventions::WindowConventions(QMainWindow& window, FileCommands& files, QWidget& editor,
                                     const QList<QWidget*>& dropTargets,
                                     const QList<QAction*>& shortcutCommands, QObject* parent)
    : QObject(parent), m_window(window), m_files(files), m_editor(editor), m_commands(shortcutCommands)
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
    editor.installEventFilter(this);
    for (QWidget* target : dropTargets)
        target->installEventFilter(this);
}

QAction* WindowConventions::shortcutCommand(const QKeyEvent& event) const
{
    const QKeySequence keys(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
    for (QAction* action : m_commands)
        if (action->shortcut() == keys)
            return action;
    return nullptr;
}

bool WindowConventions::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == &m_editor && type == QEvent::ShortcutOverride &&
        shortcutCommand(*static_cast<QKeyEvent*>(event))) {
        // The editor sees these keys first and keeps its own rules for them (they type nothing;
        // they end a run of digits). Unless it cancels the key, it comes back to the window.
        event->accept();
        return true;
    }
    if (watched == &m_window && type == QEvent::KeyPress) {
        // A shortcut key that the editor let through.
        if (QAction* command = shortcutCommand(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            command->trigger();
            return true;
        }
        return false;
    }
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drag = static_cast<QDropEvent*>(event);
        // On the window, any drag of links is answered; on a child, only files are taken
        // from it, so that text still drops into the editor.
        const bool forWindow =
            watched == &m_window ? drag->mimeData()->hasUrls() : dragsLocalFiles(drag->mimeData());
        if (watched == &m_editor || !forWindow)
            return watched == &m_window ? (event->ignore(), true) : false;
        return handleDrag(event);
    }
    return false;
}

bool WindowConventions::handleDrag(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const QString refusal = refusalOfDrop(*drop->mimeData());
    if (event->type() != QEvent::Drop) {
        // What cannot be opened is refused while it is over the window: the cursor says so.
        if (refusal.isEmpty())
            acceptAsCopy(drop);
        else
            drop->ignore();
        return true;
    }
    if (refusal.isEmpty())
        acceptAsCopy(drop);
    else
        drop->ignore();
    const QString path = LocalFileOfUrl(drop->mimeData()->urls().first());
    // The questions and the open come after the drop has returned, so that the program the
    // file came from is not held while they are shown.
    QWidget* parent = &m_window;
    if (!refusal.isEmpty())
        QTimer::singleShot(0, this, [parent, refusal] {
            dialogs().ask(parent, QStringLiteral("Error"), refusal, QMessageBox::Warning, QMessageBox::Ok);
        });
    else if (drop->isAccepted())
        QTimer::singleShot(0, this, [this, path] { m_files.LoadFileFrom(path); });
    return true;
}

QString WindowConventions::refusalOfDrop(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1)
        return QStringLiteral("Drop one file at a time: ") + DroppableFiles + u'.';
    const QUrl& url = urls.first();
    const QString path = LocalFileOfUrl(url);
    if (path.isEmpty() || !IsRegularFileName(path) ||
        FileCommands::kindOf(path) == FileCommands::FileKind::Other)
        return u'"' + url.toDisplayString(QUrl::PreferLocalFile) + QStringLiteral("\" is not ") +
               DroppableFiles + u'.';
    return QString();
}

/*
 * Shows the stored recent files as a fixed row of menu actions. The constructor creates the
 * actions once; afterwards refresh() only rewrites their text, path and visibility from m_recent,
 * so a change to the list needs a refresh() after it. Files reported by fileUsed come in at the
 * top, and open() takes out those that are gone.
 */
#include "shell/RecentFilesMenu.h"

#include "files/FileNames.h"
#include "shell/FileCommands.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QMenu>

RecentFilesMenu::RecentFilesMenu(QMenu& menu, QAction* before, FileCommands& files, QWidget* dialogParent,
                                 QObject* parent)
    : QObject(parent), m_files(files), m_dialogParent(dialogParent)
{
    // The path is read from the action's data when it is triggered, not when it is connected, so
    // refresh() can give the same action another file.
    for (int i = 0; i < RecentFiles::DefaultCapacity; ++i) {
        QAction* action = new QAction(&menu);
        action->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        menu.insertAction(before, action);
        connect(action, &QAction::triggered, this, [this, action] { open(action->data().toString()); });
        m_actions.append(action);
    }
    m_divider = menu.insertSeparator(before);
    m_divider->setObjectName(QStringLiteral("divider3"));
    // paths() returns its list by value, so the loop below walks a copy while remove() changes the
    // member.
    m_recent.load();
    // A hand-edited entry that is neither kind could not be opened from the menu.
    for (const QString& path : m_recent.paths())
        if (FileCommands::kindOf(path) == FileCommands::FileKind::Other)
            m_recent.remove(path);
    refresh();
    connect(&m_files, &FileCommands::fileUsed, this, [this](const QString& path) {
        if (FileCommands::kindOf(path) == FileCommands::FileKind::Other)
            return;
        m_recent.add(path);
        refresh();
    });
}

void RecentFilesMenu::refresh()
{
    const QStringList paths = m_recent.paths();
    const QStringList captions = m_recent.menuCaptions();
    // Slots past the end of the list are hidden and emptied: with 2 files, actions 0 and 1 show
    // and the other 4 vanish.
    for (int i = 0; i < m_actions.size(); ++i) {
        QAction* action = m_actions[i];
        const bool used = i < paths.size();
        action->setVisible(used);
        action->setText(used ? captions[i] : QString());
        action->setData(used ? paths[i] : QString());
        action->setStatusTip(used ? QDir::toNativeSeparators(paths[i]) : QString());
    }
    m_divider->setVisible(!paths.isEmpty());
}

void RecentFilesMenu::open(const QString& path)
{
    if (!IsRegularFileName(path)) {
        dialogs().ask(m_dialogParent, QStringLiteral("Error"),
                      u'"' + QDir::toNativeSeparators(path) +
                          QStringLiteral("\" no longer exists. It is taken off the recent files."),
                      QMessageBox::Critical, QMessageBox::Ok);
        m_recent.remove(path);
        refresh();
        return;
    }
    // It may also go while the save-first question is open.
    if (!m_files.LoadFileFrom(path) && !IsRegularFileName(path)) {
        m_recent.remove(path);
        refresh();
    }
}

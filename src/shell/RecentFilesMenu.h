#pragma once
#include "shell/RecentFiles.h"

#include <QList>
#include <QObject>

class FileCommands;
class QAction;
class QMenu;
class QWidget;

// The File menu's recent files: an entry for each of the last files opened or saved, each
// opening through the file commands and their questions. A file that is gone is reported and
// dropped.
class RecentFilesMenu : public QObject {
    Q_OBJECT
public:
    // The entries go into the menu before `before`, with a divider of their own.
    RecentFilesMenu(QMenu& menu, QAction* before, FileCommands& files, QWidget* dialogParent,
                    QObject* parent = nullptr);

    const RecentFiles& recentFiles() const { return m_recent; }
    void open(const QString& path);

private:
    void refresh();

    FileCommands& m_files;
    QWidget* m_dialogParent;
    RecentFiles m_recent;
    QList<QAction*> m_actions;
    QAction* m_divider = nullptr;
};

#pragma once
#include <QList>
#include <QObject>

class FileCommands;
class QAction;
class QKeyEvent;
class QMainWindow;
class QMimeData;
class QWidget;

// The desktop's conventions for the main window: the File menu's standard shortcuts, which the
// editor sees first and keeps its own rules for, and ticket or block files dropped anywhere on
// the window, which open as from the File menu.
class WindowConventions : public QObject {
    Q_OBJECT
public:
    // editor: the ticket editor; dropTargets: children that take drops of their own (text into
    // the editor or the number box) and must hand dropped files on to the window.
    WindowConventions(QMainWindow& window, FileCommands& files, QWidget& editor,
                      const QList<QWidget*>& dropTargets, const QList<QAction*>& shortcutCommands,
                      QObject* parent = nullptr);

    // Why dropped files cannot be opened; empty when they are one ticket file or block file.
    static QString refusalOfDrop(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* shortcutCommand(const QKeyEvent& event) const;
    bool handleDrag(QEvent* event);

    QMainWindow& m_window;
    FileCommands& m_files;
    QWidget& m_editor;
    QList<QAction*> m_commands;
};

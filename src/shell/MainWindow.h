#pragma once

#include "block/TicketBlock.h"

#include <QMainWindow>
#include <array>
#include <memory>

class BlockTextCommands;
class CompareCommands;
class FileCommands;
class LinkBinding;
class LinkController;
class MainLinkHost;
class PrintCommands;
class RecentFiles;
class RecentFilesMenu;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMimeData;
class QPushButton;
class TicketDocument;
class TicketEditor;
class TicketListPanel;

// The main window: the ticket editor on the left, the ticket list with its buttons and key
// boxes on the right, the status strip at the top. It builds the controls and connects them to
// the logic objects: the block, the ticket document, the file and list commands, the link.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: settings, caption, the file named on the command line (all arguments as one
    // text). Runs once, before the window is first shown.
    void Form_Load(const QString& commandLine);
    // Shows the window in the state the settings asked for.
    void showAsStored();

    // The commands, as the menus and buttons run them (for tests).
    void Put();
    void Edit();
    void Delete();
    void KeyAssignment_Click(int k);
    void LoadTicket();
    void SaveTicket();
    void SaveTicketAs();
    void LoadList();
    void SaveList();
    void FileMenu_Click();
    const RecentFiles& recentFiles() const;

    bool ticketChanged() const;
    bool ticketBlockChanged() const { return m_block.changed(); }
    TicketBlock& block() { return m_block; }
    QString blockImage() const { return m_block.image(); }
    int ticketCount() const { return m_block.list()->count(); }
    TicketEditor* editor() const { return m_richText; }
    TicketDocument* document() const { return m_document; }
    FileCommands* files() const { return m_files; }
    CompareCommands* comparing() const { return m_compare; }
    PrintCommands* printing() const { return m_print; }
    BlockTextCommands* blockText() const { return m_blockText; }
    LinkController* link() const { return m_link; }
    QString loadTicketFolder() const;
    QString saveTicketFolder() const;
    QString loadListFolder() const;
    QString saveListFolder() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Building the window (MainWindowLayout.cpp).
    void createMenus();
    void createControls();
    void applyLayout();
    void connectLogic();
    void connectDesktop();
    void showEditorNotices();
    // Compare and print, below the recent files (MainWindowLayout.cpp).
    void createReportMenuItems();
    void connectReports();

    void Form_Unload();
    void keepSettings();
    void applyStoredPlacement();

    TicketBlock m_block;
    TicketDocument* m_document = nullptr;
    FileCommands* m_files = nullptr;
    CompareCommands* m_compare = nullptr;
    PrintCommands* m_print = nullptr;
    BlockTextCommands* m_blockText = nullptr;
    TicketListPanel* m_panel = nullptr;
    std::unique_ptr<MainLinkHost> m_linkHost;
    LinkController* m_link = nullptr;
    LinkBinding* m_linkBinding = nullptr;
    Qt::WindowStates m_storedState = Qt::WindowNoState;
    bool m_unloaded = false;
    bool m_settingsBegun = false;
    RecentFilesMenu* m_recentMenu = nullptr;

    // Controls.
    QWidget* m_central = nullptr;
    QWidget* m_messageStrip = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_ticketName = nullptr;
    QLabel* m_listName = nullptr;
    TicketEditor* m_richText = nullptr;
    QFrame* m_putFrame = nullptr;
    QFrame* m_entryFrame = nullptr;
    QLabel* m_numberLabel = nullptr;
    QLineEdit* m_ticketNumber = nullptr;
    QPushButton* m_putButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    std::array<QCheckBox*, KeyCount> m_keyAssignment{};
    QListView* m_ticketList = nullptr;
    QPushButton* m_uploadButton = nullptr;
    QPushButton* m_downloadButton = nullptr;

    // Menus.
    QMenu* m_fileMenu = nullptr;
    QAction* m_loadTicket = nullptr;
    QAction* m_saveTicket = nullptr;
    QAction* m_saveTicketAs = nullptr;
    QAction* m_loadList = nullptr;
    QAction* m_saveList = nullptr;
    QAction* m_compareWithFile = nullptr;
    QAction* m_printTicket = nullptr;
    QAction* m_printTicketBlock = nullptr;
    QAction* m_replaceInAllTickets = nullptr;
    QAction* m_mergeTable = nullptr;
    QAction* m_undoBlockText = nullptr;
    QAction* m_exit = nullptr;
    QMenu* m_k4750 = nullptr;
    QAction* m_abort = nullptr;
    QAction* m_retrieve = nullptr;
    QAction* m_transmit = nullptr;
    QAction* m_serial = nullptr;
    QAction* m_controlCodes = nullptr;
    QAction* m_printCodes = nullptr;
    QAction* m_ascii = nullptr;
    QAction* m_openTerminalWindow = nullptr;
    QAction* m_tutorial = nullptr;
    QAction* m_about = nullptr;
};

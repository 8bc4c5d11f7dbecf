#pragma once
#include "LinkHost.h"
#include "TicketBlock.h"

#include <QMainWindow>
#include <array>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class LinkController;
class TicketEditor;

// The main window: the ticket editor on the left, the ticket list with its buttons and key
// boxes on the right, the status strip at the top. It owns the block, the change flags, the
// folders and the link.
class Form1 : public QMainWindow, public LinkHost {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: settings, caption, the file named on the command line (all arguments as one
    // text). Runs once, before the window is first shown.
    void Form_Load(const QString& commandLine);
    // Shows the window in the state the settings asked for.
    void showAsStored();

    // The commands, public so that tests can run them as the menus do.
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

    bool ticketChanged() const { return m_ticketChanged; }
    bool ticketBlockChanged() const { return m_block.changed(); }
    TicketBlock& block() { return m_block; }
    TicketEditor* editor() const { return m_richText; }
    LinkController* link() const { return m_link; }
    QString loadTicketFolder() const { return m_loadTicketFolder; }
    QString saveTicketFolder() const { return m_saveTicketFolder; }
    QString loadListFolder() const { return m_loadListFolder; }
    QString saveListFolder() const { return m_saveListFolder; }

    // LinkHost
    QWidget* window() override { return this; }
    QString blockImage() const override { return m_block.image(); }
    void setBlockImage(const QString& image) override { m_block.setImage(image); }
    int ticketCount() const override { return m_block.list()->count(); }
    void clearTicketList() override;
    void fillTicketListFromImage() override;
    void clearEditor() override;
    bool offerToSaveChangedTicket() override;
    void focusTicketList() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window (Form1Layout.cpp).
    void createMenus();
    void createControls();
    void applyLayout();

    // Start-up and shutdown (Form1.cpp).
    void Form_Unload();
    void readSettings();
    void writeSettings();

    // The ticket list (Form1Block.cpp).
    void TicketList_Selected();
    void TicketList_KeyPress(const QString& text);
    void TicketNumber_Change();
    void RichText_Change(bool hasText);
    void RichText_GotFocus();
    int selectedRow() const;
    void selectRow(int row);
    void updateDownloadButton();
    bool askToSaveTicket(bool withCancel);
    void warnIfCheckWordMismatch();

    // Files (Form1Files.cpp).
    bool OpenTicketFile(const QString& path);
    bool OpenTicketBlockFile(const QString& path);
    bool writeTicketFile(const QString& path);
    std::optional<QString> chooseSavePath(const QString& fileName, const QString& folder,
                                          const QString& extension, const QString& filterDescription);
    void showFileError(const QString& error);

    // State.
    TicketBlock m_block;
    bool m_ticketChanged = false;
    QString m_ticketFilePath; // the file the editor content came from, if any
    QString m_loadTicketFolder, m_saveTicketFolder, m_loadListFolder, m_saveListFolder;
    Qt::WindowStates m_storedState = Qt::WindowNoState;
    bool m_unloaded = false;

    // Controls.
    QWidget* m_central = nullptr;
    QWidget* m_picture1 = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_ticketName = nullptr;
    QLabel* m_listName = nullptr;
    TicketEditor* m_richText = nullptr;
    QFrame* m_frame1 = nullptr;
    QFrame* m_frame2 = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_ticketNumber = nullptr;
    QPushButton* m_putButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    std::array<QCheckBox*, 4> m_keyAssignment{};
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

    LinkController* m_link = nullptr;
};

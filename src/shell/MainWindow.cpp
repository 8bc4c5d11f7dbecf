// The main window's life: construction and wiring, start-up and shutdown.
#include "shell/MainWindow.h"
#include "editor/TicketEditor.h"
#include "files/SettingsFile.h"
#include "shell/AboutBox.h"
#include "shell/BlockTextCommands.h"
#include "shell/CompareCommands.h"
#include "shell/FileCommands.h"
#include "shell/LinkBinding.h"
#include "shell/LinkController.h"
#include "shell/MainLinkHost.h"
#include "shell/MainSettings.h"
#include "shell/PrintCommands.h"
#include "shell/TicketDocument.h"
#include "shell/TicketListPanel.h"
#include "shell/TutorialWindow.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    // The order matters: connectLogic hands the actions and widgets made by the first two calls to
    // the objects it builds, and connectReports needs the m_files, m_document and m_linkHost that
    // connectLogic creates.
    setObjectName(QStringLiteral("MainWindow"));
    createMenus();
    createControls();
    connectLogic();
    connectDesktop();
    createReportMenuItems();
    connectReports();
}

// Compare and print: their commands and their place in the File menu.
void MainWindow::connectReports()
{
    m_compare = new CompareCommands(m_block, *m_files, this, this);
    m_print = new PrintCommands(m_block, *m_files, *m_richText, *m_ticketNumber, this, this);
    // The link host exists before m_compare, so the callback is set here and not in the host's
    // constructor. It reads m_compare through this each time it runs.
    m_linkHost->setUploadCompleted([this] { m_compare->uploadCompleted(); });
    connect(m_compareWithFile, &QAction::triggered, m_compare, &CompareCommands::CompareWithFile);
    connect(m_printTicket, &QAction::triggered, m_print, &PrintCommands::PrintTicket);
    connect(m_printTicketBlock, &QAction::triggered, m_print, &PrintCommands::PrintTicketBlock);
    // The folder is passed as a function because Form_Load sets the folders only after
    // construction; a string taken here would miss the stored folder and later changes.
    m_blockText = new BlockTextCommands(
        m_block, *m_document, {m_replaceInAllTickets, m_mergeTable, m_undoBlockText},
        [this] { return loadListFolder(); }, this, this);
}

MainWindow::~MainWindow()
{
    // A window that goes without closing still keeps what its run changed.
    keepSettings();
    // The link goes first: it must not reach the block or the editor while they go.
    delete m_linkBinding;
    // Deleted by hand because the controller refers to *m_linkHost, a member that is destroyed
    // before QObject deletes the window's children. Deleting a child also takes it off its
    // parent's list, so it is not deleted twice. The binding holds a reference to the controller
    // and therefore goes before it.
    delete m_link;
}

void MainWindow::connectLogic()
{
    // Each object takes references to those built before it: the document, then the file commands,
    // the panel, the link host, the controller and the binding. Keep this order when adding one.
    m_document = new TicketDocument(*m_richText, this);
    m_files = new FileCommands(*m_document, m_block, this, this);
    TicketListControls list;
    list.list = m_ticketList;
    list.number = m_ticketNumber;
    list.put = m_putButton;
    list.edit = m_editButton;
    list.remove = m_deleteButton;
    list.keys = m_keyAssignment;
    list.saveList = m_saveList;
    list.saveTicket = m_saveTicket;
    list.saveTicketAs = m_saveTicketAs;
    m_panel = new TicketListPanel(m_block, *m_document, *m_files, *m_richText, list, this, this);

    // The host is no QObject and has no parent to delete it, so the window owns it through
    // m_linkHost. It must outlive the controller and the binding.
    m_linkHost = std::make_unique<MainLinkHost>(m_block, *m_document, *m_files, *m_ticketList, *this);
    m_link = new LinkController(*m_linkHost, this);
    LinkControls controls;
    // The fields default to null and the binding requires every one, so a control added to
    // LinkControls must be assigned here too. The edit button is shared with the ticket list
    // panel.
    controls.message = m_message;
    controls.abort = m_abort;
    controls.retrieve = m_retrieve;
    controls.transmit = m_transmit;
    controls.serial = m_serial;
    controls.uploadButton = m_uploadButton;
    controls.downloadButton = m_downloadButton;
    controls.editButton = m_editButton;
    controls.k4750Menu = m_k4750;
    controls.openTerminal = m_openTerminalWindow;
    m_linkBinding = new LinkBinding(*m_link, *m_linkHost, controls, this);
    // What can be downloaded follows the list.
    TicketListModel* model = m_panel->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, m_linkBinding, &LinkBinding::refresh);
    // modelReset carries no row arguments, so its type differs from the two signals above and it
    // cannot join their loop.
    connect(model, &QAbstractItemModel::modelReset, m_linkBinding, &LinkBinding::refresh);

    connect(m_fileMenu, &QMenu::aboutToShow, this, &MainWindow::FileMenu_Click);
    connect(m_loadTicket, &QAction::triggered, m_files, &FileCommands::LoadTicket);
    connect(m_saveTicket, &QAction::triggered, m_files, &FileCommands::SaveTicket);
    connect(m_saveTicketAs, &QAction::triggered, m_files, &FileCommands::SaveTicketAs);
    connect(m_loadList, &QAction::triggered, m_files, &FileCommands::LoadList);
    connect(m_saveList, &QAction::triggered, m_files, &FileCommands::SaveList);
    // Exit goes through close(), so it runs closeEvent and the same saving as closing the window
    // by its frame.
    connect(m_exit, &QAction::triggered, this, &QWidget::close);
    connect(m_files, &FileCommands::ticketNameChanged, m_ticketName, &QLabel::setText);
    connect(m_files, &FileCommands::listNameChanged, m_listName, &QLabel::setText);
    connect(m_files, &FileCommands::ticketFileChosen, m_ticketNumber, &QLineEdit::clear);

    connect(m_controlCodes, &QAction::triggered, m_richText, &TicketEditor::InsertControlCode);
    connect(m_printCodes, &QAction::triggered, m_richText, &TicketEditor::InsertPrintCode);
    connect(m_ascii, &QAction::triggered, m_richText, &TicketEditor::InsertAsciiCode);
    connect(m_tutorial, &QAction::triggered, this, [this] { TutorialWindow::ShowTutorial(this); });
    connect(m_about, &QAction::triggered, this, [this] { ShowAbout(this); });
}

void MainWindow::Put()
{
    m_panel->Put();
}
void MainWindow::Edit()
{
    m_panel->Edit();
}
void MainWindow::Delete()
{
    m_panel->Delete();
}
void MainWindow::KeyAssignment_Click(int k)
{
    m_panel->KeyAssignment_Click(k);
}
// The menu actions are connected straight to m_files, so code added to this method or the other
// file forwarders would not run for a menu command.
void MainWindow::LoadTicket()
{
    m_files->LoadTicket();
}
void MainWindow::SaveTicket()
{
    m_files->SaveTicket();
}
void MainWindow::SaveTicketAs()
{
    m_files->SaveTicketAs();
}
void MainWindow::LoadList()
{
    m_files->LoadList();
}
void MainWindow::SaveList()
{
    m_files->SaveList();
}
bool MainWindow::ticketChanged() const
{
    return m_document->changed();
}
QString MainWindow::loadTicketFolder() const
{
    return m_files->folders().loadTicket;
}
QString MainWindow::saveTicketFolder() const
{
    return m_files->folders().saveTicket;
}
QString MainWindow::loadListFolder() const
{
    return m_files->folders().loadList;
}
QString MainWindow::saveListFolder() const
{
    return m_files->folders().saveList;
}

void MainWindow::Form_Load(const QString& commandLine)
{
    // The run's settings live in a private copy until the close keeps them.
    if (!m_settingsBegun) {
        // Begun before the first read below. The flag keeps a repeated Form_Load from beginning
        // again and tells keepSettings that there is something to keep.
        BeginRunSettings();
        m_settingsBegun = true;
    }
    m_files->setFolders(MainSettings::readFolders());
    MainSettings::readPort(*m_link);
    applyStoredPlacement();
    // The controls take their stored size now, before a file fills the editor: its text is then
    // laid out once, at the width the window shows it, as when a file is opened later.
    applyLayout();
    // completeBaseName drops only the last suffix: app.exe at version 1, 2, 3 gives "app 1.2.3".
    setWindowTitle(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u' ' +
                   QString::number(QUILLET_VERSION_MAJOR) + u'.' + QString::number(QUILLET_VERSION_MINOR) +
                   u'.' + QString::number(QUILLET_VERSION_PATCH));

    // No quotes are removed: the whole command line is the path.
    switch (FileCommands::kindOf(commandLine)) {
    case FileCommands::FileKind::Block:
        m_files->OpenTicketBlockFile(commandLine);
        break;
    case FileCommands::FileKind::Ticket:
        m_files->OpenTicketFile(commandLine);
        break;
    case FileCommands::FileKind::Other:
        break;
    }

    m_richText->InsertPlainText(QString());
    // Comes last, so that opening the file and the insertion above do not count as a change by the
    // user.
    m_document->setChanged(false);
}

void MainWindow::applyStoredPlacement()
{
    const MainSettings::Placement stored = MainSettings::readPlacement();
    const QSize frame(Twips::toPixels(MainSettings::FrameWidthTwips),
                      Twips::toPixels(MainSettings::FrameHeightTwips));
    // First run: the smallest size, but wide enough that the whole menu bar shows, Help
    // included, with the fonts of this desktop.
    const QSize firstRun =
        QSize(std::max(minimumWidth(), menuBar()->sizeHint().width()), minimumHeight()) + frame;
    // Starts from the first-run size; the position is 0, 0 when none is stored.
    MainSettings::WantedRect wanted{Twips::toPixels(stored.left), Twips::toPixels(stored.top),
                                    firstRun.width(), firstRun.height()};
    // Width and height count only together: a stored 9000 by 0 leaves the first-run size in both
    // directions.
    if (stored.width > 0 && stored.height > 0) {
        wanted.width = Twips::toPixels(stored.width);
        wanted.height = Twips::toPixels(stored.height);
    }
    // A placement from another desktop, or a value edited by hand, must not leave the window
    // off the screen or larger than it.
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    // fitToScreens works on outer sizes, so the frame is added to the minimum here and taken off
    // again for resize, which sets the client size. At 15 twips to the pixel the frame is 8 by 20,
    // so a stored 9000 by 6000 is 600 by 400 outside and, if it fits unchanged, 592 by 380 inside.
    const QRect placed = MainSettings::fitToScreens(wanted, screens, minimumSize() + frame, firstRun);
    move(placed.topLeft());
    resize(placed.size() - frame);
    // Only remembered here; showAsStored applies it when the window is shown, so Form_Load has to
    // run first.
    m_storedState = stored.state;
}

void MainWindow::showAsStored()
{
    if (m_storedState == Qt::WindowMinimized)
        showMinimized();
    else if (m_storedState == Qt::WindowMaximized)
        showMaximized();
    else
        show();
}

void MainWindow::Form_Unload()
{
    // A second close event must neither ask the questions again nor write the settings again.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The offers come before the folders are written, so a folder changed while saving is still
    // stored. No answer stops the close: closeEvent accepts the event in any case.
    m_files->offerToSaveTicket(false);
    m_files->offerToSaveBlock();
    MainSettings::writeFolders(m_files->folders());
    MainSettings::writePort(*m_link);
    MainSettings::writePlacement(*this);
    // Must follow the three writes, since it is what keeps the run's private copy.
    keepSettings();
}

void MainWindow::keepSettings()
{
    if (m_settingsBegun) {
        // Cleared first, so the destructor's call after a normal close does nothing.
        m_settingsBegun = false;
        KeepRunSettings();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
    // Closing the main window ends the program, taking every other window with it.
    QCoreApplication::quit();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // A hidden window gets its resize event only when shown, which is why Form_Load also calls
    // applyLayout itself.
    applyLayout();
}

void MainWindow::FileMenu_Click()
{
    // Worked out each time the menu is about to open, so changes to the list or editor need not
    // update these actions. Printing a single ticket depends on the editor's text, not on the
    // list.
    const bool listed = m_block.list()->count() > 0;
    m_saveList->setEnabled(listed);
    m_printTicketBlock->setEnabled(listed);
    m_printTicket->setEnabled(!m_document->isEmpty());
}

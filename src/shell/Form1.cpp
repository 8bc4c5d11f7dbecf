// The main window's life: construction, start-up, settings and shutdown.
#include "Form1.h"
#include "AboutBox.h"
#include "Dialogs.h"
#include "LeadingNumber.h"
#include "LinkController.h"
#include "Terminal.h"
#include "TicketEditor.h"
#include "TutorialWindow.h"
#include "Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>

// Builds the main window, restores its state from QSettings and stores that state again as the
// window closes. The constructor makes the controls before it wires their signals and hands some
// of them to the LinkController. Form_Load needs that link, because the stored port settings go
// straight into it, and showAsStored needs the window state that Form_Load has read. Closing runs
// Form_Unload, which offers to save the ticket and the block before the settings are written. The
// LinkHost overrides at the end let the link reach the list and the editor through the window.
Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    createMenus();
    createControls();

    connect(m_fileMenu, &QMenu::aboutToShow, this, &Form1::FileMenu_Click);
    connect(m_loadTicket, &QAction::triggered, this, &Form1::LoadTicket);
    connect(m_saveTicket, &QAction::triggered, this, &Form1::SaveTicket);
    connect(m_saveTicketAs, &QAction::triggered, this, &Form1::SaveTicketAs);
    connect(m_loadList, &QAction::triggered, this, &Form1::LoadList);
    connect(m_saveList, &QAction::triggered, this, &Form1::SaveList);
    connect(m_exit, &QAction::triggered, this, &QWidget::close);

    connect(m_controlCodes, &QAction::triggered, m_richText, &TicketEditor::InsertControlCode);
    connect(m_printCodes, &QAction::triggered, m_richText, &TicketEditor::InsertPrintCode);
    connect(m_ascii, &QAction::triggered, m_richText, &TicketEditor::InsertAsciiCode);
    connect(m_tutorial, &QAction::triggered, this, [this] { TutorialWindow::ShowTutorial(this); });
    connect(m_about, &QAction::triggered, this, [this] { ShowAbout(this); });

    connect(m_richText, &TicketEditor::ticketTextChanged, this, &Form1::RichText_Change);
    connect(m_richText, &TicketEditor::focusReceived, this, &Form1::RichText_GotFocus);
    connect(m_richText, &TicketEditor::putRequested, this, &Form1::Put);

    connect(m_ticketNumber, &QLineEdit::textChanged, this, &Form1::TicketNumber_Change);
    connect(m_putButton, &QPushButton::clicked, this, &Form1::Put);
    connect(m_editButton, &QPushButton::clicked, this, &Form1::Edit);
    connect(m_deleteButton, &QPushButton::clicked, this, &Form1::Delete);
    // k is captured by value, so each box keeps its own index after the loop ends. clicked, unlike
    // toggled, stays silent when code sets a box with setChecked.
    for (int k = 0; k < 4; ++k)
        connect(m_keyAssignment[k], &QCheckBox::clicked, this, [this, k] { KeyAssignment_Click(k); });
    connect(m_ticketList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { TicketList_Selected(); });
    // A click on the row that is already current emits no currentChanged, so clicked is needed as
    // well. A click on another row therefore runs TicketList_Selected twice, which it must
    // tolerate.
    connect(m_ticketList, &QListView::clicked, this, [this] { TicketList_Selected(); });
    connect(m_ticketList, &QListView::doubleClicked, this, &Form1::Edit);
    m_ticketList->installEventFilter(this);

    LinkControls controls;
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
    // The window is both host and parent. As a child, the link is deleted in the base class
    // destructor, when m_block is already gone, so its own destructor must not call back into the
    // host.
    m_link = new LinkController(*this, controls, this);
}

Form1::~Form1() = default;

void Form1::Form_Load(const QString& commandLine)
{
    readSettings();
    setWindowTitle(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u' ' +
                   QString::number(QUILLET_VERSION_MAJOR) + u'.' + QString::number(QUILLET_VERSION_MINOR) +
                   u'.' + QString::number(QUILLET_VERSION_PATCH));

    // Only the last three letters decide; no dot is needed and no quotes are removed.
    const QString ending = commandLine.right(3).toUpper();
    // "C:\Work\day.k4b" gives "K4B" and opens as a block. The same path still in quotes ends in
    // 4B" and matches neither kind, so nothing is opened.
    if (ending == QLatin1String("K4B"))
        OpenTicketBlockFile(commandLine);
    else if (ending == QLatin1String("K4T"))
        OpenTicketFile(commandLine);

    m_richText->InsertPlainText(QString());
    // Cleared last, so that nothing start-up did to the editor counts as a change the user must be
    // asked about.
    m_ticketChanged = false;
}

void Form1::showAsStored()
{
    if (m_storedState == Qt::WindowMinimized)
        showMinimized();
    else if (m_storedState == Qt::WindowMaximized)
        showMaximized();
    else
        show();
}

void Form1::readSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Folders"));
    m_loadTicketFolder = settings.value(QStringLiteral("LoadTicket")).toString();
    m_saveTicketFolder = settings.value(QStringLiteral("SaveTicket")).toString();
    m_loadListFolder = settings.value(QStringLiteral("LoadList")).toString();
    m_saveListFolder = settings.value(QStringLiteral("SaveList")).toString();
    settings.endGroup();

    // A stored value the port refuses falls back to the first-run value.
    settings.beginGroup(QStringLiteral("Communications"));
    // A missing COM entry reads as "1", so the first run takes the same path as a stored number.
    const int port =
        RoundHalfEven(LeadingNumber(settings.value(QStringLiteral("COM"), QStringLiteral("1")).toString()));
    if (!m_link->setPortNumber(port))
        m_link->setPortNumber(1);
    if (!m_link->setPortSettings(
            settings.value(QStringLiteral("Settings"), QStringLiteral("9600,n,8,1")).toString()))
        m_link->setPortSettings(QStringLiteral("9600,n,8,1"));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("WindowSize"));
    // Holds settings by reference and reads within the group open at the time, so every call has
    // to come before endGroup.
    const auto number = [&](const char* key) {
        return RoundHalfEven(LeadingNumber(settings.value(QLatin1String(key)).toString()));
    };
    const int top = number("Top"), left = number("Left"), width = number("Width"), height = number("Height");
    // move places the window's outer frame, which matches the frameGeometry corner that
    // writeSettings stores.
    move(Twips::toPixels(left), Twips::toPixels(top));
    if (width > 0 && height > 0) {
        // Takes off what writeSettings added to the client size: a stored width of 9120 gives 9000
        // twips to convert. The two amounts must stay equal in both methods, or the window would
        // change size at each start.
        resize(Twips::toPixels(width - 120), Twips::toPixels(height - 300));
    } else {
        // First run: the smallest size, but wide enough that the whole menu bar shows, Help
        // included, with the fonts of this desktop.
        resize(std::max(minimumWidth(), menuBar()->sizeHint().width()), minimumHeight());
    }
    // The same codes as in writeSettings; any value but 1 or 2 means a normal window.
    switch (number("State")) {
    case 1:
        m_storedState = Qt::WindowMinimized;
        break;
    case 2:
        m_storedState = Qt::WindowMaximized;
        break;
    default:
        m_storedState = Qt::WindowNoState;
        break;
    }
    settings.endGroup();
}

void Form1::writeSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("Folders/LoadTicket"), m_loadTicketFolder);
    settings.setValue(QStringLiteral("Folders/SaveTicket"), m_saveTicketFolder);
    settings.setValue(QStringLiteral("Folders/LoadList"), m_loadListFolder);
    settings.setValue(QStringLiteral("Folders/SaveList"), m_saveListFolder);
    settings.setValue(QStringLiteral("Communications/COM"), QString::number(m_link->portNumber()));
    settings.setValue(QStringLiteral("Communications/Settings"), m_link->portSettings());
    // Minimized is tested first, so a maximized window that has been minimized is stored as 1.
    const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    settings.setValue(QStringLiteral("WindowSize/State"), QString::number(state));
    // Position and size are stored only for a normal window. Otherwise the earlier values stay,
    // and the next normal start returns to them.
    if (state == 0) {
        const QRect frame = frameGeometry();
        settings.setValue(QStringLiteral("WindowSize/Top"), QString::number(Twips::fromPixels(frame.top())));
        settings.setValue(QStringLiteral("WindowSize/Left"),
                          QString::number(Twips::fromPixels(frame.left())));
        settings.setValue(QStringLiteral("WindowSize/Width"),
                          QString::number(Twips::fromPixels(width()) + 120));
        settings.setValue(QStringLiteral("WindowSize/Height"),
                          QString::number(Twips::fromPixels(height()) + 300));
    }
    settings.sync();
}

void Form1::Form_Unload()
{
    if (m_unloaded)
        return;
    // Set before the questions, so that a further close event neither asks again nor writes the
    // settings twice.
    m_unloaded = true;
    if (!m_richText->TextIsEmpty()) {
        // Yes leads back to the test: if SaveTicket leaves the flag set, for instance because
        // nothing was saved, the question returns until a save succeeds or the answer is No. There
        // is no Cancel, so closing cannot be called off here.
        while (m_ticketChanged &&
               dialogs().ask(this, tr("Ticket changed"), tr("Save the current ticket?"),
                             QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            SaveTicket();
    }
    if (m_block.list()->count() > 0) {
        while (m_block.changed() &&
               dialogs().ask(this, tr("Ticket block changed"), tr("Save the current ticket block?"),
                             QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            SaveList();
    }
    // Written after the saves, so the folders stored are those in force once they are done.
    writeSettings();
}

void Form1::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
    // Closing the main window ends the program, taking every other window with it.
    QCoreApplication::quit();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    applyLayout();
}

void Form1::FileMenu_Click()
{
    // Worked out each time the menu is about to show, so code that fills or empties the list need
    // not update this command.
    m_saveList->setEnabled(m_block.list()->count() > 0);
}

void Form1::clearTicketList()
{
    m_block.list()->clear();
}

void Form1::fillTicketListFromImage()
{
    // Reads the block's image, so setBlockImage has to come first. The button and the check word
    // warning follow once the list is filled.
    m_block.FillTicketList();
    updateDownloadButton();
    warnIfCheckWordMismatch();
}

void Form1::clearEditor()
{
    // Asks nothing; a caller that wants to keep changed text calls offerToSaveChangedTicket
    // beforehand.
    m_richText->SetText(QString());
}

bool Form1::offerToSaveChangedTicket()
{
    // true offers Cancel as well, unlike the question at shutdown, so the link can give up its
    // operation.
    return askToSaveTicket(true);
}

void Form1::focusTicketList()
{
    m_ticketList->setFocus(Qt::OtherFocusReason);
}

// Building the main window: menus, controls and their places in twips.
#include "editor/TicketEditor.h"
#include "shell/MainSettings.h"
#include "shell/MainWindow.h"
#include "ui/CaptionFit.h"
#include "ui/Twips.h"
#include "ui/WrappingButton.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
// Returns the widget with its own type, so that creating, naming and placing fit in one
// expression. The place is in twips relative to the parent: NumberLabel at 60, 60 in a frame at
// 4560, 600 lies at 4620, 660 in the central area.
template <typename W> W* place(W* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(Twips::rect(left, top, width, height));
    return widget;
}

// The menu owns the action it creates, so callers keep the pointer but never delete it.
QAction* addItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

// An action put directly on the bar runs when clicked and opens no menu.
QAction* addBarCommand(QMenuBar* bar, const char* name, const QString& caption)
{
    QAction* action = bar->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}
} // namespace

// Comes first in building the window: connectDesktop() and createReportMenuItems() use m_fileMenu
// and place their items relative to m_exit. Nothing is connected here; the method only creates the
// items and sets their first state.
void MainWindow::createMenus()
{
    QMenuBar* bar = menuBar();
    // All seven entries fit the bar of a window at its minimum width.
    bar->setStyleSheet(QStringLiteral("QMenuBar::item { padding: 2px 4px; }"));
    m_fileMenu = bar->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("FileMenu"));
    m_loadTicket = addItem(m_fileMenu, "LoadTicket", QStringLiteral("&Open Ticket"));
    m_saveTicket = addItem(m_fileMenu, "SaveTicket", QStringLiteral("&Save Ticket"));
    m_saveTicketAs = addItem(m_fileMenu, "SaveTicketAs", QStringLiteral("Save Ticket &As ..."));
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("divider1"));
    m_loadList = addItem(m_fileMenu, "LoadList", QStringLiteral("&Open Ticket Block"));
    m_saveList = addItem(m_fileMenu, "SaveList", QStringLiteral("&Save Ticket Block As ..."));
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("divider2"));
    m_exit = addItem(m_fileMenu, "Exit", QStringLiteral("E&xit"));
    // Saving starts disabled, as no ticket or block has been loaded yet; the editor does not even
    // exist at this point.
    m_saveTicket->setEnabled(false);
    m_saveTicketAs->setEnabled(false);
    m_saveList->setEnabled(false);

    m_k4750 = bar->addMenu(QStringLiteral("&K4750 Communications"));
    m_k4750->setObjectName(QStringLiteral("K4750"));
    m_abort = addItem(m_k4750, "Abort", QStringLiteral("&Abort Communications with K4750"));
    m_retrieve = addItem(m_k4750, "Retrieve", QStringLiteral("&Upload Ticket Block from K4750"));
    m_transmit = addItem(m_k4750, "Transmit", QStringLiteral("&Download Ticket Block to K4750"));
    m_serial = addItem(m_k4750, "Serial", QStringLiteral("&Serial Port Configuration"));
    // Hidden, not greyed: the menu starts without the item altogether.
    m_abort->setVisible(false);

    m_controlCodes = addBarCommand(bar, "ControlCodes", QStringLiteral("&Control Codes"));
    m_printCodes = addBarCommand(bar, "PrintCodes", QStringLiteral("&Print Codes"));
    m_ascii = addBarCommand(bar, "ascii", QStringLiteral("&ASCII Codes"));
    m_openTerminalWindow = addBarCommand(bar, "OpenTerminalWindow", QStringLiteral("&Terminal Window"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    m_tutorial = addItem(help, "ShowTutorial", QStringLiteral("&Tutorial"));
    m_about = addItem(help, "about", QStringLiteral("&About"));
}

// Needs m_exit from createMenus() and m_richText from createControls(). Each insertion goes
// directly above Exit and so below all earlier ones, which makes the order of the calls the order
// in the menu: compare and print, divider4, the changes over the block, divider5, Exit.
void MainWindow::createReportMenuItems()
{
    // Their mnemonics are letters no other item of the File menu uses.
    m_compareWithFile = new QAction(QStringLiteral("&Compare Ticket Block with File ..."), m_fileMenu);
    m_compareWithFile->setObjectName(QStringLiteral("CompareWithFile"));
    m_printTicket = new QAction(QStringLiteral("&Print Ticket ..."), m_fileMenu);
    m_printTicket->setObjectName(QStringLiteral("PrintTicket"));
    m_printTicket->setShortcut(QKeySequence::Print);
    // Ctrl+P must not print an empty editor: the item follows the text, as Save Ticket does.
    m_printTicket->setEnabled(!m_richText->TextIsEmpty());
    // The signal's argument goes straight to setEnabled(). It reports changes only, which is why
    // the first state is set separately above.
    connect(m_richText, &TicketEditor::ticketTextChanged, m_printTicket, &QAction::setEnabled);
    m_printTicketBlock = new QAction(QStringLiteral("Print Ticket &Block ..."), m_fileMenu);
    m_printTicketBlock->setObjectName(QStringLiteral("PrintTicketBlock"));
    m_fileMenu->insertActions(m_exit, {m_compareWithFile, m_printTicket, m_printTicketBlock});
    m_fileMenu->insertSeparator(m_exit)->setObjectName(QStringLiteral("divider4"));
    // The changes over every ticket of the block, with the Undo of the last one.
    m_replaceInAllTickets = new QAction(QStringLiteral("&Replace in All Tickets…"), m_fileMenu);
    m_replaceInAllTickets->setObjectName(QStringLiteral("ReplaceInAllTickets"));
    m_replaceInAllTickets->setShortcut(QKeySequence::Replace);
    m_mergeTable = new QAction(QStringLiteral("&Merge Table into Block…"), m_fileMenu);
    m_mergeTable->setObjectName(QStringLiteral("MergeTable"));
    // Created without a caption, unlike its neighbours; setText() has to run on it before the menu
    // shows any words for it.
    m_undoBlockText = new QAction(m_fileMenu);
    m_undoBlockText->setObjectName(QStringLiteral("UndoBlockText"));
    m_fileMenu->insertActions(m_exit, {m_replaceInAllTickets, m_mergeTable, m_undoBlockText});
    m_fileMenu->insertSeparator(m_exit)->setObjectName(QStringLiteral("divider5"));
}

// No layout manager is used: each control gets a fixed first place here, and applyLayout() moves
// or resizes those that depend on the window's size. A new control on the right or at the bottom
// needs a rule there too, or it stays put while the window grows. Qt's parent links own all the
// widgets.
void MainWindow::createControls()
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("CentralArea"));
    setCentralWidget(m_central);

    m_messageStrip = place(new QWidget(m_central), "MessageStrip", 0, 0, 7605, 315);
    m_message = place(new QLabel(m_messageStrip), "Message", 120, 60, 6315, 255);
    m_message->setAlignment(Qt::AlignCenter);
    // A label does not fill its background by default; without this the grey Window colour set
    // below would not be painted.
    m_message->setAutoFillBackground(true);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    m_message->setPalette(palette);
    m_message->hide();
    // Its font is chosen for the longest prompt of a transfer, the upload's, at the table's width.
    m_message->setText(QStringLiteral("Start TICKET BUFFER TRANSMISSION in K4750 now! (parameter 77)"));
    CaptionFit::fitCaption(m_message);
    // Removes the sample text only; the font chosen for it stays.
    m_message->clear();

    m_ticketName = place(new QLabel(m_central), "TicketName", 180, 360, 1245, 195);
    m_richText = place(new TicketEditor(m_central), "RichText", 120, 600, 4395, 4275);

    m_putFrame = place(new QFrame(m_central), "PutFrame", 4560, 600, 795, 1035);
    m_putFrame->setFrameShape(QFrame::NoFrame);
    m_numberLabel = place(new QLabel(QStringLiteral("#"), m_putFrame), "NumberLabel", 60, 60, 195, 195);
    m_ticketNumber = place(new QLineEdit(m_putFrame), "TicketNumber", 240, 0, 495, 285);
    // With the digits-only rule below, the box holds nothing or 0 to 999, so converting it to an
    // int cannot overflow. The permitted ticket range is not enforced here.
    m_ticketNumber->setMaxLength(3);
    // Only digits: a typed letter or sign leaves the text as it was.
    m_ticketNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_ticketNumber));
    m_putButton =
        place(new WrappingButton(QStringLiteral("-->"), m_putFrame), "PutButton", 60, 360, 675, 555);
    m_putButton->setEnabled(false);

    m_entryFrame = place(new QFrame(m_central), "EntryFrame", 4560, 1680, 795, 2355);
    m_entryFrame->setFrameShape(QFrame::NoFrame);
    m_editButton =
        place(new WrappingButton(QStringLiteral("<--"), m_entryFrame), "EditButton", 60, 60, 675, 555);
    // Must keep one name per key: were KeyCount raised above four, this would still compile but
    // leave null names for the added boxes.
    const char* names[KeyCount] = {"KeyAssignment0", "KeyAssignment1", "KeyAssignment2", "KeyAssignment3"};
    // The boxes start at 720, 960, 1200 and 1440; the last ends at 1635, above the Delete button
    // at 1740. A fifth would start at 1680 and overlap that button.
    for (int k = 0; k < KeyCount; ++k) {
        // Each box reaches to the frame's right edge, free space that its caption needs.
        m_keyAssignment[k] = place(new QCheckBox(QLatin1String(KeyNames[k]), m_entryFrame), names[k], 60,
                                   720 + 240 * k, 735, 195);
        m_keyAssignment[k]->setEnabled(false);
    }
    m_deleteButton =
        place(new WrappingButton(QStringLiteral("Delete"), m_entryFrame), "DeleteButton", 60, 1740, 675, 555);
    m_editButton->setEnabled(false);
    m_deleteButton->setEnabled(false);

    m_listName = place(new QLabel(QStringLiteral(" "), m_central), "ListName", 5880, 360, 465, 195);
    m_listName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ticketList = place(new QListView(m_central), "TicketList", 5400, 600, 975, 3420);
    // Keeps a double click or a key press from opening an in-place editor on a row. Selection is
    // limited to one row because Edit, Delete and the key boxes act on a single ticket.
    m_ticketList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ticketList->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont listFont = m_ticketList->font();
    listFont.setPointSizeF(9.75);
    m_ticketList->setFont(listFont);

    m_uploadButton =
        place(new WrappingButton(QStringLiteral("Up load"), m_central), "UploadButton", 5340, 4200, 555, 675);
    m_downloadButton = place(new WrappingButton(QStringLiteral("Down load"), m_central), "DownloadButton",
                             5940, 4200, 555, 675);
    // Sending needs a block to send, so this button starts disabled; receiving one needs nothing
    // beforehand, and Upload stays enabled.
    m_downloadButton->setEnabled(false);
    // Has to come after the captions are set and before the key boxes are compared, since the loop
    // below reads the fonts that result from it.
    CaptionFit::fitCaptions(m_central);
    // The four key boxes read as one group: all take the font the longest caption needed.
    QFont keyFont = m_keyAssignment[0]->font();
    // pointSizeF() is -1 for a font whose size was set in pixels, hence the fallback. Sizes
    // compare properly only if all four boxes use the same unit.
    const auto size = [](const QFont& font) {
        return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    };
    for (QCheckBox* box : m_keyAssignment)
        if (size(box->font()) < size(keyFont))
            keyFont = box->font();
    // The smallest font wins: with sizes 8, 8, 7 and 8 all four boxes get 7, so the longest
    // caption still fits.
    for (QCheckBox* box : m_keyAssignment)
        CaptionFit::setCaptionFont(box, keyFont);

    // Qt's minimum size leaves out the window frame while the constants are outer sizes, so the
    // frame's share is taken off first.
    setMinimumSize(Twips::toPixels(MainSettings::MinimumOuterWidthTwips - MainSettings::FrameWidthTwips),
                   Twips::toPixels(MainSettings::MinimumOuterHeightTwips - MainSettings::FrameHeightTwips));
    // In a QMainWindow the menu bar takes its height from the window's own, so it is added to
    // leave the controls the full 5400 twips.
    resize(Twips::toPixels(7605), Twips::toPixels(5400) + menuBar()->sizeHint().height());
}

// The resize rules, with W and H the window's outer size in twips.
void MainWindow::applyLayout()
{
    // The null check allows a call before createControls() has run. A minimised window has no
    // useful size to lay out by.
    if (isMinimized() || !m_central)
        return;
    // With W 6690 and H 5700 the rules give the editor 6690 - 2295 = 4395 by 5700 - 1425 = 4275
    // and put the frames at 6690 - 2130 = 4560, just as createControls() places them.
    const QSize outer = MainSettings::outerSizeTwips(*this);
    const int W = outer.width();
    const int H = outer.height();
    // Each helper changes one value and keeps the other in pixels as it is, so repeated resizing
    // adds no rounding error to the untouched side.
    const auto setX = [](QWidget* w, int left) { w->move(Twips::toPixels(left), w->y()); };
    const auto setY = [](QWidget* w, int top) { w->move(w->x(), Twips::toPixels(top)); };
    // Clamped at zero because the differences can go negative: W 2000 would give the editor 2000 -
    // 2295 = -295.
    const auto setW = [](QWidget* w, int width) {
        w->resize(Twips::toPixels(std::max(width, 0)), w->height());
    };
    const auto setH = [](QWidget* w, int height) {
        w->resize(w->width(), Twips::toPixels(std::max(height, 0)));
    };

    m_messageStrip->resize(m_central->width(), m_messageStrip->height());
    setW(m_message, W - 405);
    const int richTextWidth = W - 2295;
    setW(m_richText, richTextWidth);
    // Derived from the width, so it must be set again whenever the width changes; at W 6690 it is
    // 439500.
    m_richText->SetRightMargin(100 * richTextWidth);
    setW(m_ticketName, richTextWidth - 1320);
    const int richTextHeight = H - 1425;
    setH(m_richText, richTextHeight);
    setH(m_ticketList, richTextHeight - 650);
    setX(m_ticketList, W - 1290);
    setX(m_uploadButton, W - 1360);
    setY(m_uploadButton, H - 1500);
    // The two transfer buttons start 590 twips apart and are 555 wide, which leaves a gap of 35.
    // Widening one means changing these offsets.
    setX(m_downloadButton, W - 770);
    setY(m_downloadButton, H - 1500);
    // The block's name may be longer than the list is wide: the label reaches left as far as the
    // frames, keeping its right edge on the list's.
    const int listRight = m_ticketList->x() + m_ticketList->width();
    // Relies on the list having been moved above, as the right edge is read from its actual place.
    // At W 6690 the label runs from 4560 to 5400 + 975 = 6375, so 1815 twips instead of its first
    // 465.
    const int nameLeft = Twips::toPixels(W - 2130);
    m_listName->setGeometry(nameLeft, m_listName->y(), listRight - nameLeft, m_listName->height());
    setX(m_putFrame, W - 2130);
    setX(m_entryFrame, W - 2130);
}

#pragma once
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

// What the transfers need of the main window. The main window implements it; tests use a
// small fake.
class LinkHost {
public:
    virtual ~LinkHost() = default;

    virtual QWidget* window() = 0; // parent of the message boxes

    // The block image and its ticket list.
    virtual QString blockImage() const = 0;
    virtual void setBlockImage(const QString& image) = 0;
    virtual int ticketCount() const = 0;
    virtual void clearTicketList() = 0;
    // Rebuilds the ticket list from the block image (the list is emptied first) and shows the
    // check-word warning when the image's check word does not match its data.
    virtual void fillTicketListFromImage() = 0;
    // Empties the ticket editor.
    virtual void clearEditor() = 0;
    // Offers to save a changed ticket in the editor (Yes/No/Cancel, as Edit does); false when
    // the user cancelled.
    virtual bool offerToSaveChangedTicket() = 0;
    // Gives the input focus to the ticket list.
    virtual void focusTicketList() = 0;
};

// The main window's elements that show the link's state.
struct LinkControls {
    QLabel* message = nullptr;   // Message
    QAction* abort = nullptr;    // Abort
    QAction* retrieve = nullptr; // Retrieve (upload)
    QAction* transmit = nullptr; // Transmit (download)
    QAction* serial = nullptr;   // Serial
    QPushButton* uploadButton = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* editButton = nullptr;
    QMenu* k4750Menu = nullptr;      // K4750: its aboutToShow recomputes Transmit
    QAction* openTerminal = nullptr; // OpenTerminalWindow
};

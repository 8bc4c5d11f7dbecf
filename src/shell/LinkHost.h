#pragma once
#include <QString>

class QWidget;

// What the transfers need of the main window. The shell implements it; tests use a small fake.
class LinkHost {
public:
    virtual ~LinkHost() = default;

    virtual QWidget* dialogParent() = 0; // parent of the message boxes and the terminal

    // The block image and its ticket list.
    virtual QString blockImage() const = 0;
    // Holds text as the block image without listing it (a block being received).
    virtual void setBlockImage(const QString& image) = 0;
    virtual int ticketCount() const = 0;
    virtual void clearTicketList() = 0;
    // Lists the block image afresh and shows the check-word warning when the image's check
    // word does not match its data.
    virtual void fillTicketListFromImage() = 0;
    // Empties the ticket editor.
    virtual void clearEditor() = 0;
    // Offers to save a changed ticket in the editor (Yes/No/Cancel, as Edit does); false when
    // the user cancelled.
    virtual bool offerToSaveChangedTicket() = 0;
    // Gives the input focus to the ticket list.
    virtual void focusTicketList() = 0;
};

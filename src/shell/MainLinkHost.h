#pragma once
#include "shell/LinkHost.h"

#include <functional>

class FileCommands;
class QListView;
class TicketBlock;
class TicketDocument;

// The main window as the link sees it: the block, the ticket in the editor, the list.
class MainLinkHost : public LinkHost {
public:
    MainLinkHost(TicketBlock& block, TicketDocument& document, FileCommands& files, QListView& list,
                 QWidget& window)
        : m_block(block), m_document(document), m_files(files), m_list(list), m_window(window)
    {
    }

    QWidget* dialogParent() override { return &m_window; }
    QString blockImage() const override;
    void setBlockImage(const QString& image) override;
    int ticketCount() const override;
    void clearTicketList() override;
    void fillTicketListFromImage() override;
    void clearEditor() override;
    bool offerToSaveChangedTicket() override;
    void focusTicketList() override;
    // Runs after an upload has been listed (the offer to compare it with the replaced file).
    void setUploadCompleted(std::function<void()> callback) { m_uploadCompleted = std::move(callback); }

private:
    TicketBlock& m_block;
    TicketDocument& m_document;
    FileCommands& m_files;
    QListView& m_list;
    QWidget& m_window;
    std::function<void()> m_uploadCompleted;
};

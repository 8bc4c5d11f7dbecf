/*
 * Connects the window's link commands to the controller and keeps the controls in step with it.
 * Commands go out through signals; state comes back through stateChanged, which leads to refresh,
 * and through the message signals, which drive the label directly. refresh works out each control
 * afresh from the controller, so it can be called at any time and repeated.
 */
#include "shell/LinkBinding.h"

#include "shell/LinkController.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

LinkBinding::LinkBinding(LinkController& link, LinkHost& host, const LinkControls& controls, QObject* parent)
    : QObject(parent), m_link(link), m_controls(controls)
{
    const LinkControls& c = m_controls;
    connect(c.abort, &QAction::triggered, &link, &LinkController::Abort);
    connect(c.retrieve, &QAction::triggered, &link, &LinkController::Upload);
    connect(c.transmit, &QAction::triggered, &link, &LinkController::Download);
    connect(c.serial, &QAction::triggered, &link, &LinkController::SerialPortConfiguration);
    connect(c.openTerminal, &QAction::triggered, &link, &LinkController::OpenTerminalWindow);
    // Unlike the menu item, the button first moves the focus to the ticket list. The host is
    // captured by reference and must outlive this connection.
    connect(c.uploadButton, &QPushButton::clicked, &link, [&link, &host] {
        host.focusTicketList();
        link.Upload();
    });
    connect(c.downloadButton, &QPushButton::clicked, &link, [&link, &host] {
        host.focusTicketList();
        link.Download();
    });
    connect(c.k4750Menu, &QMenu::aboutToShow, this, &LinkBinding::refresh);
    connect(&link, &LinkController::stateChanged, this, &LinkBinding::refresh);
    connect(&link, &LinkController::messageChanged, c.message, [label = c.message](const QString& text) {
        label->setText(text);
        label->repaint(); // progress shows at once, even while the window is busy
    });
    connect(&link, &LinkController::messageVisibleChanged, c.message, &QLabel::setVisible);
    connect(&link, &LinkController::blockRestarted, c.editButton,
            [button = c.editButton] { button->setEnabled(false); });
    // The signals report only later changes, so the current message and state are fetched once
    // here.
    c.message->setText(link.message());
    refresh();
}

void LinkBinding::refresh()
{
    const LinkControls& c = m_controls;
    const bool uploading = m_link.isUploading();
    c.abort->setVisible(m_link.isTransferring());
    // A download disables nothing; an upload disables the transfers and the settings.
    c.retrieve->setEnabled(!uploading);
    c.uploadButton->setEnabled(!uploading);
    c.serial->setEnabled(!uploading);
    c.transmit->setEnabled(m_link.canDownload());
    c.downloadButton->setEnabled(m_link.canDownload());
}

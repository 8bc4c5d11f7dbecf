/*
 * Stands in for the main window in the link tests. Its widgets hang under one parent that is not
 * shown here, controls() hands them out together, and the LinkHost calls are answered from plain
 * fields that a test sets beforehand. Calls that act on the window are also logged by name, in the
 * order made, so a test can compare sequences as well as end states; the plain getters leave no
 * trace.
 */
#pragma once
#include "shell/LinkBinding.h"
#include "shell/LinkHost.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

// The main window as the link sees it: real controls, and a log of what was asked of it.
struct FakeLinkHost : LinkHost {
    // Declared first because the initialisers below use it as parent; it also deletes those
    // children when the host goes.
    QWidget mainWindow;
    QLineEdit* editor = new QLineEdit(&mainWindow); // a focusable child of the window
    QLabel* message = new QLabel(&mainWindow);
    QMenu* k4750 = new QMenu(&mainWindow);
    QAction* abort = k4750->addAction(QStringLiteral("&Abort Communications with K4750"));
    QAction* retrieve = k4750->addAction(QStringLiteral("&Upload Ticket Block from K4750"));
    QAction* transmit = k4750->addAction(QStringLiteral("&Download Ticket Block to K4750"));
    QAction* serial = k4750->addAction(QStringLiteral("&Serial Port Configuration"));
    QAction* openTerminal = new QAction(QStringLiteral("&Terminal Window"), &mainWindow);
    QPushButton* uploadButton = new QPushButton(QStringLiteral("Up load"), &mainWindow);
    QPushButton* downloadButton = new QPushButton(QStringLiteral("Down load"), &mainWindow);
    QPushButton* editButton = new QPushButton(QStringLiteral("&Edit"), &mainWindow);

    QString image;
    int tickets = 0;
    bool saveAnswer = true; // offerToSaveChangedTicket's result
    QStringList calls;

    FakeLinkHost()
    {
        abort->setVisible(false);
        message->setVisible(false);
        downloadButton->setEnabled(false);
    }

    LinkControls controls()
    {
        return {message,      abort,          retrieve,   transmit, serial,
                uploadButton, downloadButton, editButton, k4750,    openTerminal};
    }

    QWidget* dialogParent() override { return &mainWindow; }
    QString blockImage() const override { return image; }
    void setBlockImage(const QString& i) override
    {
        image = i;
        calls << QStringLiteral("setBlockImage(%1)").arg(i.size());
    }
    int ticketCount() const override { return tickets; }
    void clearTicketList() override
    {
        tickets = 0;
        calls << QStringLiteral("clearTicketList");
    }
    void fillTicketListFromImage() override
    {
        // No parsing: an image of full length, 8007 characters, counts as two tickets, and a
        // partial one such as ":0123" as none.
        tickets = image.size() == 8007 ? 2 : 0;
        calls << QStringLiteral("fillTicketListFromImage");
    }
    void clearEditor() override { calls << QStringLiteral("clearEditor"); }
    bool offerToSaveChangedTicket() override
    {
        calls << QStringLiteral("offerToSaveChangedTicket");
        return saveAnswer;
    }
    void focusTicketList() override { calls << QStringLiteral("focusTicketList"); }
};

#pragma once
#include <QObject>

class LinkController;
class LinkHost;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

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
    QMenu* k4750Menu = nullptr;      // K4750
    QAction* openTerminal = nullptr; // OpenTerminalWindow
};

// Binds the window's link controls to the controller: the commands run it, and the controls
// follow its state. Every control must be given.
class LinkBinding : public QObject {
    Q_OBJECT
public:
    LinkBinding(LinkController& link, LinkHost& host, const LinkControls& controls,
                QObject* parent = nullptr);

    // Sets every control from the link's state and the list; the list's owner calls it when
    // the number of tickets changes.
    void refresh();

private:
    LinkController& m_link;
    LinkControls m_controls;
};

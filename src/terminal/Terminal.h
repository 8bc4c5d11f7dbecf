#pragma once
#include "link/SerialLink.h"
#include "terminal/FileSender.h"
#include "terminal/ReconnectWatch.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalEdit.h"
#include "terminal/TerminalLogFile.h"

#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class SendLine;

// The terminal window: raw traffic on a port of its own, opened with the main
// port's number and settings each time the window is activated. It lays out its parts and
// connects them: the view of the log (TerminalView), the log file, the reconnect watch, the
// file sender on the link's paced writer, and the send line.
//
// Its tools (hex view, timestamps, a log file, reconnecting after a replug, sending a file)
// are on the Tools button between Clear and Exit and in the log's context menu; they and the
// send line's choices are kept in the settings group "Terminal".
class Terminal : public QDialog {
    Q_OBJECT
public:
    Terminal(const SerialLink& mainPort, QWidget* parent = nullptr);
    ~Terminal() override;

    // What activation does: takes over the line from the main port and opens its own.
    void Form_Activate();
    // Exit: closes its port and hides the window; the log stays.
    void CloseTerminal();

    SerialLink& port() { return m_port; }
    TerminalEdit* terminalLog() const { return m_log; }
    QPushButton* clearButton() const { return m_clearButton; }
    QPushButton* exitButton() const { return m_exitButton; }
    QToolButton* toolsButton() const { return m_tools; }
    QProgressBar* sendProgress() const { return m_sendProgress; }
    SendLine* sendLine() const { return m_sendLine; }
    TerminalDisplay& view() { return *m_view; }

    // A choice of the Tools menu that is on or off: its caption, its key in the settings, its
    // value until it is first changed, what it switches and how the terminal tells that it is
    // switched. A change is kept at once. A new choice is one entry in toggles() and the two
    // functions it names; the menu, the settings and their test take every entry.
    struct Toggle {
        const char* caption;
        const char* key;
        bool byDefault;
        void (Terminal::*switchTo)(bool on);
        bool (Terminal::*isSwitched)() const;
    };
    static std::span<const Toggle> toggles();
    QAction* toggleAction(const Toggle& toggle) const;
    QAction* toggleAction(void (Terminal::*switchTo)(bool on)) const;

    QAction* hexViewAction() const { return toggleAction(&Terminal::setHexView); }
    QAction* timestampsAction() const { return toggleAction(&Terminal::setTimestamps); }
    QAction* reconnectAction() const { return toggleAction(&Terminal::setReconnect); }
    QAction* logToFileAction() const { return m_logAction; }
    QAction* sendFileAction() const { return m_sendAction; }

    bool isLogging() const { return m_logFile.isLogging(); }
    QString logFileName() const { return m_logFile.fileName(); }
    bool isSending() const { return m_sender.isSending(); }
    bool isWatchingForDevice() const { return m_watch.isWatching(); }

    // Esc stops a file being sent; otherwise it is Exit.
    void reject() override;

signals:
    void aboutToOpenPort(); // the main port must close now

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showReceived();
    void portLost(const QString& message);
    void keepForView(const QByteArray& bytes);
    void appendReceived();
    bool logKeyPress(const QKeyEvent& key);
    void Form_Resize();
    int sendLineHeight() const; // in twips
    void resizeToFirstSize();
    void connected(const QString& note);
    void showConnected(bool connected);
    void clearLog();
    void reportOpenFailure(const QString& error);

    // TerminalTyping.cpp: keys, pastes and the send line all go out here.
    bool sendTyped(const QString& text, bool shownByControl);
    bool sendBytes(const QByteArray& bytes);
    void refuseTyping(const QString& why);
    void pasteFrom(QClipboard::Mode mode);
    bool writeToPort(LinkStream* port, const QByteArray& bytes);

    // TerminalTools.cpp
    void createTools();
    void loadToolSettings();
    void showLogMenu(const QPoint& position);
    void setHexView(bool on);
    void setTimestamps(bool on);
    void setReconnect(bool on);
    bool isHexView() const;
    bool hasTimestamps() const;
    bool reconnects() const { return m_reconnect; }
    void LogToFile(bool on);
    std::optional<TerminalLogFile::Opening> askLogOpening(const QString& path);
    bool startLogging(const QString& path,
                      TerminalLogFile::Opening opening = TerminalLogFile::Opening::Append);
    void stopLogging(const QString& why);
    void logFailed(const QString& reason);
    void SendFile();
    void sendFinished(const QString& note);

    const SerialLink& m_mainPort;
    SerialLink m_port;
    TerminalEdit* m_log;
    QPushButton* m_clearButton;
    QPushButton* m_exitButton;
    std::unique_ptr<TerminalDisplay> m_view;
    QList<TerminalDisplay::Chunk> m_pending; // for the view's next batch, the newest bytes only
    qint64 m_pendingBytes = 0;
    qint64 m_unshown = 0; // bytes the view had no room for since its last batch
    QTimer m_appendTimer;
    QElapsedTimer m_sinceAppend;
    QString m_reportedError;    // reported once per showing, not at every reactivation
    bool m_lost = false;        // the port went away while shown: one message, then only a replug reopens it
    bool m_refusalSaid = false; // typing while not connected is said once until the port is open again

    SendLine* m_sendLine = nullptr;
    QToolButton* m_tools = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QProgressBar* m_sendProgress = nullptr;
    std::vector<QAction*> m_toggleActions; // in the order of toggles()
    QAction* m_logAction = nullptr;
    bool m_reconnect = false; // Reconnect after Replug
    QAction* m_sendAction = nullptr;

    TerminalLogFile m_logFile;
    ReconnectWatch m_watch;
    FileSender m_sender;
};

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

#include <array>
#include <memory>

class QAction;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class SendLine;

// The terminal window: raw traffic on a port of its own, TerminalComm, opened with the main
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

    // What activation does: takes over the line from the main port and opens TerminalComm.
    void Form_Activate();
    // Exit: closes TerminalComm and hides the window; the log stays.
    void CloseTerminal();

    SerialLink& terminalComm() { return TerminalComm; }
    TerminalEdit* text1() const { return Text1; }
    QPushButton* command1() const { return Command1; }
    QPushButton* command2() const { return Command2; }
    QToolButton* toolsButton() const { return m_tools; }
    QProgressBar* sendProgress() const { return m_sendProgress; }
    SendLine* sendLine() const { return m_sendLine; }
    TerminalDisplay& view() { return *m_view; }

    // A choice of the Tools menu that is on or off: its caption, its key in the settings, its
    // value until it is first changed, and what it switches. A change is kept at once.
    struct Toggle {
        const char* caption;
        const char* key;
        bool byDefault;
        void (Terminal::*switchTo)(bool on);
        QAction* Terminal::*action;
    };
    static const std::array<Toggle, 3>& toggles();
    QAction* toggleAction(const Toggle& toggle) const { return this->*toggle.action; }

    QAction* hexViewAction() const { return m_hexAction; }
    QAction* timestampsAction() const { return m_timestampsAction; }
    QAction* logToFileAction() const { return m_logAction; }
    QAction* reconnectAction() const { return m_reconnectAction; }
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
    void TerminalComm_OnComm();
    void TerminalComm_Lost(const QString& message);
    void keepForView(const QByteArray& bytes);
    void appendReceived();
    bool Text1_KeyPress(const QKeyEvent& key);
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
    bool writeToPort(QSerialPort* port, const QByteArray& bytes);

    // TerminalTools.cpp
    void createTools();
    void loadToolSettings();
    void showLogMenu(const QPoint& position);
    void setHexView(bool on);
    void setTimestamps(bool on);
    void setReconnect(bool on);
    void LogToFile(bool on);
    bool startLogging(const QString& path);
    void stopLogging(const QString& why);
    void logFailed(const QString& reason);
    void SendFile();
    void sendFinished(const QString& note);

    const SerialLink& m_mainPort;
    SerialLink TerminalComm;
    TerminalEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;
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
    QAction* m_hexAction = nullptr;
    QAction* m_timestampsAction = nullptr;
    QAction* m_logAction = nullptr;
    QAction* m_reconnectAction = nullptr;
    QAction* m_sendAction = nullptr;

    TerminalLogFile m_logFile;
    ReconnectWatch m_watch;
    FileSender m_sender;
};

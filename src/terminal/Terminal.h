#pragma once
#include "SerialLink.h"
#include "TerminalView.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

class QAction;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// The terminal window: raw traffic on a port of its own, TerminalComm, opened with the main
// port's number and settings each time the window is activated.
//
// Its tools (hex view, timestamps, a log file, reconnecting after a replug, sending a file)
// are on the Tools button between Clear and Exit and in the log's context menu, and are kept
// in the settings group "Terminal".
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
    QPlainTextEdit* text1() const { return Text1; }
    QPushButton* command1() const { return Command1; }
    QPushButton* command2() const { return Command2; }
    QToolButton* toolsButton() const { return m_tools; }
    QProgressBar* sendProgress() const { return m_sendProgress; }
    TerminalView& view() { return m_view; }

    QAction* hexViewAction() const { return m_hexAction; }
    QAction* timestampsAction() const { return m_timestampsAction; }
    QAction* logToFileAction() const { return m_logAction; }
    QAction* reconnectAction() const { return m_reconnectAction; }
    QAction* sendFileAction() const { return m_sendAction; }

    bool isLogging() const { return m_logFile.isOpen(); }
    QString logFileName() const { return m_logFile.fileName(); }
    bool isSending() const { return m_sendTimer.isActive(); }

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
    void appendReceived();
    void Text1_KeyPress(const QKeyEvent& key);
    void Form_Resize();
    void showConnected(bool connected);
    void clearLog();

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
    void writeToLog(const QByteArray& bytes);
    void rememberDevice();
    void tryReconnect();
    void SendFile();
    void sendTick();
    void finishSend(const QString& note);
    void abortSend();
    bool writeToPort(QSerialPort* port, const QByteArray& bytes);

    const SerialLink& m_mainPort;
    SerialLink TerminalComm;
    QPlainTextEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;
    TerminalView m_view;
    QList<TerminalView::Chunk> m_pending;
    QTimer m_appendTimer;
    QString m_reportedError; // reported once per showing, not at every reactivation
    bool m_lost = false;     // the port went away while shown: one message, then only a replug reopens it

    QToolButton* m_tools = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QProgressBar* m_sendProgress = nullptr;
    QAction* m_hexAction = nullptr;
    QAction* m_timestampsAction = nullptr;
    QAction* m_logAction = nullptr;
    QAction* m_reconnectAction = nullptr;
    QAction* m_sendAction = nullptr;

    QFile m_logFile;

    QTimer m_reconnectTimer;
    QString m_openedOverride; // what the port was opened with, to open the same again
    QString m_openedDevice;
    QString m_stableName; // its /dev/serial/by-id name, if it has one
    bool m_deviceWentAway = false;

    QFile m_sendFile;
    QTimer m_sendTimer;
    QElapsedTimer m_sendClock;
    qint64 m_sendTotal = 0;
    qint64 m_sendDone = 0;
    qint64 m_sendPacedFrom = 0; // bytes already sent when m_sendClock last started
};

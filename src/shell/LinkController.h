#pragma once
#include "link/SerialLink.h"
#include "link/TransferSession.h"
#include "shell/DialogTransferQuestions.h"
#include "shell/LinkHost.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QKeyEvent;
class Terminal;

// The main window's link: the transfer session on the main port, answered with
// message boxes, and what only the window has: the blink timer of the status message,
// Esc, the Serial Port Configuration command and the terminal window. It publishes the state
// the window's controls follow (LinkBinding).
class LinkController : public QObject {
    Q_OBJECT
public:
    using State = TransferSession::State;

    explicit LinkController(LinkHost& host, QObject* parent = nullptr);
    ~LinkController() override;

    // The main port's configuration, carried through the settings store by the main window.
    int portNumber() const { return m_mainPort.portNumber(); }
    bool setPortNumber(int number, QString* error = nullptr)
    {
        return m_mainPort.setPortNumber(number, error);
    }
    QString portSettings() const { return m_mainPort.settings(); }
    bool setPortSettings(const QString& settings, QString* error = nullptr)
    {
        return m_mainPort.setSettings(settings, error);
    }

    void Download();
    void Upload();
    void Abort() { EndTransfer(); }
    void EndTransfer();
    // The program is ending (a signal): a transfer ends as Abort does and every port of the
    // window closes, the terminal's too, so that no port is left in exclusive mode.
    void releaseLine();
    void SerialPortConfiguration();
    void OpenTerminalWindow();

    // A download whose port would not open stays "running" until Abort, so that Abort shows.
    State state() const;
    bool isUploading() const { return m_session.isUploading(); }
    bool isTransferring() const { return state() != State::Idle; }
    // The status message (Message) and whether it shows now; the blink timer makes it blink.
    QString message() const { return m_message; }
    bool messageVisible() const { return m_messageVisible; }
    // The transfer's progress in percent (0 when none runs).
    int progress() const { return m_progress; }
    // "Down load" and "Download Ticket Block to K4750" are offered exactly when this holds.
    bool canDownload() const { return !isUploading() && m_host.ticketCount() > 0; }

    bool isPortOpen() const { return m_mainPort.isOpen(); }
    QTimer& blinkTimer() { return m_blinkTimer; }
    TransferSession& session() { return m_session; }
    Terminal* terminal() const;
    // The terminal window, created on first use (OpenTerminalWindow shows it modally).
    Terminal* ensureTerminal();

signals:
    void stateChanged(LinkController::State state);
    void messageChanged(const QString& message);
    void messageVisibleChanged(bool visible);
    void progressChanged(int percent);
    // A colon arrived: the list, the block and the editor have been emptied for a new block.
    void blockRestarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setMessage(const QString& message);
    void setMessageVisible(bool visible);
    void setProgress(int percent);
    void blink();
    void onSessionState(State state);
    void onSessionMessage(const QString& message);
    void onBlockRestarted();
    void onFinished(const TransferOutcome& outcome);
    void completeUpload(const TransferOutcome& outcome);
    // What the port said of itself when it opened (a socket:// port runs the server's line
    // settings, not the window's), told once a run for each thing said, after the transfer.
    void tellPortNotice();
    QSet<QString> m_toldNotices;
    void reportError(const QString& title, const QString& text);
    QString cutOffText(const TransferOutcome& outcome) const;
    void applyConfigurationAnswer(const QString& answer);
    void applyDeviceAnswer(const QString& device, const QString& settings);
    bool isMainWindowKey(QObject* receiver) const;
    void yieldLineToTerminal();

    LinkHost& m_host;
    DialogTransferQuestions m_questions;
    TransferSession m_session;
    SerialLink& m_mainPort;
    QTimer m_blinkTimer;
    QPointer<Terminal> m_terminal;
    const QKeyEvent* m_lastEsc = nullptr;
    bool m_abortOffered = false;
    QString m_message;
    bool m_messageVisible = false;
    int m_progress = 0;
};

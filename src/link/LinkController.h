#pragma once
#include "DownloadEngine.h"
#include "LinkHost.h"
#include "SerialLink.h"
#include "UploadCollector.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QKeyEvent;
class Terminal;

// The main window's link: the main port MSComm1, the transfer commands and their state,
// the blink timer Timer1 of Message, Esc, and the terminal window.
class LinkController : public QObject {
    Q_OBJECT
public:
    LinkController(LinkHost& host, const LinkControls& controls, QObject* parent = nullptr);
    ~LinkController() override;

    // MSComm1's configuration, carried through the settings store by the main window.
    int portNumber() const { return MSComm1.portNumber(); }
    bool setPortNumber(int number, QString* error = nullptr) { return MSComm1.setPortNumber(number, error); }
    QString portSettings() const { return MSComm1.settings(); }
    bool setPortSettings(const QString& settings, QString* error = nullptr)
    {
        return MSComm1.setSettings(settings, error);
    }

    void Download();
    void Upload();
    void Abort() { EndTransfer(); }
    void EndTransfer();
    void SerialPortConfiguration();
    void OpenTerminalWindow();

    bool isTransferring() const { return m_download || m_uploading; }
    bool isPortOpen() const { return MSComm1.isOpen(); }
    QTimer& timer1() { return Timer1; }
    Terminal* terminal() const { return m_terminal; }
    // The terminal window, created on first use (OpenTerminalWindow shows it modally).
    Terminal* ensureTerminal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void K4750_Opening();
    void Timer1_Timer();
    void showDownloadProgress(int percent);
    void MSComm1_OnComm();
    void completeUpload();
    void reportLostPort(const QString& message);
    void stopTransfers();
    void applyConfigurationAnswer(const QString& answer);
    bool isMainWindowKey(QObject* receiver) const;

    LinkHost& m_host;
    LinkControls m_controls;
    SerialLink MSComm1;
    QTimer Timer1;
    QPointer<DownloadEngine> m_download;
    bool m_uploading = false;
    UploadCollector m_upload;
    QPointer<Terminal> m_terminal;
    const QKeyEvent* m_lastEsc = nullptr;
};

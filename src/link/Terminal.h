#pragma once
#include "SerialLink.h"

#include <QDialog>
#include <QTimer>

class QPlainTextEdit;
class QPushButton;

// The terminal window: raw traffic on a port of its own, TerminalComm, opened with the main
// port's number and settings each time the window is activated.
class Terminal : public QDialog {
    Q_OBJECT
public:
    Terminal(const SerialLink& mainPort, QWidget* parent = nullptr);

    // What activation does: takes over the line from the main port and opens TerminalComm.
    void Form_Activate();
    // Exit: closes TerminalComm and hides the window; the log stays.
    void CloseTerminal();

    SerialLink& terminalComm() { return TerminalComm; }
    QPlainTextEdit* text1() const { return Text1; }
    QPushButton* command1() const { return Command1; }
    QPushButton* command2() const { return Command2; }

    void reject() override { CloseTerminal(); }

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
    void appendReceived();
    void Text1_KeyPress(const QKeyEvent& key);
    void Form_Resize();
    void showConnected(bool connected);

    const SerialLink& m_mainPort;
    SerialLink TerminalComm;
    QPlainTextEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;
    QByteArray m_pending;
    QTimer m_appendTimer;
    QString m_reportedError; // reported once per showing, not at every reactivation
    bool m_lost = false;     // the port went away while shown: one message, no reopening until Exit
};

#pragma once
#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP while a port may be open. Ended at once, the program would leave
// the port in exclusive mode (TIOCEXCL) for as long as anything else keeps the device open (a
// pseudo-terminal's maker, a modem manager), and every other program would be refused it. While
// an object of this class lives, such a signal is only noted by its handler (a byte down a pipe:
// nothing else is safe there) and arrived() is emitted from the event loop, so that the receiver
// can end its transfers and close its ports; endAs() then ends the program as the signal
// would have, with the signal's status. A second signal of the same kind before that ends the
// program at once, so that a program that does not get round to it can still be stopped.
// A signal that was ignored when the object was made (nohup, a background job) stays ignored.
// One object at a time.
class EndingSignals : public QObject {
    Q_OBJECT
public:
    explicit EndingSignals(QObject* parent = nullptr);
    ~EndingSignals() override; // the signals' earlier dispositions come back

    // The signal that has arrived, 0 while none has; also before arrived() has been emitted.
    static int received();
    // "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
    static QString name(int signal);
    // Ends the program as the signal does by default: the parent sees it ended by the signal.
    [[noreturn]] static void endAs(int signal);

signals:
    void arrived(int signal);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};

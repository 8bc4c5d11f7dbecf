#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

class SerialLink;

// Watches for a port's device while the port is not open, and opens the port again once the
// device has been away and is back: under the same path, or under its /dev/serial/by-id name
// when the adapter comes back as another device; or, when another program held the device,
// once that program has let go of it. A device that is there but fails otherwise is not
// opened over and over (each try would toggle its modem lines); only its return counts.
class ReconnectWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 500;

    explicit ReconnectWatch(SerialLink& port, QObject* parent = nullptr);

    // Takes note of the device the port is set to open, and its stable name if it has one.
    void remember();
    void start();
    void stop();
    bool isWatching() const { return m_timer.isActive(); }
    // Another program held the device when the watch started: the port opens once it lets go.
    bool isWaitingForHolder() const { return isWatching() && m_held; }

signals:
    void reopened(); // the port is open again

private:
    void poll();
    bool heldByAnother() const;

    SerialLink& m_port;
    QTimer m_timer;
    QString m_override; // what the port was set to, to set the same again
    QString m_device;
    QString m_stableName;
    bool m_away = false;
    bool m_held = false;
};

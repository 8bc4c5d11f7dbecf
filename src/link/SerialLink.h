#pragma once
#include "link/LinkStream.h"
#include "link/OpenError.h"
#include "link/PortLock.h"
#include "link/SerialSettings.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

class QEventLoop;
class QSocketNotifier;
class NetworkStream;

// A serial port as the windows use it (the main port, the terminal's port): a port number and a settings
// string that are validated when set, and open/close. Every open makes a new stream session,
// so a transfer holding an old session can never write to a port opened since.
class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(qint64 receiveBufferSize, QObject* parent = nullptr);
    ~SerialLink() override;

    int portNumber() const { return m_portNumber; }
    // Port numbers run from 1 to 65535; the device is looked up when the port opens.
    static constexpr int LastPortNumber = 65535;
    static bool isPortNumber(int number) { return number >= 1 && number <= LastPortNumber; }
    // Refuses a number outside 1 to 65535.
    bool setPortNumber(int number, QString* error = nullptr);
    QString settings() const { return m_settingsText; }
    bool setSettings(const QString& settings, QString* error = nullptr);
    SerialSettings lineSettings() const { return m_settings; }

    // A device path given directly (the command line's --device) instead of the port number.
    void setDevice(const QString& device) { m_device = device; }
    QString deviceOverride() const { return m_device; }
    QString device() const;
    QString label() const; // "COM1 (/dev/ttyS0)"
    // What an open failure advises: the window's Serial Port Configuration, or --device.
    void setAdvice(DeviceAdvice advice) { m_advice = advice; }

    // A device named as rfc2217://HOST:PORT or socket://HOST:PORT is reached over the network:
    // open() then waits for the connection and the negotiation (the event loop runs meanwhile),
    // at most this long, and cancelOpening() ends the wait.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    static constexpr int DefaultConnectTimeoutMs = 10000;
    void cancelOpening();
    bool isOpening() const { return m_opening != nullptr; }
    // The last open failed because cancelOpening() ended it.
    bool openWasAbandoned() const { return m_openCancelled; }
    // Said once for an open port whose line the program does not set (socket://); else empty.
    QString notice() const { return m_notice; }

    // Opens the device only when no other program has it (its flock, its lock file, a tty's
    // exclusive mode), and takes the same locks for us.
    bool open(QString* error);
    // Drops whatever is still queued, in the program and in the OS.
    void close();
    bool isOpen() const { return m_session && m_session->isOpen(); }
    // The open session, nullptr when closed.
    LinkStream* session() const { return isOpen() ? m_session.data() : nullptr; }

    // From the next open, the device is read by the link itself, in batches: the first bytes
    // after a quiet spell at once, then while bytes keep coming one read every `ms`, where
    // Qt's own reading wakes the program at every arrival. session() is then for writing, and
    // what arrives is taken with readAll(). 0 leaves the reading to Qt.
    // A batch holds at most MaxBatchBytes; while the device has more, the next batch is read at
    // the next turn of the event loop.
    void setBatchedReading(int ms) { m_batchMs = ms; }
    static constexpr qsizetype MaxBatchBytes = 64 * 1024;
    // Everything received and not yet taken, in either way of reading.
    QByteArray readAll();

signals:
    void connecting(const QString& status); // "Connecting to 10.1.2.3:4001..."
    void received();                        // characters are waiting: readAll() takes them
    void lost(const QString& message);      // the device went away or failed; the port is closed

private:
    void onError(QSerialPort::SerialPortError error);
    void lose(const QString& reason);
    bool openReader(const QString& path);
    bool openNetwork(QString* error);
    void closeReader();
    void readBatch();

    qint64 m_receiveBufferSize;
    int m_portNumber = 1;
    QString m_settingsText = DefaultSerialSettings;
    SerialSettings m_settings = DefaultLineSettings();
    QString m_device;
    DeviceAdvice m_advice = DeviceAdvice::Window;
    QString m_openedPath; // the device as found, while open
    QPointer<LinkStream> m_session;
    QPointer<QSerialPort> m_serial; // the local port inside the session, when it is one
    PortLock m_lock;

    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    QEventLoop* m_opening = nullptr;
    bool m_openCancelled = false;
    QString m_notice;
    bool m_network = false; // the open session is a network port

    int m_batchMs = 0;
    int m_readFd = -1; // the link's own reading, opened before Qt makes the device exclusive
    QSocketNotifier* m_readable = nullptr;
    QTimer m_batchTimer;
    QByteArray m_read;
};

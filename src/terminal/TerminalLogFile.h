#pragma once
#include <QFile>
#include <QObject>

// The session as a file: every byte received and every byte sent, exactly as on the line,
// appended as it happens. Nothing shown in the window is missing from it, and it keeps what
// the scroll-back drops.
class TerminalLogFile : public QObject {
    Q_OBJECT
public:
    // What becomes of a file that is there already.
    enum class Opening { Append, Replace };

    explicit TerminalLogFile(QObject* parent = nullptr);
    ~TerminalLogFile() override;

    // Starts writing to path, a regular file or a new one; false when it cannot be written or
    // is something else (a FIFO, a device, a folder), with the reason in errorString. Opening
    // never waits: a FIFO with no reader is refused, not waited on.
    bool start(const QString& path, Opening opening = Opening::Append);
    void stop();
    bool isLogging() const { return m_file.isOpen(); }
    QString fileName() const { return m_name; }
    // Why the last start failed, without the file's name.
    QString errorString() const { return m_error; }

    void write(const QByteArray& bytes);

signals:
    // A write failed (a full disk, a file that may not grow); logging has stopped.
    void failed(const QString& reason);

private:
    QFile m_file; // opened on a descriptor, so it has no name of its own
    QString m_name;
    QString m_error;
};

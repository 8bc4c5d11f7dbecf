#pragma once
#include <QFile>
#include <QObject>

// The session as a file: every byte received and every byte typed, exactly as on the line,
// appended as it happens. Nothing shown in the window is missing from it, and it keeps what
// the scroll-back drops.
class TerminalLogFile : public QObject {
    Q_OBJECT
public:
    explicit TerminalLogFile(QObject* parent = nullptr);
    ~TerminalLogFile() override;

    // Appends to the file; false when it cannot be opened for writing (errorString says why).
    bool start(const QString& path);
    void stop();
    bool isLogging() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.fileName(); }
    QString errorString() const { return m_file.errorString(); }

    void write(const QByteArray& bytes);

signals:
    // A write failed (a full disk, a file that may not grow); logging has stopped.
    void failed(const QString& reason);

private:
    QFile m_file;
};

#pragma once
#include <QFile>
#include <QObject>
#include <QPointer>

#include <memory>

class PacedWriter;
class LinkStream;

// Send File: a file's bytes at the line's pace through the link's paced writer. Progress and
// the end follow what has gone out on the line; stopping drops what the port still holds.
class FileSender : public QObject {
    Q_OBJECT
public:
    explicit FileSender(QObject* parent = nullptr);
    ~FileSender() override;

    // False, with the reason, when the file cannot be read or is no regular file.
    bool start(const QString& path, LinkStream* port, double charactersPerSecond, QString* error);
    // Ends the sending at once; `why` is added to the closing note when it is not empty.
    void stop(const QString& why = QString());
    bool isSending() const { return m_writer != nullptr; }
    qint64 totalBytes() const { return m_total; }
    QString fileName() const { return m_file.fileName(); }
    // Says (through sent) what has reached the line since it last did: called before anything
    // else is logged, so that the log keeps the order of the line.
    void catchUp();

signals:
    void started(qint64 total); // the file is open; its bytes go out from now on
    void progress(int percent);
    // The closing note: "Sent ..." or "Sending stopped after ...". Sent once per start.
    void finished(const QString& note);
    // Bytes of the file that have gone out on the line, in order, each once; at the end what
    // the far end got, also when the sending is stopped.
    void sent(const QByteArray& bytes);

private:
    void end(const QString& note);
    void say(qint64 upTo);

    QFile m_file;
    std::unique_ptr<QIODevice> m_reader; // what the writer reads the file through
    QByteArray m_unsaid;                 // read for the line, not yet said to have gone out
    qint64 m_said = 0;
    QPointer<LinkStream> m_port;
    PacedWriter* m_writer = nullptr;
    qint64 m_total = 0;
};

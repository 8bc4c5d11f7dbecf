#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// What the terminal window needs of its view: received bytes in, the user's typing and the
// program's notes shown, and the view switches. The window talks to its view only through
// this, so a view that draws differently can take TerminalView's place.
class TerminalDisplay {
public:
    struct Chunk {
        qint64 atMs = 0; // local time of arrival, ms since the epoch
        QByteArray bytes;
        qint64 untilMs = 0; // arrival of the last bytes when bursts were merged, else 0
        qint64 lastMs() const { return untilMs ? untilMs : atMs; }
    };

    virtual ~TerminalDisplay() = default;

    virtual void setScrollback(qint64 characters) = 0;
    virtual qint64 scrollback() const = 0;
    virtual void setTimestamps(bool on) = 0;
    virtual bool timestamps() const = 0;
    // Shows the received bytes as hexadecimal, or the text log again; nothing is lost either way.
    virtual void setHex(bool on) = 0;
    virtual bool hex() const = 0;

    // Received bytes, a batch at a time.
    virtual void appendReceived(const QList<Chunk>& chunks) = 0;
    // Bytes that went out as typing, which the view's control has not shown by itself (a
    // paste, the send line, a key while the hex view is shown): shown as typing shows them.
    virtual void showTyped(const QByteArray& bytes) = 0;
    // A line of the program's own, such as a lost or regained port.
    virtual void appendNote(const QString& text) = 0;
    // Clear: both views and the kept bytes.
    virtual void clear() = 0;
    // The text log (received text, typing and notes), whichever view is shown.
    virtual QString textLog() const = 0;
};

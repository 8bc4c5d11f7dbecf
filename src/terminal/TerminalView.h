#pragma once
#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalLines.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <deque>

class TerminalEdit;

// What the terminal shows, kept cheap whatever arrives: a batch costs what its own bytes
// cost, never what the line or the log before it holds. The text is kept as lines
// (TerminalLines); the control (TerminalEdit) draws only the lines on screen.
//
// - A line longer than CutWidth characters is cut into lines of that width, so that no line
//   the control lays out is ever one endless line.
// - The log holds at most a scroll-back of characters; beyond it the oldest lines go, and
//   the log says so once.
// - The received bytes are also kept (within the same bound) so that the hex view can be
//   switched on at any time and show what came before.
class TerminalView : public TerminalDisplay {
public:
    static constexpr int CutWidth = 256;
    static constexpr qint64 DefaultScrollback = 2'000'000;
    static constexpr qint64 MinimumScrollback = 4096;
    // A gap this long between bursts starts a new time-stamped line.
    static constexpr qint64 PauseMs = 250;

    explicit TerminalView(TerminalEdit* edit);
    ~TerminalView() override;
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    void setScrollback(qint64 characters) override;
    qint64 scrollback() const override { return m_scrollback; }
    void setTimestamps(bool on) override { m_timestamps = on; }
    bool timestamps() const override { return m_timestamps; }
    void setHex(bool on) override;
    bool hex() const override { return m_hex; }

    void appendReceived(const QList<Chunk>& chunks) override;
    // In the text view at the caret, as the control puts typed keys; with the hex view shown,
    // at the end of the text log.
    void showTyped(const QByteArray& bytes) override;
    void appendNote(const QString& text) override;
    void clear() override;
    QString textLog() const override;

    const TerminalLines& textLines() const { return m_text; }
    const TerminalLines& hexLines() const { return m_hexLines; }

    // "12:34:56.789" for a time in ms since the epoch, local time.
    static QString stampFor(qint64 atMs);
    // One hex line: "41 42 0D          AB." (16 columns of hex, then the printable characters).
    static QString hexLine(const QByteArray& bytes);

private:
    static void appendHexLine(QString& out, const QByteArray& bytes);
    const QString& stamp(qint64 atMs); // "[12:34:56.789] "
    void insertAtEnd(TerminalLines& lines, const QString& text);
    void noteBeforeLastLine(TerminalLines& lines, const QString& line);
    void appendText(const QList<Chunk>& chunks);
    void appendHex(const QList<Chunk>& chunks);
    void rebuildHex();
    void keepReceived(const QList<Chunk>& chunks);
    void trim(TerminalLines& lines);
    void followEnd();

    TerminalEdit* m_edit;
    TerminalLines m_text;
    TerminalLines m_hexLines;
    QMetaObject::Connection m_edited;
    qint64 m_scrollback = DefaultScrollback;
    bool m_timestamps = false;
    bool m_hex = false;
    bool m_dropSaid = false;
    bool m_lastWasCr = false;
    qint64 m_lastReceivedMs = 0;

    std::deque<Chunk> m_received; // for the hex view, at most receivedLimit() bytes
    qint64 m_receivedBytes = 0;
    qint64 receivedLimit() const { return m_scrollback / 5; } // its hex view fits the scroll-back

    QByteArray m_hexLine; // the hex view's last, unfinished line
    QString m_hexStamp;
    qint64 m_stampMs = 0;
    QString m_stamp;
    qint64 m_lastHexMs = 0;
};

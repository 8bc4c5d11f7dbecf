#pragma once
#include "terminal/TerminalDisplay.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>

class QPlainTextEdit;
class QTextDocument;

// What the terminal shows, kept cheap whatever arrives: a batch costs what its own bytes
// cost, never what the line or the log before it holds.
//
// - A line longer than CutWidth characters is cut into blocks of that width, so laying out
//   the newest block never means laying out one endless line.
// - The log holds at most a scroll-back of characters; beyond it the oldest blocks go, and
//   the log says so once.
// - The received bytes are also kept (within the same bound) so that the hex view can be
//   switched on at any time and show what came before.
class TerminalView : public TerminalDisplay {
public:
    static constexpr int CutWidth = 256;
    // Blocks this far above the newest (or twice a screenful) keep their layouts; older ones,
    // painted once as they passed through the view, give them back.
    static constexpr int KeptLayouts = 64;
    static constexpr qint64 DefaultScrollback = 2'000'000;
    static constexpr qint64 MinimumScrollback = 4096;
    // A gap this long between bursts starts a new time-stamped line.
    static constexpr qint64 PauseMs = 250;

    explicit TerminalView(QPlainTextEdit* edit);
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

    QTextDocument* textDocument() const { return m_text; }
    QTextDocument* hexDocument() const { return m_hexDoc; }

    // "12:34:56.789" for a time in ms since the epoch, local time.
    static QString stampFor(qint64 atMs);
    // One hex line: "41 42 0D          AB." (16 columns of hex, then the printable characters).
    static QString hexLine(const QByteArray& bytes);

private:
    void insertAtEnd(QTextDocument* doc, const QString& text);
    void appendText(const QList<Chunk>& chunks);
    void appendHex(const QList<Chunk>& chunks);
    void rebuildHex();
    void keepReceived(const QList<Chunk>& chunks);
    void trim(QTextDocument* doc);
    void followEnd();
    void releaseLayouts(QTextDocument* doc, int* from);

    QPlainTextEdit* m_edit;
    QTextDocument* m_text;
    QTextDocument* m_hexDoc;
    qint64 m_scrollback = DefaultScrollback;
    bool m_timestamps = false;
    bool m_hex = false;
    bool m_dropSaid = false;
    bool m_lastWasCr = false;
    qint64 m_lastReceivedMs = 0;
    int m_textLaidOutFrom = 0; // blocks before these have had their layouts released
    int m_hexLaidOutFrom = 0;

    std::deque<Chunk> m_received; // for the hex view, at most receivedLimit() bytes
    qint64 m_receivedBytes = 0;
    qint64 receivedLimit() const { return m_scrollback / 5; } // its hex view fits the scroll-back

    QByteArray m_hexLine; // the hex view's last, unfinished line
    QString m_hexStamp;
    qint64 m_lastHexMs = 0;
};

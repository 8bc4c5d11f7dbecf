#include "terminal/TerminalView.h"

#include "codec/Cp1252.h"
#include "terminal/TerminalEdit.h"

#include <QDateTime>

#include <utility>

namespace {
constexpr int HexColumns = 16;
} // namespace

TerminalView::TerminalView(TerminalEdit* edit) : m_edit(edit)
{
    edit->setLines(&m_text);
    // What the user types into the log counts against the scroll-back too.
    m_edited = QObject::connect(edit, &TerminalEdit::edited, edit, [this] {
        if (!m_hex)
            trim(m_text);
    });
}

TerminalView::~TerminalView()
{
    // The connection's context is the edit, while its lambda uses this object, so it would outlive
    // the view. The edit must also let go of lines that are about to be destroyed.
    QObject::disconnect(m_edited);
    m_edit->setLines(nullptr);
}

// Takes effect at the next trim; nothing is dropped here.
void TerminalView::setScrollback(qint64 characters)
{
    m_scrollback = std::max(characters, MinimumScrollback);
}

QString TerminalView::stampFor(qint64 atMs)
{
    return QDateTime::fromMSecsSinceEpoch(atMs).time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString TerminalView::hexLine(const QByteArray& bytes)
{
    QString line;
    appendHexLine(line, bytes);
    return line;
}

// Takes up to HexColumns bytes. Missing cells are padded with blanks, so the characters start at
// column 49 in a short line too: the bytes 41 0A give two cells, fourteen blank ones, a space and
// "A.", 51 characters in all.
void TerminalView::appendHexLine(QString& out, const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype at = out.size();
    // Exactly as many characters as are written through the pointer below: three for each cell,
    // one space, and one for each byte.
    out.resize(at + HexColumns * 3 + 1 + bytes.size());
    QChar* p = out.data() + at;
    for (int i = 0; i < HexColumns; ++i) {
        if (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            *p++ = QLatin1Char(digits[b >> 4]);
            *p++ = QLatin1Char(digits[b & 15]);
        } else {
            *p++ = QLatin1Char(' ');
            *p++ = QLatin1Char(' ');
        }
        *p++ = QLatin1Char(' ');
    }
    *p++ = QLatin1Char(' ');
    // Bytes from 0x80 up become dots whether char is signed or not: they are either negative or
    // not below 0x7F.
    for (const char c : bytes)
        *p++ = (c >= 0x20 && c < 0x7F) ? QLatin1Char(c) : QLatin1Char('.');
}

// The reference is to the cached stamp and changes with the next call for another time. The test
// for an empty stamp covers a first call whose time happens to equal the initial m_stampMs.
const QString& TerminalView::stamp(qint64 atMs)
{
    // The lines of one batch share its time: formatting a local time costs more than the line.
    if (atMs != m_stampMs || m_stamp.isEmpty()) {
        m_stampMs = atMs;
        m_stamp = QLatin1Char('[') + stampFor(atMs) + QLatin1String("] ");
    }
    return m_stamp;
}

void TerminalView::insertAtEnd(TerminalLines& lines, const QString& text)
{
    if (text.isEmpty())
        return;
    lines.append(text);
    trim(lines);
}

void TerminalView::followEnd()
{
    m_edit->followEnd();
}

void TerminalView::appendReceived(const QList<Chunk>& chunks)
{
    if (chunks.isEmpty())
        return;
    // Kept even while the text is shown, since setHex builds the hex view from these records.
    keepReceived(chunks);
    appendText(chunks);
    if (m_hex)
        appendHex(chunks);
    followEnd();
}

void TerminalView::appendText(const QList<Chunk>& chunks)
{
    QString out;
    // Counts what already stands in the last line, stamps and typed characters included, so a line
    // continued by this batch is cut at the same width.
    int column = int(m_text.lastLine().size());
    for (const Chunk& chunk : chunks) {
        if (m_timestamps && column > 0 && m_lastReceivedMs > 0 && chunk.atMs - m_lastReceivedMs >= PauseMs) {
            out += QLatin1Char('\n'); // a burst after a pause gets a line and a time of its own
            column = 0;
        }
        m_lastReceivedMs = chunk.lastMs();
        out.reserve(out.size() + chunk.bytes.size() + chunk.bytes.size() / CutWidth + 16);
        for (const char byte : chunk.bytes) {
            const QChar c = Cp1252::toUnicode(static_cast<unsigned char>(byte));
            if (c == QLatin1Char('\n') && m_lastWasCr) {
                m_lastWasCr = false; // CR LF is one line end, even when a batch splits it
                continue;
            }
            m_lastWasCr = c == QLatin1Char('\r');
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                out += QLatin1Char('\n');
                column = 0;
                continue;
            }
            // The stamp waits for the first character of a line, so empty lines get none. Its 15
            // characters count towards CutWidth.
            if (column == 0 && m_timestamps) {
                out += stamp(chunk.atMs);
                column = int(m_stamp.size());
            } else if (column >= CutWidth) {
                // A cut is no line end from the device: the character below fills column 0 at
                // once, so the continuation gets no stamp.
                out += QLatin1Char('\n');
                column = 0;
            }
            out += c;
            ++column;
        }
    }
    insertAtEnd(m_text, out);
}

void TerminalView::appendHex(const QList<Chunk>& chunks)
{
    // The unfinished last line is written again with the new bytes; finished lines stay.
    QString out;
    for (const Chunk& chunk : chunks) {
        if (m_timestamps && !m_hexLine.isEmpty() && chunk.atMs - m_lastHexMs >= PauseMs) {
            out += m_hexStamp;
            appendHexLine(out, m_hexLine);
            out += QLatin1Char('\n');
            m_hexLine.resize(0); // keeps its buffer: clear() would free it at every line
        }
        m_lastHexMs = chunk.lastMs();
        out.reserve(out.size() + chunk.bytes.size() * 5 + 64);
        for (const char b : chunk.bytes) {
            if (m_hexLine.size() == HexColumns) {
                out += m_hexStamp;
                appendHexLine(out, m_hexLine);
                out += QLatin1Char('\n');
                m_hexLine.resize(0);
            }
            if (m_hexLine.isEmpty()) {
                if (m_timestamps)
                    m_hexStamp = stamp(chunk.atMs);
                else
                    m_hexStamp.clear();
            }
            m_hexLine += b;
        }
    }
    if (!m_hexLine.isEmpty()) {
        out += m_hexStamp;
        appendHexLine(out, m_hexLine);
    }
    const qsizetype lineEnd = out.indexOf(QLatin1Char('\n'));
    m_hexLines.setLastLine(out.left(lineEnd < 0 ? out.size() : lineEnd));
    if (lineEnd >= 0)
        m_hexLines.append(QStringView(out).mid(lineEnd));
    trim(m_hexLines);
}

void TerminalView::keepReceived(const QList<Chunk>& chunks)
{
    for (const Chunk& chunk : chunks) {
        // Bursts closer than a pause share one record (and its time): a byte a notification
        // must not cost a record each.
        if (!m_received.empty() && chunk.atMs - m_received.back().lastMs() < PauseMs &&
            m_received.back().bytes.size() < 4096) {
            m_received.back().bytes += chunk.bytes;
            m_received.back().untilMs = chunk.lastMs();
        } else
            m_received.push_back(chunk);
        m_receivedBytes += chunk.bytes.size();
    }
    // Whole records go first, then the front of the oldest one left. With a limit of 100 and
    // records of 30, 40 and 70 bytes, the first is dropped (110 left) and 10 bytes are cut from
    // the second.
    while (m_receivedBytes > receivedLimit() && !m_received.empty()) {
        Chunk& first = m_received.front();
        const qint64 excess = m_receivedBytes - receivedLimit();
        if (excess >= first.bytes.size()) {
            m_receivedBytes -= first.bytes.size();
            m_received.pop_front();
        } else {
            first.bytes.remove(0, excess);
            m_receivedBytes -= excess;
        }
    }
}

// Starts appendHex from a blank state. Only received bytes come back: notes in the hex view are
// lost, and bytes that share a record share its time.
void TerminalView::rebuildHex()
{
    m_hexLines.clear();
    m_hexLine.clear();
    m_hexStamp.clear();
    m_lastHexMs = 0;
    const QList<Chunk> kept(m_received.begin(), m_received.end());
    appendHex(kept);
}

void TerminalView::setHex(bool on)
{
    if (on == m_hex)
        return;
    m_hex = on;
    // Rebuilt before the edit is pointed at the lines, because they are not kept up while the text
    // is shown.
    if (on)
        rebuildHex();
    m_edit->setLines(on ? &m_hexLines : &m_text);
    m_edit->setReadOnly(on); // keys still go out; the hex view itself is not edited
    followEnd();
}

// Typed text goes in at the caret, or at the end of the text while hex is shown. Characters gather
// in a run that is inserted at a backspace or at the end: "ab", backspace, "c" inserts "ab",
// removes the "b" and then inserts "c".
void TerminalView::showTyped(const QByteArray& bytes)
{
    TerminalLines::Position at = m_hex ? m_text.end() : m_edit->caret();
    QString run;
    bool lastWasCr = false;
    for (const char b : bytes) {
        if (b == 8) {
            // Backspace takes back a character of the line, never the line end before it.
            at = m_text.insert(at, std::exchange(run, {}));
            if (at.column > 0) {
                m_text.remove({at.line, at.column - 1}, at);
                --at.column;
            }
        } else if (b == '\n' && lastWasCr) {
            // CR LF is one line end
        } else {
            run += b == '\r' || b == '\n' ? QChar(QLatin1Char('\n'))
                                          : Cp1252::toUnicode(static_cast<unsigned char>(b));
        }
        lastWasCr = b == '\r';
    }
    at = m_text.insert(at, run);
    // The caret may be set before trimming, since line numbers stay the same when older lines are
    // dropped.
    if (!m_hex)
        m_edit->setCaret(at);
    trim(m_text);
    m_edit->changed();
}

QString TerminalView::textLog() const
{
    return m_text.text();
}

void TerminalView::appendNote(const QString& text)
{
    const QString line = QStringLiteral("--- ") + text + QStringLiteral(" ---\n");
    // A note starts on a line of its own, without leaving a blank one when the last line is
    // already empty, and its own line end keeps later text off it.
    insertAtEnd(m_text, (m_text.lastLine().isEmpty() ? QString() : QStringLiteral("\n")) + line);
    if (m_hex) {
        // The note closes the unfinished hex line; the next bytes start a new one.
        m_hexLines.append((m_hexLines.lastLine().isEmpty() ? QString() : QStringLiteral("\n")) + line);
        m_hexLine.clear();
        trim(m_hexLines);
    }
    followEnd();
}

// Resets the carried state along with the lines, so the next byte is treated as the first; the hex
// choice, timestamps and scroll-back stay.
void TerminalView::clear()
{
    m_text.clear();
    m_hexLines.clear();
    m_received.clear();
    m_receivedBytes = 0;
    m_hexLine.clear();
    m_hexStamp.clear();
    m_dropSaid = false;
    m_lastWasCr = false;
    m_lastReceivedMs = 0;
    m_lastHexMs = 0;
    m_edit->changed();
}

void TerminalView::trim(TerminalLines& lines)
{
    if (lines.characters() <= m_scrollback)
        return;
    // Drop a little more than the excess, whole lines, so that trimming is not paid at every batch.
    if (lines.dropOldest(m_scrollback - m_scrollback / 64) == 0)
        return;
    if (!m_dropSaid) {
        m_dropSaid = true;
        const QString note =
            QStringLiteral(
                "--- The log holds the newest %1 characters; older text is dropped from the top ---")
                .arg(m_scrollback);
        noteBeforeLastLine(m_text, note);
        if (m_hex)
            noteBeforeLastLine(m_hexLines, note);
        trim(lines); // the note counts too
    }
}

void TerminalView::noteBeforeLastLine(TerminalLines& lines, const QString& line)
{
    // Dropping old text is no event in the stream: its note goes at the start of the line
    // still arriving, which goes on whole (its time stamp, its hex columns) below the note.
    const qint64 last = lines.last();
    lines.insert({last, 0}, line + QLatin1Char('\n'));
    if (m_edit->lines() == &lines)
        m_edit->linesInserted(last, 1);
}

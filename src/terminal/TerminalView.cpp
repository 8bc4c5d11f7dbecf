#include "terminal/TerminalView.h"

#include "codec/Cp1252.h"

#include <QDateTime>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <utility>

namespace {
constexpr int HexColumns = 16;

// Current length of the last block, in characters: what a new character would extend.
int lastLineLength(const QTextDocument* doc)
{
    return doc->lastBlock().length() - 1;
}
} // namespace

TerminalView::TerminalView(QPlainTextEdit* edit)
    : m_edit(edit), m_text(new QTextDocument(edit)), m_hexDoc(new QTextDocument(edit))
{
    // Both documents belong to the edit itself: one its control owned would be deleted at
    // the first switch of views.
    m_text->setDocumentLayout(new QPlainTextDocumentLayout(m_text));
    m_text->setDefaultFont(edit->font());
    edit->setDocument(m_text);
    // Appended text must not pile up as undo steps: that is memory without bound.
    m_text->setUndoRedoEnabled(false);
    m_hexDoc->setUndoRedoEnabled(false);
    m_hexDoc->setDocumentLayout(new QPlainTextDocumentLayout(m_hexDoc));
}

TerminalView::~TerminalView() = default;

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
    static const char digits[] = "0123456789ABCDEF";
    QString line;
    line.reserve(HexColumns * 4 + 2);
    for (int i = 0; i < HexColumns; ++i) {
        if (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            line += QLatin1Char(digits[b >> 4]);
            line += QLatin1Char(digits[b & 15]);
        } else {
            line += QLatin1String("  ");
        }
        line += QLatin1Char(' ');
    }
    line += QLatin1Char(' ');
    for (const char c : bytes)
        line += (c >= 0x20 && c < 0x7F) ? QLatin1Char(c) : QLatin1Char('.');
    return line;
}

void TerminalView::insertAtEnd(QTextDocument* doc, const QString& text)
{
    if (text.isEmpty())
        return;
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    trim(doc);
}

void TerminalView::followEnd()
{
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
}

void TerminalView::appendReceived(const QList<Chunk>& chunks)
{
    if (chunks.isEmpty())
        return;
    keepReceived(chunks);
    appendText(chunks);
    if (m_hex)
        appendHex(chunks);
    followEnd();
    releaseLayouts(m_text, &m_textLaidOutFrom);
    if (m_hex)
        releaseLayouts(m_hexDoc, &m_hexLaidOutFrom);
}

void TerminalView::releaseLayouts(QTextDocument* doc, int* from)
{
    // Those that can be on screen keep theirs, or every paint would lay them out again.
    const int lines = m_edit->viewport()->height() / std::max(1, m_edit->fontMetrics().lineSpacing());
    const int upTo = doc->blockCount() - std::max(KeptLayouts, 2 * lines);
    if (*from >= upTo)
        return;
    *from = std::max(*from, 0);
    QTextBlock block = doc->findBlockByNumber(*from);
    for (int n = *from; n < upTo && block.isValid(); ++n, block = block.next())
        if (QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
            // An empty layout pass frees the shaped glyphs that painting left behind; the
            // block is laid out again if it is ever scrolled back into view.
            layout->beginLayout();
            layout->endLayout();
        }
    *from = upTo;
}

void TerminalView::appendText(const QList<Chunk>& chunks)
{
    QString out;
    int column = lastLineLength(m_text);
    for (const Chunk& chunk : chunks) {
        const QString text = Cp1252::decode(chunk.bytes);
        if (m_timestamps && column > 0 && m_lastReceivedMs > 0 && chunk.atMs - m_lastReceivedMs >= PauseMs) {
            out += QLatin1Char('\n'); // a burst after a pause gets a line and a time of its own
            column = 0;
        }
        m_lastReceivedMs = chunk.lastMs();
        out.reserve(out.size() + text.size() + text.size() / CutWidth + 16);
        for (const QChar c : text) {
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
            if (column == 0 && m_timestamps) {
                const QString stamp = QLatin1Char('[') + stampFor(chunk.atMs) + QLatin1String("] ");
                out += stamp;
                column = int(stamp.size());
            } else if (column >= CutWidth) {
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
            out += m_hexStamp + hexLine(m_hexLine) + QLatin1Char('\n');
            m_hexLine.clear();
        }
        m_lastHexMs = chunk.lastMs();
        for (const char b : chunk.bytes) {
            if (m_hexLine.size() == HexColumns) {
                out += m_hexStamp + hexLine(m_hexLine) + QLatin1Char('\n');
                m_hexLine.clear();
            }
            if (m_hexLine.isEmpty())
                m_hexStamp =
                    m_timestamps ? QLatin1Char('[') + stampFor(chunk.atMs) + QLatin1String("] ") : QString();
            m_hexLine += b;
        }
    }
    if (!m_hexLine.isEmpty())
        out += m_hexStamp + hexLine(m_hexLine);
    QTextCursor cursor(m_hexDoc);
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(out);
    trim(m_hexDoc);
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

void TerminalView::rebuildHex()
{
    m_hexDoc->clear();
    m_hexLaidOutFrom = 0;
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
    if (on) {
        m_hexDoc->setDefaultFont(m_edit->font());
        rebuildHex();
    }
    m_edit->setDocument(on ? m_hexDoc : m_text);
    m_edit->setReadOnly(on); // keys still go out; the hex view itself is not edited
    followEnd();
}

void TerminalView::showTyped(const QByteArray& bytes)
{
    QTextCursor cursor = m_hex ? QTextCursor(m_text) : m_edit->textCursor();
    if (m_hex)
        cursor.movePosition(QTextCursor::End);
    QString run;
    bool lastWasCr = false;
    for (const char b : bytes) {
        if (b == 8) {
            // Backspace takes back a character of the line, never the line end before it.
            cursor.insertText(std::exchange(run, {}));
            if (cursor.positionInBlock() > 0)
                cursor.deletePreviousChar();
        } else if (b == '\n' && lastWasCr) {
            // CR LF is one line end
        } else {
            run += b == '\r' || b == '\n' ? QChar(QLatin1Char('\n'))
                                          : Cp1252::toUnicode(static_cast<unsigned char>(b));
        }
        lastWasCr = b == '\r';
    }
    cursor.insertText(run);
    if (!m_hex)
        m_edit->setTextCursor(cursor);
    trim(m_text);
}

QString TerminalView::textLog() const
{
    return m_text->toPlainText();
}

void TerminalView::appendNote(const QString& text)
{
    const QString line = QStringLiteral("--- ") + text + QStringLiteral(" ---\n");
    insertAtEnd(m_text, (lastLineLength(m_text) > 0 ? QStringLiteral("\n") : QString()) + line);
    if (m_hex) {
        // The note closes the unfinished hex line; the next bytes start a new one.
        QTextCursor cursor(m_hexDoc);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText((lastLineLength(m_hexDoc) > 0 ? QStringLiteral("\n") : QString()) + line);
        m_hexLine.clear();
        trim(m_hexDoc);
    }
    followEnd();
}

void TerminalView::clear()
{
    m_text->clear();
    m_hexDoc->clear();
    m_received.clear();
    m_receivedBytes = 0;
    m_hexLine.clear();
    m_hexStamp.clear();
    m_dropSaid = false;
    m_lastWasCr = false;
    m_lastReceivedMs = 0;
    m_lastHexMs = 0;
    m_textLaidOutFrom = 0;
    m_hexLaidOutFrom = 0;
}

void TerminalView::trim(QTextDocument* doc)
{
    const qint64 count = doc->characterCount();
    if (count <= m_scrollback)
        return;
    // Drop a little more than the excess, whole blocks, so that trimming is not paid at every batch.
    const qint64 target = m_scrollback - m_scrollback / 64;
    const QTextBlock keepFrom = doc->findBlock(int(count - target));
    if (!keepFrom.isValid() || keepFrom.position() == 0)
        return;
    const int blocksBefore = doc->blockCount();
    QTextCursor cursor(doc);
    cursor.setPosition(keepFrom.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    int* laidOutFrom = doc == m_text ? &m_textLaidOutFrom : &m_hexLaidOutFrom;
    *laidOutFrom -= blocksBefore - doc->blockCount();
    if (!m_dropSaid) {
        m_dropSaid = true;
        appendNote(
            QStringLiteral("The log holds the newest %1 characters; older text is dropped from the top")
                .arg(m_scrollback));
    }
}

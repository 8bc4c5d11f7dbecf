/*
 * Holds a log as a run of numbered lines and edits it by position, with each change keeping the
 * character total and the tally of line widths in step. Dropping old lines raises the first line's
 * number instead of renumbering the rest, so a line's index in the container is its number minus
 * m_first. Positions passed in are clamped before use, so one that points into dropped text still
 * lands on a line that exists.
 */
#include "terminal/TerminalLines.h"

#include <algorithm>

// Must be given the width a line was counted with, so callers run it before they alter the line.
// When the last line of the widest width goes, m_widest steps down to the next width in use, or to
// 0.
void TerminalLines::forgetWidth(qsizetype width)
{
    if (width >= qsizetype(m_widths.size()) || m_widths[size_t(width)] == 0)
        return;
    --m_widths[size_t(width)];
    while (m_widest > 0 && m_widths[size_t(m_widest)] == 0)
        --m_widest;
}

void TerminalLines::noteWidth(qsizetype width)
{
    // Grows by half as much again, so lines that lengthen little by little do not resize it each
    // time: width 100 makes 151 entries.
    if (width >= qsizetype(m_widths.size()))
        m_widths.resize(size_t(width) + 1 + size_t(width) / 2);
    ++m_widths[size_t(width)];
    m_widest = std::max(m_widest, int(width));
}

TerminalLines::Position TerminalLines::clamp(Position p) const
{
    if (p.line < m_first)
        return {m_first, 0};
    if (p.line > last())
        return end();
    return {p.line, std::clamp(p.column, 0, int(line(p.line).size()))};
}

void TerminalLines::append(QStringView text)
{
    insert(end(), text);
}

// The text is stored as one line, not split at '\n'.
void TerminalLines::setLastLine(const QString& text)
{
    touch(last());
    QString& back = m_lines.back();
    forgetWidth(back.size());
    m_characters += text.size() - back.size();
    back = text;
    noteWidth(back.size());
}

TerminalLines::Position TerminalLines::insert(Position at, QStringView text)
{
    at = clamp(at);
    if (text.isEmpty())
        return at;
    touch(at.line);
    QString& current = this->at(at.line);
    forgetWidth(current.size());
    m_characters += text.size();
    qsizetype from = 0;
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd < 0) {
        if (at.column == current.size())
            current.append(text); // the common case, with the string's own growth
        else
            current.insert(at.column, text);
        noteWidth(current.size());
        return {at.line, at.column + int(text.size())};
    }
    // The rest of the line after the insertion point moves to the end of the last new line.
    const QString rest = current.mid(at.column);
    current.truncate(at.column);
    current += text.left(lineEnd);
    noteWidth(current.size());
    auto where = m_lines.begin() + (at.line - m_first) + 1;
    qint64 lineNumber = at.line;
    while (lineEnd >= 0) {
        from = lineEnd + 1;
        lineEnd = text.indexOf(QLatin1Char('\n'), from);
        const QStringView piece = text.mid(from, lineEnd < 0 ? text.size() - from : lineEnd - from);
        where = m_lines.insert(where, piece.toString());
        ++lineNumber;
        if (lineEnd >= 0) {
            noteWidth(where->size());
            ++where;
        }
    }
    // Taken before the rest is joined on, so the returned position is just after the inserted
    // text.
    const int column = int(where->size());
    *where += rest;
    noteWidth(where->size());
    return {lineNumber, column};
}

void TerminalLines::remove(Position from, Position to)
{
    from = clamp(from);
    to = clamp(to);
    if (to < from)
        std::swap(from, to);
    if (from == to)
        return;
    touch(from.line);
    QString& head = at(from.line);
    forgetWidth(head.size());
    if (from.line == to.line) {
        m_characters -= to.column - from.column;
        head.remove(from.column, to.column - from.column);
        noteWidth(head.size());
        return;
    }
    // The 1 is the line's break. Removing from column 1 of "abc" to column 2 of a following "def"
    // counts 3 - 1 + 1 + 2 = 5 and leaves "af".
    qint64 removed = head.size() - from.column + 1;
    for (qint64 n = from.line + 1; n < to.line; ++n) {
        removed += line(n).size() + 1;
        forgetWidth(line(n).size());
    }
    const QString& tail = line(to.line);
    removed += to.column;
    forgetWidth(tail.size());
    head.truncate(from.column);
    head += QStringView(tail).mid(to.column);
    noteWidth(head.size());
    const auto begin = m_lines.begin() + (from.line - m_first) + 1;
    // Erases the last line too, since its remainder has already been joined to the head.
    m_lines.erase(begin, begin + (to.line - from.line));
    m_characters -= removed;
}

// Drops whole lines only while at least `keep` characters would remain, and never the last line.
// With three lines of 3 characters (12 with breaks) and a keep of 5, one goes and 8 remain.
int TerminalLines::dropOldest(qint64 keep)
{
    int dropped = 0;
    while (m_lines.size() > 1 && m_characters - (m_lines.front().size() + 1) >= keep) {
        m_characters -= m_lines.front().size() + 1;
        forgetWidth(m_lines.front().size());
        m_lines.pop_front();
        ++m_first;
        ++dropped;
    }
    return dropped;
}

void TerminalLines::clear()
{
    m_lines.assign(1, QString());
    m_first = 0;
    // An empty line counts as 1, as every line's total includes a break, even the last's.
    m_characters = 1;
    m_widths.assign(1, 1);
    m_widest = 0;
    m_changedFrom = 0;
}

QString TerminalLines::text() const
{
    QString all;
    all.reserve(m_characters);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i > 0)
            all += QLatin1Char('\n');
        all += m_lines[i];
    }
    return all;
}

QString TerminalLines::text(Position from, Position to) const
{
    from = clamp(from);
    to = clamp(to);
    if (to < from)
        std::swap(from, to);
    if (from.line == to.line)
        return line(from.line).mid(from.column, to.column - from.column);
    QString out = line(from.line).mid(from.column);
    for (qint64 n = from.line + 1; n < to.line; ++n)
        out += QLatin1Char('\n') + line(n);
    out += QLatin1Char('\n') + line(to.line).left(to.column);
    return out;
}

qint64 TerminalLines::offsetOf(Position at) const
{
    at = clamp(at);
    qint64 offset = 0;
    for (qint64 n = m_first; n < at.line; ++n)
        offset += line(n).size() + 1;
    return offset + at.column;
}

TerminalLines::Position TerminalLines::positionOf(qint64 offset) const
{
    for (qint64 n = m_first; n <= last(); ++n) {
        const qint64 length = line(n).size();
        // An offset equal to the length is the line's end, before its break: in "ab\ncd", 2 is
        // column 2 of the first line and 3 is column 0 of the second. A negative offset gives the
        // start, one past the text its end.
        if (offset <= length)
            return {n, int(std::max<qint64>(offset, 0))};
        offset -= length + 1;
    }
    return end();
}

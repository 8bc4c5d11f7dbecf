#pragma once
#include <QString>
#include <QStringView>

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

// The lines of one of the terminal's views, kept as plain strings: appending costs what the new
// text costs, and nothing is laid out here. Lines are numbered from the first line since the
// last clear, so that a position (the caret, a selection) keeps pointing at the same text
// while the oldest lines are dropped.
class TerminalLines {
public:
    struct Position {
        qint64 line = 0;
        int column = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend bool operator<(const Position& a, const Position& b)
        {
            return a.line < b.line || (a.line == b.line && a.column < b.column);
        }
    };

    TerminalLines() : m_lines(1), m_widths(1, 1) {}

    qint64 first() const { return m_first; }              // the number of the oldest line kept
    qint64 last() const { return m_first + count() - 1; } // the number of the newest line
    int count() const { return int(m_lines.size()); }     // never 0: an empty log is one empty line
    const QString& line(qint64 number) const { return m_lines[size_t(number - m_first)]; }
    const QString& lastLine() const { return m_lines.back(); }
    // Every character and every line end, and one more: what a text document would count.
    qint64 characters() const { return m_characters; }
    // The length of the longest line, in characters.
    int widest() const { return m_widest; }
    Position end() const { return {last(), int(lastLine().size())}; }
    // The position clamped into what is kept.
    Position clamp(Position p) const;

    // Appends at the end; a '\n' ends the current line.
    void append(QStringView text);
    // The last line becomes this (its line end stays where it is).
    void setLastLine(const QString& text);
    // Inserts at a position and returns the position after what was inserted.
    Position insert(Position at, QStringView text);
    // Removes the text between two positions (in either order).
    void remove(Position from, Position to);
    // Drops whole lines from the top, the last never, while at least `keep` characters would
    // remain; returns how many were dropped.
    int dropOldest(qint64 keep);
    void clear();

    // The first line changed since the last call (lines after it may have moved too), or
    // nothing when no line has changed.
    std::optional<qint64> takeChanged() { return std::exchange(m_changedFrom, std::nullopt); }

    // A position as an offset into text(), and back (both count through the lines).
    qint64 offsetOf(Position at) const;
    Position positionOf(qint64 offset) const;

    // The lines joined by '\n'.
    QString text() const;
    // The text between two positions (in either order).
    QString text(Position from, Position to) const;

private:
    QString& at(qint64 number) { return m_lines[size_t(number - m_first)]; }
    void forgetWidth(qsizetype width);
    void noteWidth(qsizetype width);
    void touch(qint64 line) { m_changedFrom = std::min(m_changedFrom.value_or(line), line); }

    std::deque<QString> m_lines;
    qint64 m_first = 0;
    qint64 m_characters = 1;
    std::vector<int> m_widths; // how many lines have each length
    int m_widest = 0;
    std::optional<qint64> m_changedFrom = 0;
};

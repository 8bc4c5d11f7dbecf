/*
 * Converts a typed line to bytes and keeps the history of sent lines. SendLineBytes() picks the
 * path: hexadecimal goes through ParseHexBytes() and gets no line end, text goes through
 * EncodeLineText() and then has one appended. Failures come back as an empty optional with the
 * reason in *error, which is distinct from a valid result of zero bytes. SendHistory works apart
 * from this, on the text alone.
 */
#include "terminal/SendText.h"

#include "codec/Cp1252.h"

#include <QRegularExpression>

namespace {
int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

const QString HexHint = QStringLiteral("type bytes as 02 41 0D");
} // namespace

QByteArray LineEndBytes(LineEnd end)
{
    switch (end) {
    case LineEnd::None:
        return {};
    case LineEnd::Cr:
        return QByteArray("\r");
    case LineEnd::Lf:
        return QByteArray("\n");
    case LineEnd::CrLf:
        return QByteArray("\r\n");
    }
    return {};
}

QString LineEndName(LineEnd end)
{
    switch (end) {
    case LineEnd::None:
        return QStringLiteral("None");
    case LineEnd::Cr:
        return QStringLiteral("CR");
    case LineEnd::Lf:
        return QStringLiteral("LF");
    case LineEnd::CrLf:
        return QStringLiteral("CR LF");
    }
    return {};
}

// Compares without blanks or case, so "cr lf" and "CRLF" both become "CRLF". An unknown name gives
// nothing, leaving the fallback to the caller.
std::optional<LineEnd> LineEndFromName(const QString& name)
{
    // "CR LF", "CRLF" and "cr lf" are all the same to a person editing the settings file.
    const auto bare = [](QString text) { return text.remove(QLatin1Char(' ')).toUpper(); };
    for (const LineEnd end : {LineEnd::None, LineEnd::Cr, LineEnd::Lf, LineEnd::CrLf})
        if (bare(name) == bare(LineEndName(end)))
            return end;
    return std::nullopt;
}

QString SendModeName(SendMode mode)
{
    return mode == SendMode::Hex ? QStringLiteral("Hex") : QStringLiteral("Text");
}

std::optional<SendMode> SendModeFromName(const QString& name)
{
    for (const SendMode mode : {SendMode::Text, SendMode::Hex})
        if (name.trimmed().compare(SendModeName(mode), Qt::CaseInsensitive) == 0)
            return mode;
    return std::nullopt;
}

std::optional<QByteArray> ParseHexBytes(const QString& text, QString* error)
{
    static const QRegularExpression between(QStringLiteral("[\\s,]+"));
    QByteArray bytes;
    for (const QString& written : text.split(between, Qt::SkipEmptyParts)) {
        QString token = written;
        // A bare "0x" keeps its prefix and is then refused because of the x, instead of passing as
        // an empty token.
        if (token.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && token.size() > 2)
            token = token.mid(2);
        // Checking every character first lets the conversions below use hexDigit() without meeting
        // its -1.
        for (const QChar c : token) {
            if (hexDigit(c) < 0) {
                *error = QStringLiteral("\"%1\" is not a hexadecimal byte; %2.").arg(written, HexHint);
                return std::nullopt;
            }
        }
        if (token.size() == 1) {
            bytes += char(hexDigit(token[0]));
            continue;
        }
        if (token.size() % 2 != 0) {
            *error =
                QStringLiteral("\"%1\" has an odd number of hexadecimal digits; %2.").arg(written, HexHint);
            return std::nullopt;
        }
        // Two digits make a byte, high one first: "41" gives 4 * 16 + 1 = 65, and "02410D" gives
        // three bytes.
        for (qsizetype i = 0; i < token.size(); i += 2)
            bytes += char(hexDigit(token[i]) * 16 + hexDigit(token[i + 1]));
    }
    return bytes;
}

std::optional<QByteArray> EncodeLineText(const QString& text, QString* error)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::optional<unsigned char> code = Cp1252::fromUnicode(text[i]);
        if (!code) {
            // A character outside the basic plane takes two QChars; both are quoted, so the
            // message shows the whole character and not half of it.
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            *error = QStringLiteral("\"%1\" has no code in the line's character set (Windows-1252).")
                         .arg(text.mid(i, length));
            return std::nullopt;
        }
        bytes += char(*code);
    }
    return bytes;
}

std::optional<QByteArray> SendLineBytes(const QString& text, SendMode mode, LineEnd end, QString* error)
{
    if (mode == SendMode::Hex)
        return ParseHexBytes(text, error);
    std::optional<QByteArray> bytes = EncodeLineText(text, error);
    if (bytes)
        *bytes += LineEndBytes(end);
    return bytes;
}

void SendHistory::add(const QString& entry)
{
    // Reset even when the entry is not stored, so the next Up starts from the newest entry.
    m_at = -1;
    m_draft.clear();
    if (entry.isEmpty() || (!m_entries.isEmpty() && m_entries.last() == entry))
        return;
    m_entries.append(entry);
    if (m_entries.size() > Limit)
        m_entries.removeFirst();
}

// Steps back from one past the end. With entries a, b and the draft c, the first Up saves c, sets
// m_at to 2 and returns entry 1, b; the second returns a; a third finds m_at at 0 and returns
// nothing. The shown text is saved only on the first step, so edits to a recalled entry are not
// kept.
std::optional<QString> SendHistory::older(const QString& shown)
{
    if (m_entries.isEmpty() || m_at == 0)
        return std::nullopt;
    if (m_at < 0) {
        m_draft = shown;
        m_at = m_entries.size();
    }
    return m_entries[--m_at];
}

std::optional<QString> SendHistory::newer()
{
    if (m_at < 0)
        return std::nullopt;
    // From a in that example, Down gives b at 1; the next reaches 2, the size, so browsing ends
    // and the draft c returns.
    if (++m_at < m_entries.size())
        return m_entries[m_at];
    m_at = -1;
    return m_draft;
}

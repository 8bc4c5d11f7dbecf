#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the send line turns into bytes: text in the line's character set with a chosen line
// end, or bytes written as hexadecimal ("02 41 0D").
enum class SendMode { Text, Hex };
enum class LineEnd { None, Cr, Lf, CrLf };

QByteArray LineEndBytes(LineEnd end);
// "None", "CR", "LF", "CR LF": the names shown and kept in the settings.
QString LineEndName(LineEnd end);
std::optional<LineEnd> LineEndFromName(const QString& name);
QString SendModeName(SendMode mode); // "Text", "Hex"
std::optional<SendMode> SendModeFromName(const QString& name);

// Bytes written as pairs of hexadecimal digits, with blanks or commas between bytes or not
// ("02 41 0D", "02,41,0d", "02410D", "0x02 0x41"); a lone digit is one byte ("2 A" is 02 0A).
// Nothing, with the reason, for anything else.
std::optional<QByteArray> ParseHexBytes(const QString& text, QString* error);
// Text as the line carries it (Windows-1252, as typed keys go out), or nothing, with the
// reason, when a character has no code there.
std::optional<QByteArray> EncodeLineText(const QString& text, QString* error);
// The bytes of a send line.
std::optional<QByteArray> SendLineBytes(const QString& text, SendMode mode, LineEnd end, QString* error);

// The send line's history, newest last, browsed with Up and Down as in a shell: the text
// being written is kept as a draft and comes back after the newest entry.
class SendHistory {
public:
    static constexpr int Limit = 100;

    // An entry equal to the newest is not added again; browsing starts afresh.
    void add(const QString& entry);
    // The entry before the one shown (Up); nothing at the oldest or with no history.
    std::optional<QString> older(const QString& shown);
    // The entry after the one shown (Down); past the newest, the draft; nothing when not browsing.
    std::optional<QString> newer();
    QStringList entries() const { return m_entries; }

private:
    QStringList m_entries;
    qsizetype m_at = -1; // the entry shown, or -1 when the draft is
    QString m_draft;
};

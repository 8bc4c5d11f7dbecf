#include "rtf/Rtf.h"

#include "codec/Cp1252.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace {
// Lines are broken between tokens once they reach this length; readers ignore the breaks.
constexpr int WrapColumn = 100;
// The font of text that names none; close to the editor's own fixed-pitch face.
constexpr const char* DefaultFontName = "Courier New";

class RtfWriter {
public:
    explicit RtfWriter(const RunList& runs);
    QByteArray write();

private:
    void header();
    void format(const TextRun& run);
    void text(const QString& text);
    void character(QChar c);
    void word(const char* name, std::optional<int> param = std::nullopt);
    void symbol(char c);
    void hexByte(unsigned char code);
    void literal(char c);
    void raw(std::string_view bytes);
    void newline();
    void wrapIfLong();

    const RunList& m_runs;
    QList<Rgb> m_colours;
    QHash<Rgb, int> m_colourNumbers; // \cf numbers; 0 is the automatic colour
    QStringList m_fonts;             // m_fonts[0] is the default font
    QHash<QString, int> m_fontNumbers;
    QByteArray m_out;
    int m_column = 0;
    bool m_needsDelimiter = false;

    // What the reader's state is at this point of the output.
    std::optional<Rgb> m_colour;
    TextRun m_current;
};

RtfWriter::RtfWriter(const RunList& runs) : m_runs(runs)
{
    m_fonts.append(QString::fromLatin1(DefaultFontName));
    for (const TextRun& r : runs) {
        if (r.text.isEmpty())
            continue;
        if (!m_colourNumbers.contains(rgbOnly(r.colour))) {
            m_colours.append(rgbOnly(r.colour));
            m_colourNumbers.insert(rgbOnly(r.colour), int(m_colours.size()));
        }
        if (!r.fontFamily.isEmpty() && !m_fontNumbers.contains(r.fontFamily)) {
            m_fontNumbers.insert(r.fontFamily, int(m_fonts.size()));
            m_fonts.append(r.fontFamily);
        }
    }
}

QByteArray RtfWriter::write()
{
    header();
    for (const TextRun& r : m_runs) {
        if (r.text.isEmpty())
            continue;
        format(r);
        text(r.text);
    }
    // Every paragraph ends with \par, the last one too, as word processors write it; an empty
    // document is one empty paragraph.
    word("par");
    newline();
    raw("}");
    newline();
    return m_out;
}

void RtfWriter::header()
{
    raw("{");
    word("rtf", 1);
    word("ansi");
    word("ansicpg", 1252);
    word("deff", 0);
    raw("{");
    word("fonttbl");
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        raw("{");
        word("f", int(i));
        word("fnil");
        word("fcharset", 0);
        // Readers drop control characters from a name and end it at ';'. An escaped ';' is no way
        // out: AbiWord refuses the whole file, LibreOffice ends the name there all the same. So
        // other programs get the name without it, and ours the exact name in {\*\fname}, which
        // they skip.
        QString exact = m_fonts[i];
        exact.removeIf([](QChar c) { return c.unicode() < 0x20; });
        const QString name = QString(exact).remove(u';');
        if (name != exact) {
            raw("{");
            symbol('*');
            word("fname");
            for (const QChar c : exact)
                c == u';' ? hexByte(';') : character(c);
            raw("}");
        }
        text(name);
        literal(';');
        raw("}");
    }
    raw("}");
    newline();
    raw("{");
    word("colortbl");
    literal(';');
    for (Rgb c : m_colours) {
        word("red", int(c >> 16 & 0xFF));
        word("green", int(c >> 8 & 0xFF));
        word("blue", int(c & 0xFF));
        literal(';');
    }
    raw("}");
    newline();
    word("viewkind", 4);
    word("uc", 1);
    word("pard");
}

// Writes only what changes from the previous run. A size cannot be switched back to "the
// control's own" except by \plain, which resets everything.
void RtfWriter::format(const TextRun& run)
{
    if (m_current.pointSize > 0 && run.pointSize <= 0) {
        word("plain");
        m_current = TextRun();
        m_colour.reset();
    }
    if (m_colour != rgbOnly(run.colour)) {
        word("cf", m_colourNumbers.value(rgbOnly(run.colour)));
        m_colour = rgbOnly(run.colour);
    }
    if (run.fontFamily != m_current.fontFamily)
        word("f", m_fontNumbers.value(run.fontFamily, 0));
    if (run.pointSize > 0 && run.pointSize != m_current.pointSize)
        word("fs", std::max(1, int(std::lround(run.pointSize * 2))));
    if (run.bold != m_current.bold)
        word(run.bold ? "b" : "b0");
    if (run.italic != m_current.italic)
        word(run.italic ? "i" : "i0");
    if (run.underline != m_current.underline)
        word(run.underline ? "ul" : "ulnone");
    if (run.strikethrough != m_current.strikethrough)
        word(run.strikethrough ? "strike" : "strike0");
    m_current = run;
}

void RtfWriter::text(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            word("par");
            newline();
        } else {
            character(c);
        }
    }
}

void RtfWriter::character(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t') {
        word("tab");
    } else if (u == u'\\' || u == u'{' || u == u'}') {
        symbol(char(u));
    } else if (u >= 0x20 && u < 0x7F) {
        literal(char(u));
    } else if (const auto code = Cp1252::fromUnicode(c)) {
        hexByte(*code);
    } else {
        // RTF parameters are signed 16-bit: code units above 32767 are written negative.
        word("u", u > 32767 ? int(u) - 65536 : int(u));
        literal('?');
    }
}

void RtfWriter::word(const char* name, std::optional<int> param)
{
    wrapIfLong();
    m_out += '\\';
    m_out += name;
    qsizetype length = 1 + qsizetype(std::strlen(name));
    if (param) {
        const QByteArray number = QByteArray::number(*param);
        m_out += number;
        length += number.size();
    }
    m_column += int(length);
    m_needsDelimiter = true;
}

void RtfWriter::symbol(char c)
{
    wrapIfLong();
    const char escaped[2] = {'\\', c};
    raw(std::string_view(escaped, 2));
}

void RtfWriter::hexByte(unsigned char code)
{
    wrapIfLong();
    static const char digits[] = "0123456789abcdef";
    const char escaped[4] = {'\\', '\'', digits[code >> 4], digits[code & 15]};
    raw(std::string_view(escaped, 4));
}

void RtfWriter::literal(char c)
{
    wrapIfLong();
    // Only what could continue the control word (or be taken as its delimiter) needs a blank.
    const bool continuesWord =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ' ';
    if (m_needsDelimiter && continuesWord)
        raw(" ");
    raw(std::string_view(&c, 1));
}

void RtfWriter::raw(std::string_view bytes)
{
    m_out.append(bytes.data(), qsizetype(bytes.size()));
    m_column += int(bytes.size());
    m_needsDelimiter = false;
}

// A line break also ends a control word, so no delimiting blank is needed after it.
void RtfWriter::newline()
{
    m_out += "\r\n";
    m_column = 0;
    m_needsDelimiter = false;
}

void RtfWriter::wrapIfLong()
{
    if (m_column >= WrapColumn)
        newline();
}
} // namespace

QByteArray WriteRtf(const RunList& runs)
{
    return RtfWriter(runs).write();
}

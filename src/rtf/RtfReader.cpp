#include "Rtf.h"
#include "RtfCodePage.h"

#include "Cp1252.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cstring>

// A single pass over the bytes with an explicit group stack: linear time, bounded memory, no
// recursion, whatever the input.

namespace {
constexpr int MaxDepth = 1000;
constexpr int MaxColours = 4096;
constexpr int MaxFonts = 4096;
constexpr int MaxFontNameLength = 256;
constexpr int MaxWordLength = 32;
constexpr int MaxParamDigits = 10;
constexpr qint64 MaxParam = 2147483647;

enum class Destination { Text, FontTable, ColourTable, Skip };

struct CharFormat {
    int colour = 0;     // \cf index into the colour table
    int font = -1;      // \f number; -1 until one is given
    int halfPoints = 0; // \fs; 0 = the control's own size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool operator==(const CharFormat&) const = default;
};

struct GroupState {
    Destination destination = Destination::Text;
    CharFormat format;
    int unicodeSkip = 1; // \uc
};

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's code page
    bool nameDone = false;
};

struct ControlWord {
    QByteArray name;
    bool hasParam = false;
    int param = 0;
    bool is(const char* w) const { return name == w; }
    bool on() const { return !hasParam || param != 0; }
};

// Destinations that hold no text of the document.
bool isSkippedDestination(const QByteArray& w)
{
    static const char* const names[] = {
        "stylesheet",
        "info",
        "pict",
        "object",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "fldinst",
        "filetbl",
        "listtable",
        "listoverridetable",
        "revtbl",
        "rsidtbl",
        "xe",
        "tc",
        "txe",
        "private",
        "nonshppict",
        "themedata",
        "colorschememapping",
        "datastore",
        "latentstyles",
        "generator",
        "mmathPr",
        "pgdsctbl",
        "docvar",
        "bkmkstart",
        "bkmkend",
        "template",
        "userprops",
        "xmlnstbl",
        "fchars",
        "lchars",
        "pntxta",
        "pntxtb",
        "atnid",
        "atnauthor",
        "annotation",
        "comment",
        "formfield",
        "datafield",
    };
    for (const char* n : names)
        if (w == n)
            return true;
    return false;
}

bool isUnderlineWord(const QByteArray& w)
{
    return w == "ul" || w == "uld" || w == "uldash" || w == "uldashd" || w == "uldashdd" || w == "uldb" ||
           w == "ulhwave" || w == "ulldash" || w == "ulth" || w == "ulthd" || w == "ulthdash" ||
           w == "ulthdashd" || w == "ulthdashdd" || w == "ulthldash" || w == "ululdbwave" || w == "ulw" ||
           w == "ulwave";
}

// Control words that stand for one character.
QChar specialCharacter(const QByteArray& w)
{
    struct Entry {
        const char* name;
        char16_t c;
    };
    static const Entry entries[] = {
        {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005},
    };
    for (const Entry& e : entries)
        if (w == e.name)
            return QChar(e.c);
    return QChar();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class RtfParser {
public:
    RtfParser(const char* begin, const char* end) : m_p(begin), m_end(end) {}
    RtfReadResult run();

private:
    ControlWord readControlWord();
    void controlWord(const ControlWord& w);
    void textWord(const ControlWord& w);
    bool formatWord(const ControlWord& w);
    void fontTableWord(const ControlWord& w);
    void colourTableWord(const ControlWord& w);
    void endColourEntry();
    void controlSymbol(char c);
    void character(char c);
    void byte(unsigned char b);
    bool openGroup();
    bool closeGroup();

    int currentCodePage() const;
    void put(const QString& text);
    void put(QChar c) { put(QString(c)); }
    void paragraphBreak();
    void flushBytes();
    void flushRun();
    Rgb colourOf(int index) const;
    QString fontNameOf(int font) const;

    const char* m_p;
    const char* m_end;
    QList<GroupState> m_stack;
    GroupState m_state;
    int m_skipChars = 0; // fallback characters still to skip after \u

    int m_documentCodePage = RtfCodePage::Windows1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    int m_fontEntry = -1;
    QList<qint64> m_colours; // -1: the automatic colour
    qint64 m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourGiven = false;

    RtfByteDecoder m_decoder;
    QByteArray m_bytes;
    int m_bytesCodePage = 0;
    RunList m_runs;
    QString m_pending;
    CharFormat m_pendingFormat;
    bool m_endsWithPar = false;
};

ControlWord RtfParser::readControlWord()
{
    ControlWord w;
    while (m_p < m_end && isLetter(*m_p)) {
        if (w.name.size() < MaxWordLength)
            w.name.append(*m_p);
        ++m_p;
    }
    bool negative = false;
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    qint64 value = 0;
    int digits = 0;
    while (m_p < m_end && isDigit(*m_p)) {
        if (digits++ < MaxParamDigits)
            value = std::min(value * 10 + (*m_p - '0'), MaxParam);
        ++m_p;
        w.hasParam = true;
    }
    w.param = int(negative ? -value : value);
    if (m_p < m_end && *m_p == ' ')
        ++m_p; // the delimiter belongs to the word
    return w;
}

RtfReadResult RtfParser::run()
{
    RtfReadResult result;
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            if (!openGroup()) {
                result.error = QStringLiteral("groups are nested more than %1 deep").arg(MaxDepth);
                break;
            }
        } else if (c == '}') {
            if (!closeGroup())
                break; // the document's own group has ended; what follows is not part of it
        } else if (c == '\\') {
            if (m_p >= m_end)
                break;
            if (isLetter(*m_p))
                controlWord(readControlWord());
            else
                controlSymbol(*m_p++);
        } else if (c != '\r' && c != '\n' && c != '\0') {
            character(c);
        }
    }
    // A missing final brace is tolerated: word processors open such files too.
    flushBytes();
    if (m_endsWithPar)
        m_pending.chop(2);
    flushRun();
    result.runs = m_runs;
    return result;
}

bool RtfParser::openGroup()
{
    flushBytes();
    m_skipChars = 0;
    if (m_stack.size() >= MaxDepth)
        return false;
    m_stack.append(m_state);
    return true;
}

bool RtfParser::closeGroup()
{
    flushBytes();
    m_skipChars = 0;
    if (m_state.destination == Destination::FontTable)
        m_fontEntry = -1;
    if (m_stack.isEmpty())
        return false;
    m_state = m_stack.takeLast();
    return !m_stack.isEmpty();
}

void RtfParser::controlWord(const ControlWord& w)
{
    if (m_skipChars > 0) {
        // A fallback after \u counts each control word as one character.
        --m_skipChars;
        if (!w.is("bin"))
            return;
    }
    if (w.is("bin")) {
        const qint64 length = std::clamp<qint64>(w.hasParam ? w.param : 0, 0, m_end - m_p);
        m_p += length;
        return;
    }
    switch (m_state.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        fontTableWord(w);
        return;
    case Destination::ColourTable:
        colourTableWord(w);
        return;
    case Destination::Text:
        textWord(w);
        return;
    }
}

void RtfParser::textWord(const ControlWord& w)
{
    if (formatWord(w))
        return;
    if (w.is("par") || w.is("sect") || w.is("row")) {
        paragraphBreak();
    } else if (w.is("line") || w.is("page")) {
        put(QStringLiteral("\r\n"));
    } else if (w.is("tab") || w.is("cell") || w.is("nestcell")) {
        put(u'\t');
    } else if (w.is("u")) {
        const int code = w.param < 0 ? w.param + 65536 : w.param;
        if (code >= 0 && code <= 0xFFFF)
            put(QChar(char16_t(code)));
        m_skipChars = m_state.unicodeSkip;
    } else if (w.is("fonttbl")) {
        m_state.destination = Destination::FontTable;
    } else if (w.is("colortbl")) {
        m_state.destination = Destination::ColourTable;
    } else if (isSkippedDestination(w.name)) {
        m_state.destination = Destination::Skip;
    } else if (w.is("ansicpg") && w.param > 0) {
        m_documentCodePage = w.param;
    } else if (w.is("mac")) {
        m_documentCodePage = 10000;
    } else if (w.is("pc")) {
        m_documentCodePage = 437;
    } else if (w.is("pca")) {
        m_documentCodePage = 850;
    } else if (w.is("deff")) {
        m_defaultFont = w.param;
    } else if (const QChar c = specialCharacter(w.name); !c.isNull()) {
        put(c);
    }
    // Anything else (paragraph layout, page setup, unknown words) does not change the text.
}

// Character formatting; true when the word was one.
bool RtfParser::formatWord(const ControlWord& w)
{
    CharFormat& f = m_state.format;
    if (w.is("plain"))
        f = CharFormat();
    else if (w.is("b"))
        f.bold = w.on();
    else if (w.is("i"))
        f.italic = w.on();
    else if (w.is("strike") || w.is("striked"))
        f.strike = w.on();
    else if (isUnderlineWord(w.name))
        f.underline = w.on();
    else if (w.is("ulnone"))
        f.underline = false;
    else if (w.is("cf"))
        f.colour = std::max(w.param, 0);
    else if (w.is("f"))
        f.font = w.param;
    else if (w.is("fs"))
        f.halfPoints = w.hasParam ? std::clamp(w.param, 0, 3276) : 24;
    else if (w.is("uc"))
        m_state.unicodeSkip = std::clamp(w.param, 0, 16);
    else
        return false;
    return true;
}

void RtfParser::fontTableWord(const ControlWord& w)
{
    if (w.is("f")) {
        m_fontEntry = -1;
        if (m_fonts.contains(w.param) || m_fonts.size() < MaxFonts) {
            m_fontEntry = w.param;
            m_fonts[w.param] = FontEntry();
        }
        return;
    }
    auto it = m_fonts.find(m_fontEntry);
    if (m_fontEntry < 0 || it == m_fonts.end())
        return;
    if (w.is("fcharset"))
        it->codePage = RtfCodePage::forCharset(w.param);
    else if (w.is("cpg") && w.param > 0)
        it->codePage = w.param;
}

void RtfParser::colourTableWord(const ControlWord& w)
{
    const qint64 v = std::clamp(w.param, 0, 255);
    if (w.is("red"))
        m_red = v;
    else if (w.is("green"))
        m_green = v;
    else if (w.is("blue"))
        m_blue = v;
    else
        return;
    m_colourGiven = true;
}

void RtfParser::endColourEntry()
{
    if (m_colours.size() < MaxColours)
        m_colours.append(m_colourGiven ? (m_red << 16 | m_green << 8 | m_blue) : -1);
    m_red = m_green = m_blue = 0;
    m_colourGiven = false;
}

void RtfParser::controlSymbol(char c)
{
    if (c == '\'') {
        const int high = m_p < m_end ? hexValue(m_p[0]) : -1;
        const int low = m_p + 1 < m_end ? hexValue(m_p[1]) : -1;
        if (high < 0 || low < 0)
            return;
        m_p += 2;
        byte(static_cast<unsigned char>(high * 16 + low));
        return;
    }
    if (c == '*') {
        m_state.destination = Destination::Skip;
        return;
    }
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    if (m_state.destination != Destination::Text) {
        if (c == '\\' || c == '{' || c == '}')
            character(c);
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        put(QChar(c));
        break;
    case '~':
        put(QChar(0x00A0));
        break;
    case '_':
        put(u'-');
        break;
    case '\r':
    case '\n':
        paragraphBreak();
        break;
    default:
        break; // \- optional hyphen, \| \: and the rest show nothing
    }
}

void RtfParser::character(char c)
{
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    const auto b = static_cast<unsigned char>(c);
    switch (m_state.destination) {
    case Destination::Skip:
        return;
    case Destination::Text:
        if (b >= 0x80)
            byte(b);
        else
            put(QChar(char16_t(b)));
        return;
    case Destination::ColourTable:
        if (c == ';')
            endColourEntry();
        return;
    case Destination::FontTable: {
        auto it = m_fonts.find(m_fontEntry);
        if (m_fontEntry < 0 || it == m_fonts.end() || it->nameDone)
            return;
        if (c == ';')
            it->nameDone = true;
        else if (it->name.size() < MaxFontNameLength)
            it->name.append(Cp1252::toUnicode(b));
        return;
    }
    }
}

void RtfParser::byte(unsigned char b)
{
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    if (m_state.destination != Destination::Text) {
        if (m_state.destination == Destination::FontTable)
            character(char(b));
        return;
    }
    const int codePage = currentCodePage();
    if (codePage == RtfCodePage::Windows1252) {
        put(Cp1252::toUnicode(b));
        return;
    }
    // Other code pages may spell one character with two bytes: decode the bytes together.
    if (!m_bytes.isEmpty() && codePage != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = codePage;
    m_bytes.append(char(b));
}

int RtfParser::currentCodePage() const
{
    const int font = m_state.format.font < 0 ? m_defaultFont : m_state.format.font;
    const auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd() && it->codePage != 0)
        return it->codePage;
    return m_documentCodePage;
}

void RtfParser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QByteArray bytes = std::exchange(m_bytes, QByteArray());
    put(m_decoder.decode(bytes, m_bytesCodePage));
}

void RtfParser::put(const QString& text)
{
    if (!m_bytes.isEmpty())
        flushBytes();
    m_endsWithPar = false;
    if (m_state.destination != Destination::Text)
        return;
    if (!(m_state.format == m_pendingFormat))
        flushRun();
    m_pendingFormat = m_state.format;
    m_pending += text;
}

// Word processors end every paragraph with \par, the last one too; that last one is not a
// line of its own (see run()), so our writer adds one after the text it writes.
void RtfParser::paragraphBreak()
{
    put(QStringLiteral("\r\n"));
    m_endsWithPar = true;
}

void RtfParser::flushRun()
{
    if (m_pending.isEmpty())
        return;
    TextRun run;
    run.text = std::exchange(m_pending, QString());
    run.colour = colourOf(m_pendingFormat.colour);
    run.bold = m_pendingFormat.bold;
    run.italic = m_pendingFormat.italic;
    run.underline = m_pendingFormat.underline;
    run.strikethrough = m_pendingFormat.strike;
    run.fontFamily = fontNameOf(m_pendingFormat.font);
    run.pointSize = m_pendingFormat.halfPoints / 2.0;
    appendRun(m_runs, run);
}

// The automatic colour and an index beyond the table read as black.
Rgb RtfParser::colourOf(int index) const
{
    if (index < 0 || index >= m_colours.size() || m_colours[index] < 0)
        return PlainColour;
    return Rgb(m_colours[index]);
}

// The document's default font is the control's own font.
QString RtfParser::fontNameOf(int font) const
{
    if (font < 0 || font == m_defaultFont)
        return QString();
    const auto it = m_fonts.constFind(font);
    return it == m_fonts.constEnd() ? QString() : it->name.trimmed();
}

// Where the document starts: after blanks and a byte order mark, "{\rtf" must follow.
const char* documentStart(const QByteArray& data)
{
    const char* p = data.constData();
    const char* end = p + data.size();
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    if (end - p < 5 || std::memcmp(p, "{\\rtf", 5) != 0)
        return nullptr;
    return p;
}
} // namespace

RtfReadResult ReadRtf(const QByteArray& data)
{
    RtfReadResult result;
    if (data.size() > RtfMaxInputSize) {
        result.error = QStringLiteral("the file is larger than %1 MiB").arg(RtfMaxInputSize / (1024 * 1024));
        return result;
    }
    const char* start = documentStart(data);
    if (!start) {
        result.error = QStringLiteral("not a Rich Text Format file");
        return result;
    }
    return RtfParser(start, data.constData() + data.size()).run();
}

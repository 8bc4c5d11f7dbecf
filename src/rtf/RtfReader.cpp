#include "rtf/Rtf.h"
#include "rtf/RtfCodePage.h"
#include "rtf/RtfWords.h"

#include "codec/Cp1252.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cstring>

// A single pass over the bytes with an explicit group stack: linear time, bounded memory, no
// recursion, whatever the input.

namespace {
// The document's own group takes one of these levels; one brace too many makes run() refuse the
// document.
constexpr int MaxDepth = 1000;
// Colours and fonts past their limits are dropped and reading goes on: colourOf() then gives black
// and fontNameOf() an empty name.
constexpr int MaxColours = 4096;
constexpr int MaxFonts = 4096;
constexpr int MaxFontNameLength = 256;
constexpr int MaxWordLength = 32;
constexpr int MaxParamDigits = 10;
constexpr qint64 MaxParam = 2147483647;

// FontStar: a font entry's "{\*" waits for its word; ExactFontName: that word was \fname.
enum class Destination { Text, FontTable, FontStar, ExactFontName, ColourTable, Skip };

struct CharFormat {
    int colour = 0;     // \cf index into the colour table
    int font = -1;      // \f number; -1 until one is given
    int halfPoints = 0; // \fs; 0 = the control's own size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // startPut() compares formats with this to decide whether a new run begins, so a field added
    // here also splits runs.
    bool operator==(const CharFormat&) const = default;
};

struct GroupState {
    Destination destination = Destination::Text;
    CharFormat format;
    int unicodeSkip = 1; // \uc
};

struct FontEntry {
    QString name;
    QString exactName; // from {\*\fname}, which may hold what the name cannot (";")
    int codePage = 0;  // 0: the document's code page
    bool nameDone = false;
};

struct ControlWord {
    RtfWordInfo info;
    bool hasParam = false;
    int param = 0;
    bool is(RtfWord w) const { return info.word == w; }
    // A switch without a number turns on: \b and \b1 are on, \b0 is off.
    bool on() const { return !hasParam || param != 0; }
};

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
    void plainText();
    void controlWord(const ControlWord& w);
    void textWord(const ControlWord& w);
    bool formatWord(const ControlWord& w);
    void fontTableWord(const ControlWord& w);
    void colourTableWord(const ControlWord& w);
    void addToFontName(QChar c);
    void addToExactFontName(QChar c);
    void endColourEntry();
    void controlSymbol(char c);
    void character(char c);
    void byte(unsigned char b);
    bool openGroup();
    bool closeGroup();

    int currentCodePage() const;
    bool startPut();
    bool count(qsizetype characters);
    void refuseLongText();
    void put(QStringView text);
    void put(QLatin1StringView text);
    void put(QChar c);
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
    // The \f number of the font table entry being filled; -1 when there is none, and name
    // characters are then dropped.
    int m_fontEntry = -1;
    QList<qint64> m_colours; // -1: the automatic colour
    qint64 m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourGiven = false;

    RtfByteDecoder m_decoder;
    QByteArray m_bytes;
    int m_bytesCodePage = 0;
    RunList m_runs;
    QString m_pending;
    // The format of everything in m_pending; m_state.format may already have moved on.
    CharFormat m_pendingFormat;
    bool m_endsWithPar = false;
    qsizetype m_characters = 0; // put so far
    QString m_error;            // set when the document is refused; reading stops
};

// Expects m_p at the first letter, after the backslash. For "\fs24 x" it returns the word fs with
// param 24 and leaves m_p at the x.
ControlWord RtfParser::readControlWord()
{
    ControlWord w;
    const char* name = m_p;
    while (m_p < m_end && isLetter(*m_p))
        ++m_p;
    // Longer words than RTF allows are nobody's: they stay unknown.
    if (m_p - name <= MaxWordLength)
        w.info = LookUpRtfWord(std::string_view(name, size_t(m_p - name)));
    bool negative = false;
    // A hyphen is a minus sign only when a digit follows; otherwise it stays in the input as text.
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    qint64 value = 0;
    int digits = 0;
    while (m_p < m_end && isDigit(*m_p)) {
        // Digits past the tenth are consumed but not added, so they do not leak into the text. The
        // cap keeps the value in an int, negated or not: 9999999999 becomes 2147483647.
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

// Ordinary text, the bulk of a document, is taken a stretch at a time.
void RtfParser::plainText()
{
    // run() has checked the first byte against the same stop conditions, so at least one byte is
    // taken here. Were none taken, run() would step back to the same byte for ever.
    const char* start = m_p;
    while (m_p < m_end) {
        const auto c = static_cast<unsigned char>(*m_p);
        if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n' || c == 0 || c >= 0x80)
            break;
        ++m_p;
    }
    put(QLatin1StringView(start, m_p - start));
}

RtfReadResult RtfParser::run()
{
    RtfReadResult result;
    while (m_p < m_end && m_error.isEmpty()) {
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
            // Bytes waiting for their neighbours end at anything but another \'hh.
            if (*m_p != '\'')
                flushBytes();
            if (isLetter(*m_p))
                controlWord(readControlWord());
            else
                controlSymbol(*m_p++);
        } else if (c != '\r' && c != '\n' && c != '\0') {
            if (m_state.destination == Destination::Text && m_skipChars == 0 && uchar(c) < 0x80) {
                --m_p;
                plainText();
            } else {
                character(c);
            }
        }
    }
    // A missing final brace is tolerated, as word processors open such files too; but a file
    // that ends inside its groups was most likely cut short, and the user is told.
    if (m_p >= m_end && !m_stack.isEmpty() && m_error.isEmpty())
        result.warning =
            m_stack.size() == 1
                ? QStringLiteral("it ends without its closing brace: the file may have been cut short")
                : QStringLiteral(
                      "it ends without its last %1 closing braces: the file may have been cut short")
                      .arg(m_stack.size());
    flushBytes();
    if (m_endsWithPar) {
        m_pending.chop(2);
        m_characters -= 2;
    }
    if (m_characters > RtfMaxCharacters && m_error.isEmpty())
        refuseLongText();
    flushRun();
    if (!m_error.isEmpty()) {
        result.error = m_error;
        result.warning.clear();
        return result;
    }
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
    // Ends the font entry. A group inside the entry that was opened with \* has the destination
    // Skip, so closing it keeps the entry open and the rest of the name is still collected.
    if (m_state.destination == Destination::FontTable)
        m_fontEntry = -1;
    if (m_stack.isEmpty())
        return false;
    // The bytes were flushed above while the group's own format was in force. In "{\rtf1{\b x}y}"
    // the inner brace leaves one saved state and returns true; the last one empties the stack and
    // returns false.
    m_state = m_stack.takeLast();
    return !m_stack.isEmpty();
}

void RtfParser::controlWord(const ControlWord& w)
{
    if (m_skipChars > 0) {
        // A fallback after \u counts each control word as one character.
        --m_skipChars;
        if (!w.is(RtfWord::Bin))
            return;
    }
    if (w.is(RtfWord::Bin)) {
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
    case Destination::FontStar:
        m_state.destination = w.is(RtfWord::FontName) ? Destination::ExactFontName : Destination::Skip;
        return;
    case Destination::ExactFontName:
        if (w.is(RtfWord::Unicode)) {
            const int code = w.param < 0 ? w.param + 65536 : w.param;
            if (code >= 0 && code <= 0xFFFF)
                addToExactFontName(QChar(char16_t(code)));
            m_skipChars = m_state.unicodeSkip;
        }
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
    switch (w.info.word) {
    case RtfWord::Par:
        paragraphBreak();
        break;
    case RtfWord::Line:
        put(QStringLiteral("\r\n"));
        break;
    case RtfWord::Tab:
        put(QChar(u'\t'));
        break;
    case RtfWord::Character:
        put(QChar(w.info.character));
        break;
    case RtfWord::Unicode: {
        const int code = w.param < 0 ? w.param + 65536 : w.param;
        if (code >= 0 && code <= 0xFFFF)
            put(QChar(char16_t(code)));
        m_skipChars = m_state.unicodeSkip;
        break;
    }
    case RtfWord::FontTable:
        // Changes only the current state, so the closing brace brings the text destination back.
        m_state.destination = Destination::FontTable;
        break;
    case RtfWord::ColourTable:
        m_state.destination = Destination::ColourTable;
        break;
    case RtfWord::SkippedDestination:
        m_state.destination = Destination::Skip;
        break;
    case RtfWord::AnsiCodePage:
        if (w.param > 0)
            m_documentCodePage = w.param;
        break;
    case RtfWord::Mac:
        m_documentCodePage = 10000;
        break;
    case RtfWord::Pc:
        m_documentCodePage = 437;
        break;
    case RtfWord::Pca:
        m_documentCodePage = 850;
        break;
    case RtfWord::DefaultFont:
        m_defaultFont = w.param;
        break;
    default:
        break; // paragraph layout, page setup and unknown words do not change the text
    }
}

// Character formatting; true when the word was one.
bool RtfParser::formatWord(const ControlWord& w)
{
    CharFormat& f = m_state.format;
    switch (w.info.word) {
    case RtfWord::Plain:
        f = CharFormat();
        break;
    case RtfWord::Bold:
        f.bold = w.on();
        break;
    case RtfWord::Italic:
        f.italic = w.on();
        break;
    case RtfWord::Strike:
        f.strike = w.on();
        break;
    case RtfWord::Underline:
        f.underline = w.on();
        break;
    case RtfWord::UnderlineNone:
        f.underline = false;
        break;
    case RtfWord::Colour:
        f.colour = std::max(w.param, 0);
        break;
    case RtfWord::Font:
        f.font = w.param;
        break;
    case RtfWord::FontSize:
        // Half-points: a bare \fs means 24, or 12 points.
        f.halfPoints = w.hasParam ? std::clamp(w.param, 0, 3276) : 24;
        break;
    case RtfWord::UnicodeSkip:
        m_state.unicodeSkip = std::clamp(w.param, 0, 16);
        break;
    default:
        return false;
    }
    return true;
}

void RtfParser::fontTableWord(const ControlWord& w)
{
    if (w.is(RtfWord::Font)) {
        m_fontEntry = -1;
        // A number already in the table may be defined again even when the table is full; the new
        // entry replaces the old one.
        if (m_fonts.contains(w.param) || m_fonts.size() < MaxFonts) {
            m_fontEntry = w.param;
            m_fonts[w.param] = FontEntry();
        }
        return;
    }
    if (w.is(RtfWord::Unicode)) {
        const int code = w.param < 0 ? w.param + 65536 : w.param;
        if (code >= 0 && code <= 0xFFFF)
            addToFontName(QChar(char16_t(code)));
        m_skipChars = m_state.unicodeSkip;
        return;
    }
    auto it = m_fonts.find(m_fontEntry);
    if (m_fontEntry < 0 || it == m_fonts.end())
        return;
    // A charset that maps to 0 leaves the font on the document's code page. When both words are
    // given, the later one wins.
    if (w.is(RtfWord::FontCharset))
        it->codePage = RtfCodePage::forCharset(w.param);
    else if (w.is(RtfWord::FontCodePage) && w.param > 0)
        it->codePage = w.param;
}

void RtfParser::colourTableWord(const ControlWord& w)
{
    const qint64 v = std::clamp(w.param, 0, 255);
    if (w.is(RtfWord::Red))
        m_red = v;
    else if (w.is(RtfWord::Green))
        m_green = v;
    else if (w.is(RtfWord::Blue))
        m_blue = v;
    else
        return;
    // Tells an explicit black, \red0\green0\blue0, from an empty entry, which means the automatic
    // colour.
    m_colourGiven = true;
}

// Control characters have no place in a font name.
void RtfParser::addToFontName(QChar c)
{
    auto it = m_fonts.find(m_fontEntry);
    if (m_fontEntry < 0 || it == m_fonts.end() || it->nameDone || c.unicode() < 0x20)
        return;
    if (it->name.size() < MaxFontNameLength)
        it->name.append(c);
}

void RtfParser::addToExactFontName(QChar c)
{
    auto it = m_fonts.find(m_fontEntry);
    if (m_fontEntry < 0 || it == m_fonts.end() || c.unicode() < 0x20)
        return;
    if (it->exactName.size() < MaxFontNameLength)
        it->exactName.append(c);
}

// Called at each ';'. For ";\red255\green0\blue0;" it stores -1 and then 0xFF0000, so \cf0 is
// automatic and \cf1 is red.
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
        if (high < 0 || low < 0) {
            m_p += high < 0 ? 0 : 1; // a broken escape is dropped, not shown
            return;
        }
        m_p += 2;
        byte(static_cast<unsigned char>(high * 16 + low));
        return;
    }
    if (c == '*') {
        const bool inFontEntry =
            m_state.destination == Destination::FontTable && m_fonts.contains(m_fontEntry);
        m_state.destination = inFontEntry ? Destination::FontStar : Destination::Skip;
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
    case Destination::FontStar: // text where the destination's word should be
        m_state.destination = Destination::Skip;
        return;
    case Destination::ExactFontName:
        if (c != ';')
            addToExactFontName(Cp1252::toUnicode(b));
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
        else
            addToFontName(Cp1252::toUnicode(b));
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
        // An escaped byte is text of the name, even a ";" (which unescaped ends it).
        if (m_state.destination == Destination::FontTable)
            addToFontName(Cp1252::toUnicode(b));
        else if (m_state.destination == Destination::ExactFontName)
            addToExactFontName(Cp1252::toUnicode(b));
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

// The font in use decides first, then the document: \f picks the entry, \deff stands in when no \f
// was given, and an entry with code page 0 defers to the document.
int RtfParser::currentCodePage() const
{
    const int font = m_state.format.font < 0 ? m_defaultFont : m_state.format.font;
    const auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd() && it->codePage != 0)
        return it->codePage;
    return m_documentCodePage;
}

// Decodes the waiting bytes as one piece: in code page 932, 0x82 and 0xA0 give a single character
// only when they are together.
void RtfParser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QByteArray bytes = std::exchange(m_bytes, QByteArray());
    put(m_decoder.decode(bytes, m_bytesCodePage));
}

// Makes the pending run take text in the current format; false outside the text.
bool RtfParser::startPut()
{
    // Keeps the order of the input. flushBytes() empties m_bytes before it calls put(), so the
    // nested startPut() does not come back here.
    if (!m_bytes.isEmpty())
        flushBytes();
    // Any later text makes an earlier \par an ordinary line break.
    m_endsWithPar = false;
    if (m_state.destination != Destination::Text)
        return false;
    if (!(m_state.format == m_pendingFormat))
        flushRun();
    m_pendingFormat = m_state.format;
    // flushRun() may just have refused the document for too many runs; no more text is added then.
    return m_error.isEmpty();
}

void RtfParser::put(QChar c)
{
    put(QStringView(&c, 1));
}

void RtfParser::put(QStringView text)
{
    if (startPut() && count(text.size()))
        m_pending += text;
}

void RtfParser::put(QLatin1StringView text)
{
    if (startPut() && count(text.size()))
        m_pending += text;
}

// Reading stops as soon as the text is too long; the \par that ends the document (two characters
// more) is no line of its own and is not counted.
bool RtfParser::count(qsizetype characters)
{
    m_characters += characters;
    if (m_characters <= RtfMaxCharacters + 2)
        return true;
    refuseLongText();
    return false;
}

void RtfParser::refuseLongText()
{
    m_error = QStringLiteral("it holds more than %1 characters of text, far more than a ticket")
                  .arg(RtfMaxCharacters);
}

// Word processors end every paragraph with \par, the last one too; that last one is not a
// line of its own (see run()), so our writer adds one after the text it writes.
void RtfParser::paragraphBreak()
{
    put(QStringLiteral("\r\n"));
    // Set after put(), because startPut() clears it.
    m_endsWithPar = true;
}

void RtfParser::flushRun()
{
    if (m_pending.isEmpty())
        return;
    TextRun run;
    run.text = std::exchange(m_pending, QString());
    // Colour and font numbers are resolved only now, so a table has to be read before the text
    // that uses it is flushed.
    run.colour = colourOf(m_pendingFormat.colour);
    run.bold = m_pendingFormat.bold;
    run.italic = m_pendingFormat.italic;
    run.underline = m_pendingFormat.underline;
    run.strikethrough = m_pendingFormat.strike;
    run.fontFamily = fontNameOf(m_pendingFormat.font);
    run.pointSize = m_pendingFormat.halfPoints / 2.0;
    appendRun(m_runs, run);
    if (m_runs.size() > RtfMaxRuns && m_error.isEmpty())
        m_error =
            QStringLiteral("it holds more than %1 differently formatted runs of text, far more than a ticket")
                .arg(RtfMaxRuns);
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
    if (it == m_fonts.constEnd())
        return QString();
    return (it->exactName.isEmpty() ? it->name : it->exactName).trimmed();
}

// Where the document starts: after blanks and a byte order mark, "{\rtf" must follow.
const char* documentStart(const QByteArray& data)
{
    const char* p = data.constData();
    const char* end = p + data.size();
    // The mark is looked for only at the very first byte; blanks in front of it make the data
    // unrecognised.
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    if (end - p < 5 || std::memcmp(p, "{\\rtf", 5) != 0)
        return nullptr;
    // Points at the brace itself, so that run() opens the document's group and can tell when it
    // closes.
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

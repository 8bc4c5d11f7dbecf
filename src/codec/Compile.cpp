#include "Compile.h"

#include "CodeWords.h"
#include "Colours.h"
#include "Cp1252.h"

#include <memory>

namespace {
constexpr int LargestCodeNumber = 2047; // the 11-bit value field of a code word

// Four upper-case hexadecimal digits, appended in place: compiling makes a word per character.
void appendWord(QString& hex, int word)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    const char16_t digits[4] = {Digits[(word >> 12) & 15], Digits[(word >> 8) & 15], Digits[(word >> 4) & 15],
                                Digits[word & 15]};
    hex.append(reinterpret_cast<const QChar*>(digits), 4);
}

} // namespace

// The compiler's state while it walks the text once, character by character.
class TicketCompiler::Compiler {
public:
    explicit Compiler(int ticketNumber) { appendWord(m_hex, 2048 + ticketNumber); }

    void reserve(qsizetype size) { m_hex.reserve(size); }
    void feed(QStringView text, Rgb colour);
    void finish();
    CompileResult result();

private:
    void startToken(QChar letter, Rgb colour);
    bool continueToken(QChar c, Rgb colour);
    void endToken();
    void plainCharacter(QStringView text, qsizetype* i);
    void fail(const QString& error);

    QString m_hex;
    QString m_error;
    // The token whose number is being read; letter is null when none is.
    QChar m_letter;
    Rgb m_tokenColour = 0;
    QString m_digits;
    int m_number = 0;
};

void TicketCompiler::Compiler::feed(QStringView text, Rgb colour)
{
    for (qsizetype i = 0; i < text.size() && m_error.isEmpty(); ++i) {
        const QChar c = text[i];
        if (!m_letter.isNull() && continueToken(c, colour))
            continue;
        endToken();
        if (colour == PlainColour)
            plainCharacter(text, &i);
        else if ((colour == AsciiTokenColour && c == u'A') || (colour == ControlTokenColour && c == u'C') ||
                 (colour == PrintTokenColour && c == u'P'))
            startToken(c, colour);
        // Anything else (separators, comments, stray token characters) means nothing.
    }
}

void TicketCompiler::Compiler::startToken(QChar letter, Rgb colour)
{
    m_letter = letter;
    m_tokenColour = colour;
    m_digits.clear();
    m_number = 0;
}

bool TicketCompiler::Compiler::continueToken(QChar c, Rgb colour)
{
    if (colour != m_tokenColour || c < u'0' || c > u'9')
        return false;
    // Every digit of the token's colour is its number, for an ASCII token too: a digit typed
    // into a rendered "A1299" makes "A12999", which must be refused whole, not stored as 1299
    // with its last digit dropped.
    m_digits.append(c);
    // Saturate: any number past the largest is refused anyway, however many digits follow.
    if (m_number <= LargestCodeNumber)
        m_number = m_number * 10 + (c.unicode() - u'0');
    return true;
}

void TicketCompiler::Compiler::endToken()
{
    if (m_letter.isNull())
        return;
    const QChar letter = m_letter;
    m_letter = QChar();
    if (letter == u'A') {
        if (m_number > LargestCodeNumber) {
            fail(QStringLiteral("The ASCII code A%1 is too large: character codes go up to %2.")
                     .arg(m_digits)
                     .arg(LargestCodeNumber));
            return;
        }
        appendWord(m_hex, m_number);
        return;
    }
    if (m_number > LargestCodeNumber) {
        const QString what = letter == u'C' ? QStringLiteral("control") : QStringLiteral("print");
        fail(QStringLiteral("The %1 code %2%3 is too large: control and print codes go up to %4.")
                 .arg(what, letter, m_digits)
                 .arg(LargestCodeNumber));
        return;
    }
    appendWord(m_hex, (letter == u'C' ? 8192 : 16384) + m_number);
}

void TicketCompiler::Compiler::plainCharacter(QStringView text, qsizetype* i)
{
    const QChar c = text[*i];
    if (c.unicode() < 32)
        return; // layout line breaks and other control characters
    if (c == u'\u00F7') {
        m_hex += QLatin1String("0020");
    } else if (c == u'\u00AC') {
        m_hex += QLatin1String("000D000A");
    } else if (const std::optional<unsigned char> code = Cp1252::fromUnicode(c)) {
        appendWord(m_hex, *code);
    } else {
        char32_t point = c.unicode();
        QString shown(c);
        if (c.isHighSurrogate() && *i + 1 < text.size() && text[*i + 1].isLowSurrogate()) {
            point = QChar::surrogateToUcs4(c, text[*i + 1]);
            shown += text[*i + 1];
        }
        fail(QStringLiteral("The character \"%1\" (U+%2) cannot be sent to the printer.")
                 .arg(shown, QString::number(point, 16).toUpper().rightJustified(4, u'0')));
    }
}

void TicketCompiler::Compiler::fail(const QString& error)
{
    if (m_error.isEmpty())
        m_error = error;
}

void TicketCompiler::Compiler::finish()
{
    endToken();
    m_hex += QLatin1String("1000");
}

CompileResult TicketCompiler::Compiler::result()
{
    if (!m_error.isEmpty())
        return {QString(), m_error};
    return {m_hex, QString()};
}

TicketCompiler::TicketCompiler(int ticketNumber, qsizetype textLength)
    : m_ticketNumber(ticketNumber), m_compiler(std::make_unique<Compiler>(ticketNumber))
{
    m_compiler->reserve(8 * textLength + 8); // at most two words a character
}

TicketCompiler::~TicketCompiler() = default;

void TicketCompiler::feed(QStringView text, Rgb colour)
{
    m_compiler->feed(text, rgbOnly(colour));
}

CompileResult TicketCompiler::finish()
{
    if (m_ticketNumber < 0 || m_ticketNumber > LargestCodeNumber)
        return {QString(),
                QStringLiteral("The ticket number %1 cannot be stored: ticket numbers go up to %2.")
                    .arg(m_ticketNumber)
                    .arg(LargestCodeNumber)};
    m_compiler->finish();
    return m_compiler->result();
}

CompileResult CompileTicket(const RunList& runs, int ticketNumber)
{
    qsizetype length = 0;
    for (const TextRun& run : runs)
        length += run.text.size();
    TicketCompiler compiler(ticketNumber, length);
    for (const TextRun& run : runs)
        compiler.feed(run.text, run.colour);
    return compiler.finish();
}

ForeignColourReport FindForeignColours(const RunList& runs)
{
    ForeignColourReport report;
    int line = 1;
    for (const TextRun& run : runs) {
        const Rgb colour = rgbOnly(run.colour);
        const bool foreign = colour != PlainColour && colour != SeparatorColour &&
                             colour != AsciiTokenColour && colour != ControlTokenColour &&
                             colour != PrintTokenColour;
        const QString& text = run.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n')))
                ++line;
            if (!foreign || c.unicode() < 32 || c.isLowSurrogate())
                continue;
            if (++report.count == 1) {
                report.first = c;
                if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                    report.first += text[i + 1];
                report.firstLine = line;
                report.firstColour = colour;
            }
        }
    }
    if (report.count == 0)
        return report;
    const QString colourName =
        QStringLiteral("#%1").arg(report.firstColour, 6, 16, QLatin1Char('0')).toUpper();
    if (report.count == 1)
        report.warning =
            QStringLiteral("1 character of this ticket has a colour that is none of the five ticket "
                           "colours and will not be compiled: \"%1\" on line %2, coloured %3.")
                .arg(report.first, QString::number(report.firstLine), colourName);
    else
        report.warning =
            QStringLiteral("%1 characters of this ticket have a colour that is none of the five ticket "
                           "colours and will not be compiled, the first of them \"%2\" on line %3, "
                           "coloured %4.")
                .arg(QString::number(report.count), report.first, QString::number(report.firstLine),
                     colourName);
    return report;
}

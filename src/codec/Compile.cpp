/*
 * Compiles coloured editor text into the hex text of one ticket. The constructor writes the start
 * word, feed() passes each piece to plain() or tokens() by its colour, and finish() closes an open
 * token, adds the end word and hands over the buffer. The letter, colour and digits of an open
 * token outlive a feed() call, so a number split between pieces still makes one word. The first
 * error sticks: later pieces are ignored and the result holds no hex. FindForeignColours() works
 * apart from the compiler and reports characters whose colour it skips.
 */
#include "codec/Compile.h"

#include "codec/CodeWords.h"
#include "codec/Colours.h"
#include "codec/Cp1252.h"

#include <algorithm>

namespace {
constexpr int LargestCodeNumber = 2047; // the 11-bit value field of a code word

// Accepts ASCII digits only; QChar::isDigit() would also take digits of other scripts, which the
// arithmetic in takeDigits() cannot handle.
constexpr bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

void TicketCompiler::grow(qsizetype digits)
{
    // Resizing may move the buffer, so the write position is saved as an offset and both pointers
    // are rebuilt afterwards.
    const qsizetype used = m_out ? m_out - reinterpret_cast<const char16_t*>(m_hex.constData()) : 0;
    m_hex.resize(std::max(used + digits, 2 * m_hex.size()));
    m_out = reinterpret_cast<char16_t*>(m_hex.data()) + used;
    m_end = reinterpret_cast<char16_t*>(m_hex.data()) + m_hex.size();
}

TicketCompiler::TicketCompiler(int ticketNumber, qsizetype textLength)
    : m_ticketNumber(ticketNumber), m_hex(8 * (textLength + 1), Qt::Uninitialized)
{
    // At most two words a character (the line-break mark) and the start and end words: the
    // buffer grows only for a caller whose length was short.
    m_out = reinterpret_cast<char16_t*>(m_hex.data());
    m_end = m_out + m_hex.size();
    // 2048 is 0x0800, the start kind in the high byte, so ticket 5 gives 0805. A number outside 0
    // to 2047 spoils this word, but finish() then refuses the ticket.
    word(2048 + ticketNumber);
}

void TicketCompiler::feed(QStringView text, Rgb colour)
{
    // Editor colours may carry an alpha byte: 0xFF0000FF must match PrintTokenColour, 0x0000FF.
    colour = rgbOnly(colour);
    if (!m_error.isEmpty())
        return;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    if (m_letter) {
        // A token's digits may go on in a piece of the same colour (another style, say).
        if (colour == m_tokenColour)
            p = takeDigits(p, end);
        // Either the digits ran to the end of the piece or the piece is empty. The token stays
        // open in both cases.
        if (p == end)
            return;
        endToken();
        if (!m_error.isEmpty())
            return;
    }
    switch (colour) {
    case PlainColour:
        plain(p, end);
        break;
    case AsciiTokenColour:
        tokens(p, end, u'A', colour);
        break;
    case ControlTokenColour:
        tokens(p, end, u'C', colour);
        break;
    case PrintTokenColour:
        tokens(p, end, u'P', colour);
        break;
    default: // separators, comments and colours the program never sets mean nothing
        break;
    }
}

void TicketCompiler::plain(const char16_t* p, const char16_t* end)
{
    // Reserves for the worst case, a piece made only of line-break marks, because word() does not
    // check for space.
    room(2 * (end - p));
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c < 32)
            continue; // layout line breaks and other control characters
        if (c < 0x80) {
            // The two marks below also exist in Windows-1252 (0xF7 and 0xAC), so they must be
            // tested before the general look-up.
            word(c);
        } else if (c == u'\u00F7') {
            word(0x20);
        } else if (c == u'\u00AC') {
            word(0x0D);
            word(0x0A);
        } else if (const std::optional<unsigned char> code = Cp1252::fromUnicode(QChar(c))) {
            word(*code);
        } else {
            // Surrogates are never in the code page and end up here. A complete pair is joined, so
            // that the message shows one character and its real code point.
            char32_t point = c;
            QString shown(QChar{c});
            if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
                point = QChar::surrogateToUcs4(c, p[1]);
                shown += QChar{p[1]};
            }
            fail(QStringLiteral("The character \"%1\" (U+%2) cannot be sent to the printer.")
                     .arg(shown, QString::number(point, 16).toUpper().rightJustified(4, u'0')));
            return;
        }
    }
}

// Text in a token colour: its letter starts a token, anything else (stray digits, other
// letters, marks) means nothing.
void TicketCompiler::tokens(const char16_t* p, const char16_t* end, char16_t letter, Rgb colour)
{
    for (;;) {
        while (p < end && *p != letter)
            ++p;
        if (p == end)
            return;
        m_letter = letter;
        m_tokenColour = colour;
        m_digits.clear();
        m_number = 0;
        p = takeDigits(p + 1, end);
        // m_letter stays set, which tells the next feed() or finish() that a token is still open.
        if (p == end)
            return; // the number may go on in the next piece
        endToken();
        if (!m_error.isEmpty())
            return;
    }
}

// Every digit of the token's colour is its number, for an ASCII token too: a digit typed into
// a rendered "A1299" makes "A12999", which must be refused whole, not stored as 1299 with its
// last digit dropped.
const char16_t* TicketCompiler::takeDigits(const char16_t* p, const char16_t* end)
{
    const char16_t* const first = p;
    for (; p < end && isDigit(*p); ++p) {
        // Saturate: any number past the largest is refused anyway, however many digits follow.
        if (m_number <= LargestCodeNumber)
            m_number = m_number * 10 + (*p - u'0');
    }
    if (p != first)
        m_digits.append(QStringView(first, p));
    return p;
}

void TicketCompiler::endToken()
{
    if (!m_letter)
        return;
    const char16_t letter = m_letter;
    // Cleared before the range check, so the token is closed even when it is refused and a second
    // call does nothing.
    m_letter = 0;
    if (m_number > LargestCodeNumber) {
        if (letter == u'A')
            fail(QStringLiteral("The ASCII code A%1 is too large: character codes go up to %2.")
                     .arg(m_digits)
                     .arg(LargestCodeNumber));
        else
            fail(QStringLiteral("The %1 code %2%3 is too large: control and print codes go up to %4.")
                     .arg(letter == u'C' ? QStringLiteral("control") : QStringLiteral("print"), QChar{letter},
                          m_digits)
                     .arg(LargestCodeNumber));
        return;
    }
    room(1);
    // The letter picks the kind bits: A65 gives 0041, C12 gives 8192 + 12 = 200C and P5 gives
    // 4005. A letter without digits counts as number 0.
    word(letter == u'A' ? m_number : (letter == u'C' ? 8192 : 16384) + m_number);
}

void TicketCompiler::fail(const QString& error)
{
    if (m_error.isEmpty())
        m_error = error;
}

CompileResult TicketCompiler::finish()
{
    if (m_ticketNumber < 0 || m_ticketNumber > LargestCodeNumber)
        return {QString(),
                QStringLiteral("The ticket number %1 cannot be stored: ticket numbers go up to %2.")
                    .arg(m_ticketNumber)
                    .arg(LargestCodeNumber)};
    // A token at the very end of the text has no later piece to close it. Closing it can fail, so
    // the error is tested after this.
    if (m_error.isEmpty())
        endToken();
    if (!m_error.isEmpty())
        return {QString(), m_error};
    room(1);
    word(0x1000);
    // The buffer is usually larger than what was written; the unused, uninitialised tail must not
    // reach the caller.
    m_hex.truncate(m_out - reinterpret_cast<const char16_t*>(m_hex.constData()));
    m_out = m_end = nullptr;
    return {std::move(m_hex), QString()};
}

// Summing the lengths first lets the constructor reserve enough at once. Without any text, ticket
// 5 gives just 08051000.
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
            // Lines are counted in every colour, before the filter below. A CR directly followed
            // by LF in the same run leaves the counting to the LF.
            if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n')))
                ++line;
            // Skipping low surrogates makes a surrogate pair count as one character.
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
    // Zero-padded to six digits, so 0x0000C0 shows as #0000C0.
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

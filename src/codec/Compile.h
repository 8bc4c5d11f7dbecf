#pragma once
#include "codec/TextRun.h"

#include <QString>

struct CompileResult {
    QString hex;   // start word, content words, end word; empty when error is set
    QString error; // names the token or character that no code word can hold
    bool ok() const { return error.isEmpty(); }
};

// Turns editor text (line breaks as CR LF) into the hex text of one ticket, by character and
// colour, reading the runs in one pass.
CompileResult CompileTicket(const RunList& runs, int ticketNumber);

// The same compiler fed piece by piece, for a caller that holds the text in another form (the
// editor's document): each piece of text with its colour, in order, then finish(). It walks the
// text once; words are written straight into a buffer that grows by doubling.
class TicketCompiler {
public:
    TicketCompiler(int ticketNumber, qsizetype textLength);
    TicketCompiler(const TicketCompiler&) = delete; // it writes through pointers into its buffer
    TicketCompiler& operator=(const TicketCompiler&) = delete;
    void feed(QStringView text, Rgb colour);
    CompileResult finish();

private:
    void grow(qsizetype digits);
    void room(qsizetype words)
    {
        if (m_end - m_out < 4 * words)
            grow(4 * words);
    }
    // One word, as four upper-case hexadecimal digits; room() was made for it.
    void word(int w)
    {
        static constexpr char16_t Digits[] = u"0123456789ABCDEF";
        m_out[0] = Digits[(w >> 12) & 15];
        m_out[1] = Digits[(w >> 8) & 15];
        m_out[2] = Digits[(w >> 4) & 15];
        m_out[3] = Digits[w & 15];
        m_out += 4;
    }
    void plain(const char16_t* p, const char16_t* end);
    void tokens(const char16_t* p, const char16_t* end, char16_t letter, Rgb colour);
    const char16_t* takeDigits(const char16_t* p, const char16_t* end);
    void endToken();
    void fail(const QString& error);

    int m_ticketNumber;
    QString m_hex; // its size is the buffer; the digits written end at m_out
    char16_t* m_out = nullptr;
    char16_t* m_end = nullptr;
    QString m_error;
    // The token whose number is being read (its digits may go on in the next piece); letter is
    // 0 when none is.
    char16_t m_letter = 0;
    Rgb m_tokenColour = 0;
    QString m_digits;
    int m_number = 0;
};

// Characters whose colour is none of the five ticket colours: the compiler skips them, so a
// ticket coloured elsewhere (a word processor's own blue or green) loses what they show. Line
// breaks and other control characters never compile whatever their colour and are not counted.
struct ForeignColourReport {
    int count = 0;     // how many characters
    QString first;     // the first of them (a character outside the BMP stays whole)
    int firstLine = 0; // its line, from 1
    Rgb firstColour = 0;
    QString warning; // the text to show the user; empty when count is 0
};

ForeignColourReport FindForeignColours(const RunList& runs);

#pragma once
#include "TextRun.h"

#include <QString>
#include <memory>

struct CompileResult {
    QString hex;   // start word, content words, end word; empty when error is set
    QString error; // names the token or character that no code word can hold
    bool ok() const { return error.isEmpty(); }
};

// Turns editor text (line breaks as CR LF) into the hex text of one ticket, by character and
// colour, reading the runs in one pass.
CompileResult CompileTicket(const RunList& runs, int ticketNumber);

// The same compiler fed piece by piece, for a caller that holds the text in another form (the
// editor's document): each piece of text with its colour, in order, then finish().
class TicketCompiler {
public:
    TicketCompiler(int ticketNumber, qsizetype textLength);
    ~TicketCompiler();
    void feed(QStringView text, Rgb colour);
    CompileResult finish();

private:
    class Compiler;
    int m_ticketNumber;
    std::unique_ptr<Compiler> m_compiler;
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

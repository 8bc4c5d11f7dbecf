#pragma once
#include "TextRun.h"

#include <QString>

struct CompileResult {
    QString hex;   // start word, content words, end word; empty when error is set
    QString error; // names the token or character that no code word can hold
    bool ok() const { return error.isEmpty(); }
};

// Turns editor text (line breaks as CR LF) into the hex text of one ticket, by character and
// colour, reading the runs in one pass.
CompileResult CompileTicket(const RunList& runs, int ticketNumber);

#pragma once
#include "block/TicketTextChange.h"

#include <QList>
#include <QString>

// Replace in every ticket: the printed text of the tickets of a block, never their code
// tokens, comments or separators. The texts are taken as the editor shows them: a blank or
// "÷" is a blank, "¬" (with the line break after it, if any) or a line break is a line end.
struct TextReplaceRequest {
    QString find;
    QString replacement;
    bool matchCase = false;
    QList<int> tickets; // the tickets to look in; empty for every ticket
};

struct TextReplaceResult {
    QString image;                   // the changed block; empty when nothing changed
    QList<TicketTextChange> changes; // the tickets that change, in the block's order
    QString error;                   // a refusal: nothing is changed
    int missingDigits = 0;           // with a refusal for want of room: how many digits it lacks
    bool ok() const { return error.isEmpty(); }
    bool changed() const { return ok() && !changes.isEmpty(); }
    int replacements() const;
};

// What keeps the texts from being used (an empty find text, a character the tickets never
// show as text, one the printer's code page lacks); empty when nothing does.
QString TextReplaceProblem(const TextReplaceRequest& request);
// Replaces in every ticket of a well-formed block with an end marker, all or nothing: when the
// result does not fit, nothing changes and the error names the tickets that grow and the room
// missing. The order of the tickets and the keys stay.
TextReplaceResult ReplaceTextInBlock(const QString& image, const TextReplaceRequest& request);

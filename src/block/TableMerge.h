#pragma once
#include "block/CsvTable.h"
#include "block/TicketTextChange.h"
#include "codec/TextRun.h"

#include <QList>
#include <QString>
#include <QStringList>

// Tickets from a table: a template ticket whose printed text holds "{column}" fields, and a
// table whose first row names the columns. Each row gives one ticket: the column "number" its
// number, the column "key" (print, start, in or out; empty for none) the key it goes on, and
// the other columns the values of the fields.
struct TableMergeResult {
    QString image;                   // the changed block; empty on a refusal
    QList<TicketTextChange> tickets; // a ticket a row, in the table's order
    QStringList warnings;            // a column used nowhere; the merge goes on
    QString error;                   // a refusal: nothing is changed
    int missingDigits = 0;           // with a refusal for want of room: how many digits it lacks
    bool ok() const { return error.isEmpty(); }
};

// The names of the fields in the template's printed text (black text: code tokens, comments
// and separators hold none), in order, each once. "÷" in a name is a blank, as in the editor.
QStringList TemplateFields(const RunList& templateRuns);

// Puts a ticket for every row into the block, all or nothing, as Put would one after the
// other: a ticket of the same number is replaced (and leaves its key), the last row ends up
// first in the block. A malformed image or one without an end marker must be settled by the
// caller; an empty image is a new, empty block.
TableMergeResult MergeTableIntoBlock(const QString& image, const RunList& templateRuns,
                                     const CsvTable& table);

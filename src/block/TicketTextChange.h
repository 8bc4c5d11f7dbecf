#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// What a change over many tickets does to one of them, for the list shown before it is made:
// the lines that differ, old and new, as the editor shows them (blanks as blanks, a code token
// on its own line or in place, as the editor has it).
struct TicketTextChange {
    int number = 0;
    int count = 0;        // replacements made in it (1 for a ticket from a table)
    bool replaces = true; // false: a new ticket, the block held none of that number
    int key = -1;         // the key a ticket from a table goes on; -1 for none
    QStringList oldLines;
    QStringList newLines;
};

// The content words of a ticket (after its start word, before its end word) as lines of text:
// characters as themselves, a CR LF pair as a line end, other characters as "A27", control
// and print codes as "C007" and "P012" on lines of their own.
QStringList ShownTicketLines(QStringView contentWords);
// The lines of the old and the new content that differ: what lies between the lines both
// begin and end with.
void ChangedTicketLines(QStringView oldWords, QStringView newWords, QStringList* oldLines,
                        QStringList* newLines);

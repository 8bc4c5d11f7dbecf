#pragma once

#include <QChar>

class QTextDocument;

// Callers count a line break as CR LF, two characters; QTextDocument counts its paragraph
// separator as one. Every conversion between the two goes through here.
namespace CrLfPositions {
// The CR LF position of a document position.
int fromDocument(const QTextDocument& doc, int docPos);
// The document position of a CR LF position. A position beyond the end gives the end; one that
// falls between the CR and the LF of a line break gives the position before the break.
int toDocument(const QTextDocument& doc, int crlfPos);
// Length of the whole text in CR LF units.
int length(const QTextDocument& doc);
// The character at a 0-based CR LF index ('\r' and '\n' for the two halves of a line break),
// or a null character outside the text.
QChar charAt(const QTextDocument& doc, int crlfIndex);
} // namespace CrLfPositions

#pragma once
#include "block/BlockWire.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The ticket block image: ":", 8000 hex digits of data (tickets newest first, the end marker
// 8000, four key words, "0" fill), "00" and the check word. Positions are 1-based.

// The printer's keys, in the order of their key words: Print, Start, In, Out.
inline constexpr int KeyCount = BlockWire::KeyWordCount;
using KeyTicketArray = std::array<int, KeyCount>; // 0 = no ticket
inline constexpr char KeyLetters[KeyCount] = {'P', 'S', 'I', 'O'};
inline constexpr const char* KeyNames[KeyCount] = {"Print", "Start", "In", "Out"};

QString EmptyBlockImage();
// Fills the data to 8000 digits with "0" and adds ":", "00" and the check word.
QString SealBlockImage(const QString& data);
// Position of the first end-of-data word at a word position; 0 when there is none.
int FindEndMarker(const QString& image);
// The hexadecimal digits of the ticket area in use: the tickets before the end marker (its
// position less the colon's); 0 without an end marker.
int TicketAreaDigitsInUse(const QString& image);
// A leading ":" and at least 8007 characters.
bool IsWellFormedImage(const QString& image);

struct TicketListing {
    QStringList numbers; // the start words' values, in image order, as decimal text
    KeyTicketArray keyTickets{};
    bool hasEndMarker = false;
};
// Scans the image as the ticket list is filled: start words up to the first end marker, and
// the four key words after it.
TicketListing ScanBlockImage(const QString& image);

// The image read once, for an operation that looks at many of its tickets: every start word
// up to the first end marker (or the image's end without one), where each ticket lies, and the
// key words. The calls below that take a number each read the image again.
struct BlockRow {
    int number = 0;
    int start = 0; // the start word's position
    // The ticket's last character: of its end word, or before the next start word or the end
    // marker when it has none. 0 when the image has no end marker (nothing lies before one).
    int end = 0;
    bool found() const { return end > 0; }
    int digits() const { return found() ? end - start + 1 : 0; }
};
struct BlockRows {
    QList<BlockRow> tickets; // in image order
    KeyTicketArray keyTickets{};
    int marker = 0; // the end marker's position; 0 for none
    bool hasEndMarker() const { return marker > 0; }
    // The hexadecimal digits of the ticket area in use, as TicketAreaDigitsInUse.
    int ticketAreaDigitsInUse() const { return marker ? marker - 2 : 0; }
    // The first ticket with the number, as FindTicketSpan finds it; nullptr for none.
    const BlockRow* first(int number) const;
    // Its words, start word to end word, as TicketWords gives them.
    QStringView words(const QString& image, int number) const;

private:
    friend BlockRows ReadBlockRows(const QString& image);
    std::vector<int> m_first; // by number (a start word holds 11 bits): index in tickets, -1 for none
};
BlockRows ReadBlockRows(const QString& image);

// Where the first ticket with the number lies: its first and last character (1-based) and the
// end marker's position. A ticket without its end word ends where the next ticket or the end
// marker begins; a ticket that does not lie before an end marker is not found.
struct TicketSpan {
    int start = 0;
    int end = 0;
    int marker = 0;
    bool found() const { return end > 0; }
};
TicketSpan FindTicketSpan(const QString& image, int number);
// The hex text of that ticket, start word to end word; empty when not found.
QString TicketWords(const QString& image, int number);

// Removes the first ticket with the number and clears every key word naming it. A ticket
// without its end word ends where the next ticket or the end marker begins. An image without
// such a ticket (or without an end marker) is returned unchanged.
QString RemoveTicketFromBlock(const QString& image, int number);
// Rewrites the four key words; an image without an end marker is returned unchanged.
QString WriteKeyWords(const QString& image, const KeyTicketArray& keys);

struct CheckWordReport {
    bool wellFormed = false;
    QString stored;   // the check word in the image (positions 8004 to 8007)
    QString computed; // the check word of the data area
    bool matches() const { return wellFormed && stored.compare(computed, Qt::CaseInsensitive) == 0; }
};
CheckWordReport CheckBlockImage(const QString& image);
// What keeps the image from being exactly a block image (":", 8000 hex digits with an end
// marker that leaves room for the key words, "00" and a check word); empty when nothing does.
// The check word itself is not compared.
QString BlockImageProblem(const QString& image);
// A character as a message about a block shows it: 'G' when it can be seen, otherwise by name or
// code ("a carriage return (0x0D)", "the control character 0x01"), so that a control character
// that arrived on the line cannot garble the message (a carriage return would overwrite it).
QString ShownCharacter(QChar c);
// What shows that a block that can be changed holds damaged data: an image that is not exactly
// a block image (a character too many, ...) or a check word that does not match its data.
// Empty when nothing does, and for no block at all. Any change seals the image afresh, after
// which nothing would show the damage.
QString BlockDamage(const QString& image);

#pragma once
#include "codec/DescriptionFiles.h"
#include "codec/TextRun.h"

#include <QList>
#include <QString>

// What differs between two blocks, ticket by ticket and key by key, as a technician checks a
// printer against the block they meant to send.
struct DiffLine {
    enum class Change { Same, OnlyInA, OnlyInB };
    Change change = Change::Same;
    RunList runs; // one line of the editor's notation, without its line break
};

struct TicketDifference {
    enum class Kind { OnlyInA, OnlyInB, Changed };
    int number = 0;
    Kind kind = Kind::Changed;
    QList<DiffLine> lines; // for a changed ticket: its lines, the differing ones marked
};

struct KeyDifference {
    int key = 0; // 0..3: Print, Start, In, Out
    int inA = 0; // ticket numbers, 0 for none
    int inB = 0;
};

struct BlockComparison {
    QList<TicketDifference> tickets; // by ticket number
    QList<KeyDifference> keys;
    // The blocks hold the same tickets and keys, yet their images differ: in the order of the
    // tickets or in the free area after the key words.
    bool imagesDiffer = false;
    // What shows that a side is damaged (BlockDamage); empty for a sound one. A damaged side's
    // image may differ anywhere, so its difference is never put down to order or free area.
    QString damageA, damageB;
    bool same() const { return tickets.isEmpty() && keys.isEmpty(); }
    bool damaged() const { return !damageA.isEmpty() || !damageB.isEmpty(); }
};

// Compares the tickets (their words) and the key words of two images.
BlockComparison CompareBlocks(const QString& imageA, const QString& imageB,
                              const CodeDescriptionFiles& codes);

// A rendering cut into lines at its line breaks; the line-end mark stays on its line.
QList<RunList> SplitLines(const RunList& runs);

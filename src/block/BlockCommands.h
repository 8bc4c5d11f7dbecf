#pragma once
#include "block/TicketBlock.h"
#include "codec/Compile.h"
#include "codec/TextRun.h"

#include <QString>
#include <functional>
#include <optional>

// What the block commands ask or tell the user. The window asks with message boxes; the
// command line answers from its arguments and reports on standard error.
class BlockQuestions {
public:
    virtual ~BlockQuestions() = default;
    virtual void badTicketNumber(int lowest, int highest) = 0;
    virtual void cannotCompile(const QString& error) = 0;
    // The block is not well-formed; true lets a new, empty block replace it.
    virtual bool replaceMalformedBlock() = 0;
    virtual void noEndMarker() = 0;
    // True replaces the block's ticket of that number.
    virtual bool overwriteTicket(int number) = 0;
    virtual void tooBig(int neededDigits, int freeDigits) = 0;
    // The block's data is damaged (damage says how); true lets the change seal it afresh, after
    // which nothing shows the damage any more.
    virtual bool changeDamagedBlock(const QString& damage) = 0;
};

// The commands of the ticket list, shared by the window and quillet-cli.
class BlockCommands {
public:
    static constexpr int LowestTicket = 200;
    static constexpr int HighestTicket = 999;

    BlockCommands(TicketBlock& block, BlockQuestions& questions) : m_block(block), m_questions(questions) {}

    enum class PutOutcome { Stored, Replaced, BadNumber, NotCompiled, Declined, Refused, TooBig };
    struct PutResult {
        PutOutcome outcome;
        int row = -1; // the stored ticket's row
        bool stored() const { return outcome == PutOutcome::Stored || outcome == PutOutcome::Replaced; }
    };
    // Put: the number as typed, the ticket's runs. Checks the number, compiles, settles a
    // malformed block, asks before replacing a ticket, and stores it.
    PutResult Put(const QString& numberText, const RunList& runs);
    // The same, with the ticket compiled by the caller under the number it is given.
    PutResult Put(const QString& numberText, const std::function<CompileResult(int)>& compile);

    // Every change of a damaged block is asked about first; declined, nothing changes.
    // Delete of the row; nothing for a bad row.
    bool Delete(int row);
    // The key command for the row, key k and the box's new state.
    bool AssignKey(int row, int k, bool checked);
    // Clears key k, whatever ticket it names; false when it names none.
    bool ClearKey(int k);
    // What a character typed on the list does: P, S, I and O (either case) check the box of
    // their key; the blank unchecks every box, then key 0 runs; anything else does nothing.
    struct TypedCharacter {
        std::optional<int> key; // 0 .. KeyCount - 1
        bool clearsKeys = false;
        bool doesSomething() const { return key || clearsKeys; }
    };
    static TypedCharacter keyOfTypedCharacter(QChar c);

private:
    // Whether the block may be changed: it is not damaged, or the user agreed.
    bool mayChange();

    TicketBlock& m_block;
    BlockQuestions& m_questions;
};

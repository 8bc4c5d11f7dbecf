/*
 * Carries out the ticket list's changes on a shared TicketBlock, putting every question and
 * refusal to the BlockQuestions object. Each command tests its arguments first, then asks about
 * damage through mayChange, and only then calls the block. Put has more steps: it compiles before
 * it asks anything, and settles an unusable block before it looks for a ticket to overwrite.
 */
#include "block/BlockCommands.h"

#include "codec/Compile.h"
#include "codec/LeadingNumber.h"

BlockCommands::PutResult BlockCommands::Put(const QString& numberText, const RunList& runs)
{
    return Put(numberText, [&runs](int number) { return CompileTicket(runs, number); });
}

BlockCommands::PutResult BlockCommands::Put(const QString& numberText,
                                            const std::function<CompileResult(int)>& compile)
{
    // The range is tested on the rounded number, and that same number is compiled, looked up and
    // stored.
    const int n = RoundHalfEven(LeadingNumber(numberText));
    if (n < LowestTicket || n > HighestTicket) {
        m_questions.badTicketNumber(LowestTicket, HighestTicket);
        return {PutOutcome::BadNumber};
    }
    // A ticket that cannot be compiled changes nothing, so it is refused before any question.
    const CompileResult compiled = compile(n);
    if (!compiled.ok()) {
        m_questions.cannotCompile(compiled.error);
        return {PutOutcome::NotCompiled};
    }
    // A block about to be replaced has no ticket to overwrite: its state is settled first.
    switch (m_block.checkBeforeStore()) {
    case TicketBlock::StoreCheck::Ready:
        break;
    case TicketBlock::StoreCheck::NotWellFormed:
        if (!m_questions.replaceMalformedBlock())
            return {PutOutcome::Declined};
        // The damage check and the overwrite look-up below then see the new block, not the
        // malformed one.
        m_block.startEmptyBlock();
        break;
    case TicketBlock::StoreCheck::NoEndMarker:
        m_questions.noEndMarker();
        return {PutOutcome::Refused};
    }
    if (!mayChange())
        return {PutOutcome::Declined};
    // Looked up before storing: afterwards the list would no longer tell a replaced ticket from a
    // new one.
    const bool replacing = m_block.list()->rowOfNumber(n) >= 0;
    if (replacing && !m_questions.overwriteTicket(n))
        return {PutOutcome::Declined};

    int row = -1;
    switch (m_block.StoreTicketInBlock(n, compiled.hex, &row)) {
    case TicketBlock::StoreOutcome::Stored:
        return {replacing ? PutOutcome::Replaced : PutOutcome::Stored, row};
    case TicketBlock::StoreOutcome::TooBig:
        m_questions.tooBig(int(compiled.hex.size()), m_block.roomForDigits(n));
        return {PutOutcome::TooBig};
    case TicketBlock::StoreOutcome::Refused:
        break;
    }
    // Reached only when the store itself was refused; the other outcomes have returned inside the
    // switch.
    m_questions.noEndMarker();
    return {PutOutcome::Refused};
}

// An undamaged block gives an empty damage text, and the || then skips the question.
bool BlockCommands::mayChange()
{
    const QString damage = BlockDamage(m_block.image());
    return damage.isEmpty() || m_questions.changeDamagedBlock(damage);
}

bool BlockCommands::Delete(int row)
{
    // The row is tested before mayChange, so a bad row never brings up a question.
    if (row < 0 || row >= m_block.list()->count() || !mayChange())
        return false;
    return m_block.DeleteEntry(row);
}

bool BlockCommands::AssignKey(int row, int k, bool checked)
{
    if (row < 0 || row >= m_block.list()->count() || k < 0 || k > 3 || !mayChange())
        return false;
    return m_block.AssignKey(row, k, checked);
}

bool BlockCommands::ClearKey(int k)
{
    // The range test on k must stay ahead of the keyTickets index. A key holding 0 names no
    // ticket, so there is nothing to ask about or clear.
    if (k < 0 || k > 3 || m_block.keyTickets()[k] == 0 || !mayChange())
        return false;
    return m_block.ClearKey(k);
}

BlockCommands::TypedCharacter BlockCommands::keyOfTypedCharacter(QChar c)
{
    c = c.toUpper();
    if (c == u' ')
        return {std::nullopt, true};
    for (int k = 0; k < KeyCount; ++k)
        if (c == QLatin1Char(KeyLetters[k]))
            return {k, false};
    // Neither a key nor clearsKeys is set, so doesSomething() is false.
    return {};
}

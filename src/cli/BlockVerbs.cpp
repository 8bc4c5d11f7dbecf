#include "cli/Cli.h"

#include "block/BlockCommands.h"
#include "block/TicketBlock.h"
#include "cli/CliFiles.h"
#include "codec/Compile.h"
#include "files/FileNames.h"
#include "rtf/Rtf.h"

#include <algorithm>

// The block verbs: the ticket list's commands on a block file, saved the way the window saves.
namespace {
// Reads a block file into the block and fills its list; the error names the file.
bool openBlock(const QString& path, TicketBlock& block, QString* error)
{
    const BlockFileRead read = Cli::readBlock(path);
    if (!read.ok()) {
        *error = read.error;
        return false;
    }
    block.setImage(read.image); // lists its tickets
    return true;
}

// "Ticket 200 is no longer on the Print and Start keys.", a line for each ticket whose key
// words the change cleared, in key order: also a second key that a block made elsewhere gave a
// ticket, which the list does not show and a change drops.
QString clearedKeys(const KeyTicketArray& before, const KeyTicketArray& after)
{
    QList<std::pair<int, QStringList>> lost;
    for (int k = 0; k < KeyCount; ++k) {
        if (before[k] == 0 || before[k] == after[k])
            continue;
        auto it = std::find_if(lost.begin(), lost.end(), [&](const auto& l) { return l.first == before[k]; });
        if (it == lost.end())
            it = lost.insert(lost.end(), {before[k], {}});
        it->second << QLatin1String(KeyNames[k]);
    }
    QString text;
    for (const auto& [number, keys] : lost) {
        QStringList names = keys;
        const QString last = names.takeLast();
        const QString spelled = names.isEmpty() ? last : names.join(QStringLiteral(", ")) + " and " + last;
        text += QStringLiteral("Ticket %1 is no longer on the %2 %3.\n")
                    .arg(number)
                    .arg(spelled, names.isEmpty() ? QStringLiteral("key") : QStringLiteral("keys"));
    }
    return text;
}

// The summary of a change that is saved: a summary that cannot be written does not undo it,
// so the exit status stays the change's.
int summarise(const QString& path, const QString& text)
{
    Cli::summarise(text, QStringLiteral("%1 is saved all the same").arg(path));
    return 0;
}

// Gives the exit status, not a bool: 0 when written, otherwise 1 with the writer's message already
// printed. Callers return any other value than 0 at once and print nothing more.
int saveBlock(const QString& path, const TicketBlock& block)
{
    QString error;
    if (!WriteBlockFile(path, block.image(), &error))
        return Cli::fail(error);
    return 0;
}

QString notABlock(const QString& path, const QString& image)
{
    // An image without a problem of form gets here only because its end marker was not found, so
    // that becomes the reason and the brackets in the message are not left empty.
    QString problem = BlockImageProblem(image);
    if (problem.isEmpty())
        problem = QStringLiteral("the data area has no end marker");
    return QStringLiteral("%1 is not a ticket block (%2); the file is left as it is").arg(path, problem);
}

// The verbs that change a block save it where they read it, so the block must be a file.
int refuseStandardStream(const QString& verb, const QString& blockPath)
{
    // 0 means go on; otherwise the usage error is already printed and its status is for the verb
    // to return.
    if (!Cli::isStandardStream(blockPath))
        return 0;
    return Cli::usage(
        QStringLiteral("%1 changes the block file in place; '-' cannot be its block").arg(verb));
}

// A block to put into: the file's, or a new empty one when there is no file yet.
bool blockToPutInto(const QString& path, TicketBlock& block, QString* error)
{
    if (!FileNameExists(path)) {
        block.setImage(EmptyBlockImage());
        return true;
    }
    if (!openBlock(path, block, error))
        return false;
    if (block.checkBeforeStore() != TicketBlock::StoreCheck::Ready) {
        *error = notABlock(path, block.image());
        return false;
    }
    return true;
}
} // namespace

int verbList(const QCommandLineParser&, const QStringList& args)
{
    if (args.size() != 1)
        return Cli::usage(QStringLiteral("list takes one block file"));
    TicketBlock block;
    QString error;
    if (!openBlock(args[0], block, &error))
        return Cli::fail(error);
    // One piece of text: a full block has 800 entries.
    QString text;
    for (const QString& entry : block.list()->entries())
        text += entry + u'\n';
    Cli::out() << text;
    Cli::warnIfDamaged(Cli::inputName(args[0]), block.image());
    return 0;
}
[[maybe_unused]] const bool listRegistered = Cli::RegisterVerbBody("list", verbList);

int verbVerify(const QCommandLineParser&, const QStringList& args)
{
    if (args.size() != 1)
        return Cli::usage(QStringLiteral("verify takes one block file"));
    const BlockFileRead read = Cli::readBlock(args[0]);
    if (!read.ok())
        return Cli::fail(read.error);
    const QString name = Cli::inputName(args[0]);
    const QString problem = BlockImageProblem(read.image);
    if (!problem.isEmpty())
        return Cli::fail(QStringLiteral("%1: not a well-formed block image: %2").arg(name, problem));
    const CheckWordReport report = CheckBlockImage(read.image);
    if (!report.matches())
        return Cli::fail(QStringLiteral("%1: check word mismatch: the file says %2, the data gives %3")
                             .arg(name, report.stored, report.computed));
    Cli::out() << "ok\n";
    return 0;
}
[[maybe_unused]] const bool verifyRegistered = Cli::RegisterVerbBody("verify", verbVerify);

namespace {
// The block commands' questions on the command line: a ticket of the same number is replaced
// (the verb says so), a block that is not one is left alone, a damaged one is changed only with
// --repair, and the refusals go to stderr.
class CliBlockQuestions : public BlockQuestions {
public:
    // The block is held by reference and must outlive this object. Only put passes a ticket path,
    // since cannotCompile is the one answer that names the ticket.
    CliBlockQuestions(const QCommandLineParser& options, const TicketBlock& block, const QString& blockPath,
                      const QString& ticketPath = QString())
        : m_repair(options.isSet(QStringLiteral("repair"))), m_block(block), m_blockPath(blockPath),
          m_ticketPath(ticketPath)
    {
    }
    // The exit status of a refusal already printed. 0 after a failed command means that nothing
    // has been said yet, and the verb must give the reason.
    int status = 0;

    // The read verbs' warning, then the refusal unless --repair was given.
    bool changeDamagedBlock(const QString&) override
    {
        // The warning comes before the option is looked at, so a change made with --repair still
        // tells what was wrong with the block.
        Cli::warnIfDamaged(m_blockPath, m_block.image());
        if (m_repair)
            return true;
        status =
            Cli::fail(QStringLiteral("%1 is left as it is: a change would give the damaged block a new check "
                                     "word; --repair changes it all the same")
                          .arg(m_blockPath));
        return false;
    }

    void badTicketNumber(int lowest, int highest) override
    {
        // A bad number is wrong usage and gives 2, where the other refusals here give 1.
        status = Cli::usage(QStringLiteral("the ticket number must be %1 to %2").arg(lowest).arg(highest));
    }
    void cannotCompile(const QString& error) override
    {
        status = Cli::fail(QStringLiteral("%1: %2").arg(m_ticketPath, error));
    }
    // Refuses without setting status, as does noEndMarker below; the verb then sees 0 and prints
    // the notABlock message.
    bool replaceMalformedBlock() override { return false; }
    void noEndMarker() override {}
    // Agrees without a word; verbPut tells the user afterwards, from the outcome, that a ticket
    // was replaced.
    bool overwriteTicket(int) override { return true; }
    void tooBig(int neededDigits, int freeDigits) override
    {
        status =
            Cli::fail(QStringLiteral("too big: the ticket needs %1 digits, the block has %2 free; %3 is left "
                                     "as it is")
                          .arg(neededDigits)
                          .arg(freeDigits)
                          .arg(m_blockPath));
    }

private:
    bool m_repair;
    const TicketBlock& m_block;
    QString m_blockPath, m_ticketPath;
};
} // namespace

int verbPut(const QCommandLineParser& options, const QStringList& args)
{
    if (args.size() != 3)
        return Cli::usage(QStringLiteral("put takes a block file, a ticket number and a ticket file"));
    if (const int status = refuseStandardStream(QStringLiteral("put"), args[0]))
        return status;
    const QString blockPath = args[0];
    const QString ticketPath = args[2];
    int number = 0;
    if (!Cli::parseNumber(args[1], &number) || number < BlockCommands::LowestTicket ||
        number > BlockCommands::HighestTicket)
        return Cli::usage(QStringLiteral("the ticket number must be %1 to %2")
                              .arg(BlockCommands::LowestTicket)
                              .arg(BlockCommands::HighestTicket));

    TicketBlock block;
    QString error;
    if (!blockToPutInto(blockPath, block, &error))
        return Cli::fail(error);
    const RtfReadResult ticket = Cli::readTicket(ticketPath);
    if (!ticket.ok())
        return Cli::fail(ticket.error);
    Cli::warnIfCutShort(ticketPath, ticket);

    CliBlockQuestions questions(options, block, blockPath, Cli::inputName(ticketPath));
    BlockCommands commands(block, questions);
    // Said, not refused: the compile rule stays as stored tickets rely on it.
    if (const ForeignColourReport foreign = FindForeignColours(ticket.runs); foreign.count > 0)
        Cli::err()
            << QStringLiteral("quillet-cli: %1: warning: %2").arg(Cli::inputName(ticketPath), foreign.warning)
            << Qt::endl;
    const KeyTicketArray keysBefore = block.keyTickets();
    const BlockCommands::PutResult result = commands.Put(QString::number(number), ticket.runs);
    if (!result.stored())
        return questions.status ? questions.status : Cli::fail(notABlock(blockPath, block.image()));
    if (const int status = saveBlock(blockPath, block))
        return status;
    return summarise(
        blockPath, QStringLiteral("%1 ticket %2.\n")
                           .arg(result.outcome == BlockCommands::PutOutcome::Replaced ? "Replaced" : "Stored")
                           .arg(number) +
                       clearedKeys(keysBefore, block.keyTickets()));
}
[[maybe_unused]] const bool putRegistered = Cli::RegisterVerbBody("put", verbPut);

int verbDelete(const QCommandLineParser& options, const QStringList& args)
{
    if (args.size() != 2)
        return Cli::usage(QStringLiteral("delete takes a block file and a ticket number"));
    if (const int status = refuseStandardStream(QStringLiteral("delete"), args[0]))
        return status;
    int number = 0;
    if (!Cli::parseNumber(args[1], &number))
        return Cli::usage(QStringLiteral("'%1' is not a ticket number").arg(args[1]));
    TicketBlock block;
    QString error;
    if (!openBlock(args[0], block, &error))
        return Cli::fail(error);
    const int row = block.list()->rowOfNumber(number);
    if (row < 0)
        return Cli::fail(QStringLiteral("%1 holds no ticket %2").arg(args[0]).arg(number));
    CliBlockQuestions questions(options, block, args[0]);
    const KeyTicketArray keysBefore = block.keyTickets();
    if (!BlockCommands(block, questions).Delete(row))
        return questions.status ? questions.status : Cli::fail(notABlock(args[0], block.image()));
    if (const int status = saveBlock(args[0], block))
        return status;
    return summarise(args[0], QStringLiteral("Deleted ticket %1.\n").arg(number) +
                                  clearedKeys(keysBefore, block.keyTickets()));
}
[[maybe_unused]] const bool deleteRegistered = Cli::RegisterVerbBody("delete", verbDelete);

int verbKey(const QCommandLineParser& options, const QStringList& args)
{
    if (args.size() != 3)
        return Cli::usage(QStringLiteral("key takes a block file, a key and a ticket number"));
    if (const int status = refuseStandardStream(QStringLiteral("key"), args[0]))
        return status;
    int key = 0;
    while (key < KeyCount && args[1].compare(QLatin1String(KeyNames[key]), Qt::CaseInsensitive) != 0)
        ++key;
    if (key == KeyCount)
        return Cli::usage(QStringLiteral("'%1' is not a key: print, start, in or out").arg(args[1]));
    int number = 0;
    if (!Cli::parseNumber(args[2], &number) || number < 0)
        return Cli::usage(QStringLiteral("'%1' is not a ticket number").arg(args[2]));
    TicketBlock block;
    QString error;
    if (!openBlock(args[0], block, &error))
        return Cli::fail(error);
    if (!FindEndMarker(block.image()))
        return Cli::fail(notABlock(args[0], block.image()));

    CliBlockQuestions questions(options, block, args[0]);
    BlockCommands commands(block, questions);
    const QString keyName = QLatin1String(KeyNames[key]);
    if (number == 0) {
        // The key words are the truth: a key may name a ticket the list shows on another key,
        // or one the block does not hold.
        const int onKey = block.keyTickets()[key];
        if (onKey == 0) {
            Cli::out() << "No ticket is on the " << keyName << " key.\n";
            return 0;
        }
        if (!commands.ClearKey(key))
            return questions.status ? questions.status : Cli::fail(notABlock(args[0], block.image()));
        if (const int status = saveBlock(args[0], block))
            return status;
        QString text = QStringLiteral("Ticket %1 is no longer on the %2 key").arg(onKey).arg(keyName);
        if (block.list()->rowOfNumber(onKey) < 0)
            text += QStringLiteral(" (the block holds no ticket %1)").arg(onKey);
        return summarise(args[0], text + QStringLiteral(".\n"));
    }
    const int row = block.list()->rowOfNumber(number);
    if (row < 0)
        return Cli::fail(QStringLiteral("%1 holds no ticket %2").arg(args[0]).arg(number));
    const KeyTicketArray keysBefore = block.keyTickets();
    if (!commands.AssignKey(row, key, true))
        return questions.status ? questions.status : Cli::fail(notABlock(args[0], block.image()));
    if (const int status = saveBlock(args[0], block))
        return status;
    return summarise(args[0], QStringLiteral("Ticket %1 is on the %2 key.\n").arg(number).arg(keyName) +
                                  clearedKeys(keysBefore, block.keyTickets()));
}
[[maybe_unused]] const bool keyRegistered = Cli::RegisterVerbBody("key", verbKey);

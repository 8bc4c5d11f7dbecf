/*
 * Moves single tickets between blocks, ticket files and hex text. Export has RenderTicketOfBlock
 * turn a stored ticket into runs and writes those as a ticket file; compile reads a ticket file
 * into runs and prints the hex text they compile to. Runs are thus the form both verbs work
 * through, and neither verb changes a block.
 */
#include "cli/Cli.h"

#include "block/BlockCommands.h"
#include "cli/CliFiles.h"
#include "codec/Compile.h"
#include "codec/Render.h"
#include "rtf/Rtf.h"

// The ticket file verbs: a ticket of a block out to a ticket file, and a ticket file compiled.
namespace {
// A ticket compiles under the numbers that Put takes.
constexpr int LowestTicket = BlockCommands::LowestTicket;
constexpr int HighestTicket = BlockCommands::HighestTicket;
} // namespace

// No range is checked here: a number that the block does not hold is refused by
// RenderTicketOfBlock.
int verbExport(const QCommandLineParser& options, const QStringList& args)
{
    if (args.size() != 3)
        return Cli::usage(QStringLiteral("export takes a block file, a ticket number and a ticket file"));
    RunList runs;
    // A nonzero status comes with its message already printed, so it is passed on as it is; runs
    // is filled only when the status is 0.
    if (const int status =
            RenderTicketOfBlock(args[0], args[1], options.value(QStringLiteral("codes")), &runs);
        status != 0)
        return status;
    QString error;
    if (!Cli::writeTicket(args[2], runs, &error))
        return Cli::fail(error);
    return 0;
}
[[maybe_unused]] const bool exportRegistered = Cli::RegisterVerbBody("export", verbExport);

int verbCompile(const QCommandLineParser&, const QStringList& args)
{
    if (args.size() != 2)
        return Cli::usage(QStringLiteral("compile takes a ticket file and a ticket number"));
    int number = 0;
    // parseNumber must come first, since number has a meaning only when it succeeds.
    if (!Cli::parseNumber(args[1], &number) || number < LowestTicket || number > HighestTicket)
        return Cli::usage(QStringLiteral("the ticket number must be %1 to %2, not '%3'")
                              .arg(LowestTicket)
                              .arg(HighestTicket)
                              .arg(args[1]));
    const RtfReadResult ticket = Cli::readTicket(args[0]);
    if (!ticket.ok())
        return Cli::fail(ticket.error);
    // A ticket file that was cut short gets a warning and is compiled all the same.
    Cli::warnIfCutShort(args[0], ticket);
    // Said, not refused: the compile rule stays as stored tickets rely on it.
    if (const ForeignColourReport foreign = FindForeignColours(ticket.runs); foreign.count > 0)
        Cli::err() << QStringLiteral("quillet-cli: %1: warning: %2").arg(args[0], foreign.warning)
                   << Qt::endl;
    const CompileResult compiled = CompileTicket(ticket.runs, number);
    if (!compiled.ok())
        return Cli::fail(QStringLiteral("%1: %2").arg(Cli::inputName(args[0]), compiled.error));
    // The hex text goes to standard output by itself, while the colour warning above goes to
    // standard error, so a script can take the output as it is.
    Cli::out() << compiled.hex << '\n';
    return 0;
}
[[maybe_unused]] const bool compileRegistered = Cli::RegisterVerbBody("compile", verbCompile);

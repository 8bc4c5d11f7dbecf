/*
 * Turns one ticket of a block file into text runs, with the checks and messages a verb needs
 * around that. It parses the number, checks the folder, reads the block and finds the ticket, in
 * that order, and stops at the first failure.
 */
#include "cli/Cli.h"

#include "cli/CliFiles.h"
#include "codec/Render.h"
#include "files/FileNames.h"

namespace {
// Rendering goes on without a description file; say so, since the comments will be missing.
void warnIfMissing(const DataFile& file)
{
    if (const QString problem = DescriptionFileProblem(file); !problem.isEmpty())
        Cli::err() << "quillet-cli: warning: no code descriptions: " << problem << "\n";
}
} // namespace

// Returns 0 with *runs filled, or an exit status after printing why, with *runs left alone: 2 for
// a text that is no number, 1 for the other failures.
int RenderTicketOfBlock(const QString& blockPath, const QString& numberText, const QString& codesFolder,
                        RunList* runs)
{
    int number = 0;
    if (!Cli::parseNumber(numberText, &number))
        return Cli::usage(QStringLiteral("not a ticket number: '%1'").arg(numberText));
    if (!codesFolder.isEmpty() && !IsFolderName(codesFolder))
        return Cli::fail(QStringLiteral("No such folder: %1").arg(codesFolder));

    const BlockFileRead block = Cli::readBlock(blockPath);
    if (!block.ok())
        return Cli::fail(block.error);
    Cli::warnIfDamaged(Cli::inputName(blockPath), block.image);
    // A start of 0 means that the block has no such ticket.
    if (FindTicketStart(block.image, number) == 0)
        return Cli::fail(QStringLiteral("No ticket %1 in %2").arg(number).arg(Cli::inputName(blockPath)));

    const CodeDescriptionFiles codes = codesFolder.isEmpty() ? CodeDescriptionFiles::standard()
                                                             : CodeDescriptionFiles::inFolder(codesFolder);
    // The two files are looked at separately, so a run may warn about one, both or neither.
    warnIfMissing(codes.controlCodes);
    warnIfMissing(codes.printCodes);
    *runs = RenderTicketRuns(block.image, number, codes);
    return 0;
}

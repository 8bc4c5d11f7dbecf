/*
 * Changes the tickets of a block file in place, either by putting one text for another or by
 * filling a template from the rows of a table. Both verbs take the same path: check the arguments,
 * load the block through blockToChange, compute a whole new image in memory, build the text that
 * describes the change, then print that text for a dry run or hand it to save with the new image.
 * Nothing here writes the block file before save. The verbs share the helpers but not the exit
 * statuses, so the helpers are either told the status for trouble or return a value the caller
 * maps to its own.
 */
#include "cli/Cli.h"

#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "block/CsvTable.h"
#include "block/TableMerge.h"
#include "block/TextReplace.h"
#include "cli/CliFiles.h"
#include "files/FileNames.h"
#include "files/SafeFile.h"

#include <QFile>

#include <unistd.h>

// The verbs that change the text of many tickets at once: replace and merge. Each is all or
// nothing, shows what it changes, and with --dry-run only shows it.
namespace {
// A table larger than this is no table of tickets (a block holds at most 800).
constexpr qint64 TableMaxBytes = 16 * 1024 * 1024;

// The changed lines of a ticket, indented under its line.
QString changedLines(const TicketTextChange& change)
{
    // Old lines come first, then new ones, as in a diff: "Gate 1" changed to "Gate 2" gives "  -
    // Gate 1" and "  + Gate 2".
    QString text;
    for (const QString& line : change.oldLines)
        text += QStringLiteral("  - ") + line + u'\n';
    for (const QString& line : change.newLines)
        text += QStringLiteral("  + ") + line + u'\n';
    return text;
}

// The block to change: read, with an end marker, and not damaged unless --repair says so.
// Returns 0, or the exit status (trouble) after saying why.
int blockToChange(const QString& path, bool repair, bool mayBeNew, int trouble, QString* image)
{
    // Merge sets mayBeNew, so a missing file counts as an empty block. That block exists in memory
    // alone until save writes it.
    if (mayBeNew && !FileNameExists(path)) {
        *image = EmptyBlockImage();
        return 0;
    }
    const BlockFileRead read = Cli::readBlock(path);
    if (!read.ok()) {
        Cli::fail(read.error);
        return trouble;
    }
    // This test comes before the damage test, and --repair does not get past it: without an end
    // marker the file is not taken for a ticket block at all.
    if (!FindEndMarker(read.image)) {
        Cli::fail(
            QStringLiteral("%1 is not a ticket block (the data area has no end marker); the file is left "
                           "as it is")
                .arg(path));
        return trouble;
    }
    // The warning is printed with --repair too; the option lifts the refusal, not the message.
    if (!BlockDamage(read.image).isEmpty()) {
        Cli::warnIfDamaged(path, read.image);
        if (!repair) {
            Cli::fail(QStringLiteral("%1 is left as it is: a change would give the damaged block a new check "
                                     "word; --repair changes it all the same")
                          .arg(path));
            return trouble;
        }
    }
    *image = read.image;
    return 0;
}

// Reads the whole table from a file or from standard input. An empty reason means success
// throughout, so each step that fails must set it; on false, *error holds the message and *bytes
// is not to be used.
bool readTable(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file;
    QString reason;
    if (Cli::isStandardStream(path)) {
        if (!file.open(STDIN_FILENO, QIODevice::ReadOnly))
            reason = file.errorString();
    } else {
        OpenRegularFile(file, path, &reason);
    }
    // One byte more than the limit is asked for, so that a table that is too large shows by its
    // size: the limit is 16777216 bytes, and 16777217 bytes read means refusal. Without the extra
    // byte such a table would be cut at the limit and merged as if it were whole.
    if (reason.isEmpty()) {
        *bytes = file.read(TableMaxBytes + 1);
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
        else if (bytes->size() > TableMaxBytes)
            reason = QStringLiteral("it is larger than %1 MiB").arg(TableMaxBytes / (1024 * 1024));
        else if (bytes->isEmpty())
            reason = QStringLiteral("it is empty");
    }
    if (!reason.isEmpty())
        *error = QStringLiteral("Cannot read %1: %2").arg(Cli::inputName(path), reason);
    return reason.isEmpty();
}

// Returns 0, or -1 after saying why. The -1 is no exit status: replace turns it into 2 and merge
// into 1.
int save(const QString& path, const QString& image, const QString& summary)
{
    QString error;
    if (!WriteBlockFile(path, image, &error)) {
        Cli::fail(error);
        return -1;
    }
    // Reached only once the write has succeeded, so the second text, that the file is saved all
    // the same, holds whatever becomes of the summary.
    Cli::summarise(summary, QStringLiteral("%1 is saved all the same").arg(path));
    return 0;
}

// Says why on standard error; replace's status for trouble.
int trouble(const QString& message)
{
    Cli::fail(message);
    return 2;
}

QString times(int n)
{
    return n == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(n);
}
} // namespace

// The arguments are checked in full before the block is read, so wrong usage is reported even when
// the file is missing as well.
int verbReplace(const QCommandLineParser& options, const QStringList& args)
{
    // grep's habit: 0 something changed, 1 nothing matched, 2 trouble.
    constexpr int Trouble = 2;
    if (args.size() != 3)
        return Cli::usage(QStringLiteral("replace takes a block file, the text to find and its replacement"));
    const QString blockPath = args[0];
    if (Cli::isStandardStream(blockPath))
        return Cli::usage(QStringLiteral("replace changes the block file in place; '-' cannot be its block"));
    TextReplaceRequest request;
    request.find = args[1];
    request.replacement = args[2];
    request.matchCase = options.isSet(QStringLiteral("match-case"));
    for (const QString& text : options.values(QStringLiteral("ticket"))) {
        // The option may be given more than once, and values() returns each one: "--ticket 200
        // --ticket 305" leaves 200 and 305 in the request. With no --ticket the list stays empty,
        // and the whole block is searched.
        int number = 0;
        if (!Cli::parseNumber(text, &number) || number < 200 || number > 999)
            return Cli::usage(
                QStringLiteral("--ticket takes a ticket number from 200 to 999, not '%1'").arg(text));
        request.tickets << number;
    }
    if (const QString problem = TextReplaceProblem(request); !problem.isEmpty())
        return Cli::usage(problem);
    QString image;
    // A status of 0 is false here and lets the verb go on; a nonzero one has had its message
    // printed already. A missing file is not taken for an empty block, since mayBeNew is false.
    if (const int status =
            blockToChange(blockPath, options.isSet(QStringLiteral("repair")), false, Trouble, &image))
        return status;
    // Each ticket asked for must exist before anything is replaced; one missing number stops the
    // whole run with status 2.
    const BlockRows rows = ReadBlockRows(image);
    for (int number : request.tickets)
        if (!rows.first(number))
            return trouble(QStringLiteral("%1 holds no ticket %2").arg(blockPath).arg(number));

    // The new block is in result.image; image keeps the old one.
    const TextReplaceResult result = ReplaceTextInBlock(image, request);
    if (!result.ok())
        return trouble(QStringLiteral("%1; %2 is left as it is").arg(result.error, blockPath));
    // This comes before the dry-run test, so a dry run that finds nothing also exits with 1.
    if (!result.changed()) {
        Cli::out() << "No ticket holds \"" << request.find << "\"; " << blockPath << " is left as it is.\n";
        return 1;
    }
    QString text;
    for (const TicketTextChange& change : result.changes)
        text += QStringLiteral("Ticket %1: replaced %2.\n").arg(change.number).arg(times(change.count)) +
                changedLines(change);
    const int tickets = int(result.changes.size());
    // Two replacements in one ticket read "2 times in 1 ticket", one reads "once in 1 ticket". The
    // same words serve the dry run and the real one.
    const QString counts = QStringLiteral("%1 in %2 ticket%3")
                               .arg(times(result.replacements()))
                               .arg(tickets)
                               .arg(tickets == 1 ? "" : "s");
    if (options.isSet(QStringLiteral("dry-run"))) {
        Cli::out() << text << "Would replace " << counts << "; " << blockPath
                   << " is left as it is (--dry-run).\n";
        return 0;
    }
    const int status = save(blockPath, result.image, text + QStringLiteral("Replaced %1.\n").arg(counts));
    return status < 0 ? Trouble : status;
}
// Setting this constant is what registers the body, before main runs. The name must match the
// verb's entry in the table of main.cpp, or the body is not found.
[[maybe_unused]] const bool replaceRegistered = Cli::RegisterVerbBody("replace", verbReplace);

// Takes the block, the template and the table in that order, and reads them in that order too, so
// the first one in trouble is the one reported. Trouble with the files or the merge gives 1, wrong
// usage 2.
int verbMerge(const QCommandLineParser& options, const QStringList& args)
{
    if (args.size() != 3)
        return Cli::usage(QStringLiteral("merge takes a block file, a template ticket file and a table"));
    const QString blockPath = args[0], templatePath = args[1], tablePath = args[2];
    if (Cli::isStandardStream(blockPath))
        return Cli::usage(QStringLiteral("merge changes the block file in place; '-' cannot be its block"));
    // Standard input can be read through only once, so just one of the two may be "-".
    if (Cli::isStandardStream(templatePath) && Cli::isStandardStream(tablePath))
        return Cli::usage(QStringLiteral("the template and the table cannot both be standard input"));
    QString image;
    if (const int status = blockToChange(blockPath, options.isSet(QStringLiteral("repair")), true, 1, &image))
        return status;
    const RtfReadResult ticket = Cli::readTicket(templatePath);
    if (!ticket.ok())
        return Cli::fail(ticket.error);
    Cli::warnIfCutShort(templatePath, ticket);
    QByteArray bytes;
    QString error;
    if (!readTable(tablePath, &bytes, &error))
        return Cli::fail(error);
    const CsvTable table = ReadCsvTable(bytes);
    // The merge works from the old image and gives back a new one, so an error part of the way
    // through the table leaves nothing half done.
    const TableMergeResult result = MergeTableIntoBlock(image, ticket.runs, table);
    const QString tableName = Cli::inputName(tablePath);
    if (!result.ok())
        return Cli::fail(
            QStringLiteral("%1: %2; %3 is left as it is").arg(tableName, result.error, blockPath));
    for (const QString& warning : result.warnings)
        Cli::warn(QStringLiteral("%1: %2").arg(tableName, warning));
    // A table without rows counts as success, unlike a replace that matches nothing. No block file
    // is created in this case, even if the path was new.
    if (result.tickets.isEmpty()) {
        Cli::out() << tableName << " has no rows; " << blockPath << " is left as it is.\n";
        return 0;
    }

    QString text;
    for (const TicketTextChange& change : result.tickets) {
        text +=
            QStringLiteral("%1 ticket %2").arg(change.replaces ? "Replaced" : "Stored").arg(change.number);
        // A negative key means that the row puts its ticket on no key; testing for it also keeps
        // KeyNames from being indexed below 0.
        if (change.key >= 0)
            text += QStringLiteral(", on the %1 key").arg(QLatin1String(KeyNames[change.key]));
        text += QStringLiteral(".\n") + changedLines(change);
    }
    // Finds the tickets that lost their key to a row of the table. A 0 means an empty key, which
    // has nothing to lose. If a key held 210 before and holds 305 after, ticket 210 is reported;
    // if it still holds 210, nothing is said.
    const KeyTicketArray before = ScanBlockImage(image).keyTickets;
    const KeyTicketArray after = ScanBlockImage(result.image).keyTickets;
    for (int k = 0; k < KeyCount; ++k)
        if (before[k] != 0 && before[k] != after[k])
            text += QStringLiteral("Ticket %1 is no longer on the %2 key.\n")
                        .arg(before[k])
                        .arg(QLatin1String(KeyNames[k]));
    const int rows = int(result.tickets.size());
    if (options.isSet(QStringLiteral("dry-run"))) {
        Cli::out() << text << "Would put " << rows << " ticket" << (rows == 1 ? "" : "s") << " from "
                   << tableName << "; " << blockPath << " is left as it is (--dry-run).\n";
        return 0;
    }
    // The line with the total goes last, after the tickets and the lost keys.
    const int status = save(
        blockPath, result.image,
        text + QStringLiteral("Put %1 ticket%2 from %3.\n").arg(rows).arg(rows == 1 ? "" : "s", tableName));
    return status < 0 ? 1 : status;
}
[[maybe_unused]] const bool mergeRegistered = Cli::RegisterVerbBody("merge", verbMerge);

#include "cli/Cli.h"
#include "cli/CliFiles.h"

#include "block/BlockComparison.h"
#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "block/BlockReport.h"
#include "files/FileNames.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

// diff: what differs between two blocks, ticket by ticket, as `diff` says it: exit status 0
// when they hold the same tickets and keys, 1 when they differ, 2 on wrong usage or trouble.
namespace {
constexpr int Trouble = 2;

// A standard input far longer than a block is not read to its end.
constexpr qint64 StdinLimit = 1024 * 1024;

struct Side {
    QString label; // as the output names it
    QString image;
};

// Drops the status that Cli::fail returns and gives 2 instead, so that a failure is not taken for
// a difference.
int trouble(const QString& message)
{
    Cli::fail(message);
    return Trouble;
}

// Standard input goes through a file, so that it is read by the very rules of a block file.
bool readStandardInput(Side* side, QString* error)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read standard input.");
        return false;
    }
    // Asks for one byte beyond the limit to tell a full input from an overlong one: 1048576 bytes
    // are accepted, 1048577 are refused.
    const QByteArray bytes = in.read(StdinLimit + 1);
    if (bytes.size() > StdinLimit) {
        *error = QStringLiteral("Standard input is far longer than a ticket block.");
        return false;
    }
    // The folder and the copy in it are removed when this object goes out of scope, so the block
    // has to be read before the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stdin.K4B"));
    QFile copy(path);
    if (!dir.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size()) {
        *error = QStringLiteral("Cannot keep standard input in a temporary file.");
        return false;
    }
    // Closing writes out what QFile still buffers; ReadBlockFile opens the path anew and could
    // otherwise find a shorter file.
    copy.close();
    const BlockFileRead read = ReadBlockFile(path);
    // The label also replaces the temporary path in the error text, since the user never typed
    // that path.
    side->label = QStringLiteral("standard input");
    side->image = read.image;
    *error = QString(read.error).replace(path, side->label);
    return read.ok();
}

// The side and the error are filled in whether or not the read succeeds; the return value alone
// tells the caller which one to use.
bool readSide(const QString& argument, Side* side, QString* error)
{
    if (argument == QLatin1String("-"))
        return readStandardInput(side, error);
    const BlockFileRead read = ReadBlockFile(argument);
    side->label = argument;
    side->image = read.image;
    *error = read.error;
    return read.ok();
}

// Receives the printer's block as `upload` does, with the program's own port settings.
// Returns 0, or the exit status to give: any failure is trouble, as diff's own are.
int uploadSide(const QCommandLineParser& options, Side* side)
{
    Cli::ReceivedBlock received;
    if (Cli::receiveBlock(options, Cli::Progress::Normal, QStringLiteral("Nothing was compared"), &received))
        return Trouble;
    side->label = QStringLiteral("the K4750");
    side->image = received.image;
    // receiveBlock also returns 0 for a block that arrived damaged, so the image is examined here
    // before it is compared. An empty problem text lets it through.
    if (const QString damage = BlockImageProblem(side->image); !damage.isEmpty())
        return trouble(QStringLiteral("The block from the K4750 is not a whole block: %1.").arg(damage));
    return 0;
}

TextRun plain(const QString& text)
{
    TextRun run;
    run.text = text;
    run.colour = PlainColour;
    return run;
}

// Ticket number 0 stands for a key without a ticket.
QString ticketOn(int number)
{
    return number ? QStringLiteral("ticket %1").arg(number) : QStringLiteral("no ticket");
}

// "b.K4B is damaged", "a.K4B and b.K4B are damaged".
QString damagedSides(const BlockComparison& c, const Side& a, const Side& b)
{
    if (!c.damageA.isEmpty() && !c.damageB.isEmpty())
        return QStringLiteral("%1 and %2 are damaged").arg(a.label, b.label);
    return QStringLiteral("%1 is damaged").arg(c.damageA.isEmpty() ? b.label : a.label);
}

void printComparison(const BlockComparison& c, const Side& a, const Side& b, bool colour)
{
    for (const TicketDifference& t : c.tickets) {
        switch (t.kind) {
        case TicketDifference::Kind::OnlyInA:
            Cli::out() << "Only in " << a.label << ": ticket " << t.number << "\n";
            break;
        case TicketDifference::Kind::OnlyInB:
            Cli::out() << "Only in " << b.label << ": ticket " << t.number << "\n";
            break;
        case TicketDifference::Kind::Changed:
            Cli::out() << "Changed: ticket " << t.number << "\n";
            for (const DiffLine& line : t.lines) {
                if (line.change == DiffLine::Change::Same)
                    continue;
                RunList runs{plain(line.change == DiffLine::Change::OnlyInA ? QStringLiteral("  - ")
                                                                            : QStringLiteral("  + "))};
                for (const TextRun& r : line.runs)
                    appendRun(runs, r);
                Cli::out().flush();
                Cli::printEditorText(runs, colour);
            }
            break;
        }
    }
    for (const KeyDifference& k : c.keys)
        Cli::out() << KeyNames[k.key] << " key: " << ticketOn(k.inA) << " in " << a.label << ", "
                   << ticketOn(k.inB) << " in " << b.label << "\n";
    if (c.same()) {
        Cli::out() << "The blocks hold the same tickets and keys.";
        if (c.imagesDiffer && c.damaged())
            Cli::out() << " Their images differ, and " << damagedSides(c, a, b)
                       << ": the difference may lie anywhere.";
        else if (c.imagesDiffer)
            Cli::out() << " Their images differ only in the order of the tickets or in the free area after "
                          "the key words.";
        Cli::out() << "\n";
    }
}
} // namespace

int verbDiff(const QCommandLineParser& options, const QStringList& args)
{
    const QString codesFolder = options.value(QStringLiteral("codes"));
    const QString colourChoice = options.value(QStringLiteral("color"));
    QString problem;
    const bool fromPrinter = options.isSet(QStringLiteral("port")) || options.isSet(QStringLiteral("device"));
    if (colourChoice != QLatin1String("auto") && colourChoice != QLatin1String("always") &&
        colourChoice != QLatin1String("never"))
        return Cli::usage(QStringLiteral("--color takes auto, always or never, not '%1'").arg(colourChoice));
    if (!fromPrinter &&
        (options.isSet(QStringLiteral("settings")) || options.isSet(QStringLiteral("timeout"))))
        return Cli::usage(QStringLiteral("--settings and --timeout need --port or --device"));
    const int files = fromPrinter ? 1 : 2;
    if (args.size() != files)
        return Cli::usage(fromPrinter ? QStringLiteral("diff takes one block file with --port or --device")
                                      : QStringLiteral("diff takes two block files"));
    if (files == 2 && args[0] == QLatin1String("-") && args[1] == QLatin1String("-"))
        return Cli::usage(QStringLiteral("only one side can be standard input"));
    if (!codesFolder.isEmpty() && !IsFolderName(codesFolder))
        return trouble(QStringLiteral("No such folder: %1").arg(codesFolder));

    Side a, b;
    for (int i = 0; i < files; ++i)
        if (!readSide(args[i], i == 0 ? &a : &b, &problem))
            return trouble(problem);
    if (fromPrinter)
        if (const int status = uploadSide(options, &b); status != 0)
            return status;
    // The read verbs' warning, for each side.
    Cli::warnIfDamaged(a.label, a.image);
    Cli::warnIfDamaged(b.label, b.image);

    const CodeDescriptionFiles codes = codesFolder.isEmpty() ? CodeDescriptionFiles::standard()
                                                             : CodeDescriptionFiles::inFolder(codesFolder);
    const BlockComparison comparison = CompareBlocks(a.image, b.image, codes);
    printComparison(comparison, a, b, Cli::wantsColour(colourChoice));
    // A comparison no one could read is trouble, as diff's own are.
    if (Cli::outputFailed())
        return Trouble;
    // Images that differ where one is damaged are not the same block, whatever its tickets say.
    return comparison.same() && !(comparison.imagesDiffer && comparison.damaged()) ? 0 : 1;
}
[[maybe_unused]] const bool diffRegistered = Cli::RegisterVerbBody("diff", verbDiff);

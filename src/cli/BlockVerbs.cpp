#include "Cli.h"

#include "BlockFile.h"
#include "Compile.h"
#include "Rtf.h"
#include "TicketBlock.h"

#include <QFileInfo>

// The block verbs: the ticket list's commands on a block file, saved the way the window saves.
namespace {
constexpr int LowestTicket = 200;
constexpr int HighestTicket = 999;
const char* const KeyNames[4] = {"Print", "Start", "In", "Out"};

// Reads a block file into the block and fills its list; the error names the file.
bool openBlock(const QString& path, TicketBlock& block, QString* error)
{
    const BlockFileRead read = ReadBlockFile(path);
    if (!read.ok()) {
        *error = read.error;
        return false;
    }
    block.setImage(read.image);
    block.FillTicketList();
    return true;
}

int saveBlock(const QString& path, const TicketBlock& block)
{
    QString error;
    if (!WriteBlockFile(path, block.image(), &error))
        return Cli::fail(error);
    return 0;
}

// The row of the first entry with the number, as the window's commands find it; -1 if none.
int rowOfTicket(const TicketListModel& list, int number)
{
    for (int row = 0; row < list.count(); ++row)
        if (TicketListModel::numberOf(list.entry(row)) == number)
            return row;
    return -1;
}

int rowOnKey(const TicketListModel& list, int key)
{
    for (int row = 0; row < list.count(); ++row)
        if (TicketListModel::keyOf(list.entry(row)) == key)
            return row;
    return -1;
}

QString notABlock(const QString& path, const QString& image)
{
    QString problem = BlockImageProblem(image);
    if (problem.isEmpty())
        problem = QStringLiteral("the data area has no end marker");
    return QStringLiteral("%1 is not a ticket block (%2); the file is left as it is").arg(path, problem);
}

// A block to put into: the file's, or a new empty one when there is no file yet.
bool blockToPutInto(const QString& path, TicketBlock& block, QString* error)
{
    if (!QFileInfo::exists(path)) {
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

int verbList(QStringList args)
{
    if (args.size() != 1)
        return Cli::usage(QStringLiteral("list takes one block file"));
    TicketBlock block;
    QString error;
    if (!openBlock(args[0], block, &error))
        return Cli::fail(error);
    for (const QString& entry : block.list()->entries())
        Cli::out() << entry << "\n";
    return 0;
}

int verbVerify(QStringList args)
{
    if (args.size() != 1)
        return Cli::usage(QStringLiteral("verify takes one block file"));
    const BlockFileRead read = ReadBlockFile(args[0]);
    if (!read.ok())
        return Cli::fail(read.error);
    const QString problem = BlockImageProblem(read.image);
    if (!problem.isEmpty())
        return Cli::fail(QStringLiteral("not a well-formed block image: %1").arg(problem));
    const CheckWordReport report = CheckBlockImage(read.image);
    if (!report.matches())
        return Cli::fail(QStringLiteral("check word mismatch: the file says %1, the data gives %2")
                             .arg(report.stored, report.computed));
    Cli::out() << "ok\n";
    return 0;
}

int verbPut(QStringList args)
{
    if (args.size() != 3)
        return Cli::usage(QStringLiteral("put takes a block file, a ticket number and a ticket file"));
    const QString blockPath = args[0];
    const QString ticketPath = args[2];
    int number = 0;
    if (!Cli::parseNumber(args[1], &number) || number < LowestTicket || number > HighestTicket)
        return Cli::usage(
            QStringLiteral("Enter a valid ticket number (%1..%2).").arg(LowestTicket).arg(HighestTicket));

    TicketBlock block;
    QString error;
    if (!blockToPutInto(blockPath, block, &error))
        return Cli::fail(error);
    const RtfReadResult ticket = ReadRtfFile(ticketPath);
    if (!ticket.ok())
        return Cli::fail(ticket.error);
    const CompileResult compiled = CompileTicket(ticket.runs, number);
    if (!compiled.ok())
        return Cli::fail(QStringLiteral("%1: %2").arg(ticketPath, compiled.error));

    const bool replacing = rowOfTicket(*block.list(), number) >= 0;
    if (block.StoreTicketInBlock(QString::number(number), compiled.hex) != TicketBlock::StoreOutcome::Stored)
        return Cli::fail(
            QStringLiteral("too big: ticket %1 needs %2 digits, the block has %3 free; %4 is left "
                           "as it is")
                .arg(number)
                .arg(compiled.hex.size())
                .arg(block.ticketAreaFree())
                .arg(blockPath));
    if (const int status = saveBlock(blockPath, block))
        return status;
    Cli::out() << (replacing ? "Replaced" : "Stored") << " ticket " << number << ".\n";
    return 0;
}

int verbDelete(QStringList args)
{
    if (args.size() != 2)
        return Cli::usage(QStringLiteral("delete takes a block file and a ticket number"));
    int number = 0;
    if (!Cli::parseNumber(args[1], &number))
        return Cli::usage(QStringLiteral("'%1' is not a ticket number").arg(args[1]));
    TicketBlock block;
    QString error;
    if (!openBlock(args[0], block, &error))
        return Cli::fail(error);
    const int row = rowOfTicket(*block.list(), number);
    if (row < 0)
        return Cli::fail(QStringLiteral("%1 holds no ticket %2").arg(args[0]).arg(number));
    if (!block.DeleteEntry(row))
        return Cli::fail(notABlock(args[0], block.image()));
    if (const int status = saveBlock(args[0], block))
        return status;
    Cli::out() << "Deleted ticket " << number << ".\n";
    return 0;
}

int verbKey(QStringList args)
{
    if (args.size() != 3)
        return Cli::usage(QStringLiteral("key takes a block file, a key and a ticket number"));
    int key = 0;
    while (key < 4 && args[1].compare(QLatin1String(KeyNames[key]), Qt::CaseInsensitive) != 0)
        ++key;
    if (key == 4)
        return Cli::usage(QStringLiteral("'%1' is not a key: print, start, in or out").arg(args[1]));
    int number = 0;
    if (!Cli::parseNumber(args[2], &number) || number < 0)
        return Cli::usage(QStringLiteral("'%1' is not a ticket number").arg(args[2]));
    TicketBlock block;
    QString error;
    if (!openBlock(args[0], block, &error))
        return Cli::fail(error);

    const QString keyName = QLatin1String(KeyNames[key]);
    const int row = number == 0 ? rowOnKey(*block.list(), key) : rowOfTicket(*block.list(), number);
    if (number == 0 && row < 0) {
        Cli::out() << "No ticket is on the " << keyName << " key.\n";
        return 0;
    }
    if (row < 0)
        return Cli::fail(QStringLiteral("%1 holds no ticket %2").arg(args[0]).arg(number));
    if (!block.AssignKey(row, key, number != 0))
        return Cli::fail(notABlock(args[0], block.image()));
    if (const int status = saveBlock(args[0], block))
        return status;
    if (number == 0)
        Cli::out() << "No ticket is on the " << keyName << " key now.\n";
    else
        Cli::out() << "Ticket " << number << " is on the " << keyName << " key.\n";
    return 0;
}

#include "cli/Cli.h"

#include "codec/DescriptionFiles.h"
#include "files/FileNames.h"

#include <QCommandLineParser>
#include <QDir>

// Lists the codes of the description file in use, so that a technician can check from a shell
// whether the printer's own list or a sample is read. The path comes first, on a line of its own.
int verbCodes(const QCommandLineParser& options, const QStringList& args)
{
    const QString codesFolder = options.value(QStringLiteral("codes"));
    const bool printCodes = options.isSet(QStringLiteral("print"));
    if (!args.isEmpty())
        return Cli::usage(QStringLiteral("codes takes no file: '%1'").arg(args.first()));
    if (!codesFolder.isEmpty() && !IsFolderName(codesFolder))
        return Cli::fail(QStringLiteral("No such folder: %1").arg(codesFolder));

    const CodeDescriptionFiles files = codesFolder.isEmpty() ? CodeDescriptionFiles::standard()
                                                             : CodeDescriptionFiles::inFolder(codesFolder);
    const DataFile& file = printCodes ? files.printCodes : files.controlCodes;
    const DescriptionListing listing = ListDescriptionFile(file);
    if (!listing.opened)
        return Cli::fail(listing.error);
    Cli::out() << QDir::toNativeSeparators(file.path) << '\n';
    for (const DescriptionLine& line : listing.lines)
        Cli::out() << line.line << '\n';
    return 0;
}
[[maybe_unused]] const bool codesRegistered = Cli::RegisterVerbBody("codes", verbCodes);

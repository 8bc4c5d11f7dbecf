#include "cli/Cli.h"

// quillet-cli hands the link verbs to quillet-cli-link before they run, as the verb table says,
// so that it never loads the serial port library; these stand in for them in the table.
int verbPorts(const QCommandLineParser&, const QStringList&)
{
    return Cli::runHelper(Cli::Helper::Link);
}

int verbDownload(const QCommandLineParser&, const QStringList&)
{
    return Cli::runHelper(Cli::Helper::Link);
}

int verbUpload(const QCommandLineParser&, const QStringList&)
{
    return Cli::runHelper(Cli::Helper::Link);
}

namespace Cli {
int receiveBlock(const QCommandLineParser&, Progress, const QString&, ReceivedBlock*)
{
    return runHelper(Helper::Link);
}
} // namespace Cli

#include "cli/Cli.h"

// quillet-cli hands the link verbs to quillet-cli-link before they run, as the verb table says,
// so that it never loads the serial port library; diff, which runs here on files, uploads its
// second block there.
namespace Cli {
int receiveBlock(const QCommandLineParser&, Progress, const QString&, ReceivedBlock*)
{
    return runHelper(Helper::Link);
}
} // namespace Cli

#include "cli/Cli.h"

#include "files/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

// The helper programs lie at a fixed path relative to quillet-cli's folder, the same in the
// build tree and in an installed one (QUILLET_CLI_HELPERS from the binary folder,
// QUILLET_CLI_BIN back), so that a build tree and a moved installation each run their own.
// Only the verb table chooses between the fixed names: nothing the user types is in the path.
namespace {
// quillet-cli's folder, when this is a helper; empty in quillet-cli, whose own folder it is.
QString& binFolderOfHelper()
{
    static QString folder;
    return folder;
}

std::vector<char*>& givenArguments()
{
    static std::vector<char*> arguments;
    return arguments;
}
} // namespace

namespace Cli {
void keepArguments(int argc, char** argv)
{
    givenArguments().assign(argv, argv + argc + 1);
}

void startAsHelper()
{
    // Process lists, killall and the port-in-use message name the program the user started.
    prctl(PR_SET_NAME, "quillet-cli", 0, 0, 0);
    binFolderOfHelper() =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" QUILLET_CLI_BIN));
    SetProgramFolder(binFolderOfHelper());
}

QString helperPath(Helper helper)
{
    const QString name =
        helper == Helper::Report ? QStringLiteral("quillet-cli-report") : QStringLiteral("quillet-cli-link");
    const QString bin =
        binFolderOfHelper().isEmpty() ? QCoreApplication::applicationDirPath() : binFolderOfHelper();
    return QDir::cleanPath(bin + QStringLiteral("/" QUILLET_CLI_HELPERS "/") + name);
}

int runHelper(Helper helper)
{
    const QString path = helperPath(helper);
    out().flush();
    err().flush();
    execv(QFile::encodeName(path).constData(), givenArguments().data());
    const int error = errno;
    fail(QStringLiteral("Cannot run %1, which quillet-cli needs for this verb: %2")
             .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    return error == ENOENT ? 127 : 126;
}
} // namespace Cli

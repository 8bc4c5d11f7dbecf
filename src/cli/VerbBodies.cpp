#include "cli/Cli.h"

#include <QHash>

namespace {
// Filled while the program starts, by each verb file's registration; read only afterwards.
QHash<QString, Cli::VerbBody>& bodies()
{
    static QHash<QString, Cli::VerbBody> all;
    return all;
}
} // namespace

namespace Cli {
bool RegisterVerbBody(const char* name, VerbBody body)
{
    bodies().insert(QString::fromLatin1(name), body);
    return true;
}

VerbBody FindVerbBody(const QString& name)
{
    return bodies().value(name, nullptr);
}
} // namespace Cli

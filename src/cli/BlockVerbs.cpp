#include "Cli.h"

// Placeholder until these verbs are built.
int verbList(QStringList) { return Cli::fail(QStringLiteral("'list' is not available yet")); }
int verbVerify(QStringList) { return Cli::fail(QStringLiteral("'verify' is not available yet")); }
int verbPut(QStringList) { return Cli::fail(QStringLiteral("'put' is not available yet")); }
int verbDelete(QStringList) { return Cli::fail(QStringLiteral("'delete' is not available yet")); }
int verbKey(QStringList) { return Cli::fail(QStringLiteral("'key' is not available yet")); }

#include "Cli.h"

// Placeholder until these verbs are built.
int verbExport(QStringList) { return Cli::fail(QStringLiteral("'export' is not available yet")); }
int verbCompile(QStringList) { return Cli::fail(QStringLiteral("'compile' is not available yet")); }

#include "Cli.h"

// Placeholder until these verbs are built.
int verbCrc(QStringList) { return Cli::fail(QStringLiteral("'crc' is not available yet")); }
int verbShow(QStringList) { return Cli::fail(QStringLiteral("'show' is not available yet")); }

#include "Cli.h"

// Placeholder until these verbs are built.
int verbPorts(QStringList) { return Cli::fail(QStringLiteral("'ports' is not available yet")); }
int verbDownload(QStringList) { return Cli::fail(QStringLiteral("'download' is not available yet")); }
int verbUpload(QStringList) { return Cli::fail(QStringLiteral("'upload' is not available yet")); }

#include "cli/Cli.h"

#include <QCoreApplication>

// quillet-cli hands report to quillet-cli-report before it runs, as the verb table says, so that
// it never loads QtGui; this stands in for it in the table.
int verbReport(const QCommandLineParser&, const QStringList&)
{
    return Cli::runHelper(Cli::Helper::Report);
}

std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

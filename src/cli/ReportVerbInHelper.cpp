#include "cli/Cli.h"

#include <QCoreApplication>

// Programs without report need no QtGui: a plain core application.
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

// The block folder's tests in one program, each part with its own test class. Test functions
// named on the command line run in the class that has them.
#include "TestRunner.h"

#include <QCoreApplication>

std::unique_ptr<QObject> makeBlockImageTests();
std::unique_ptr<QObject> makeTicketBlockTests();
std::unique_ptr<QObject> makeBlockFileTests();
std::unique_ptr<QObject> makeBlockCommandsTests();
std::unique_ptr<QObject> makeBlockComparisonTests();
std::unique_ptr<QObject> makeCsvTableTests();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QObject>> all;
    all.push_back(makeBlockImageTests());
    all.push_back(makeTicketBlockTests());
    all.push_back(makeBlockFileTests());
    all.push_back(makeBlockCommandsTests());
    all.push_back(makeBlockComparisonTests());
    all.push_back(makeCsvTableTests());
    return RunTestClasses(argc, argv, all);
}

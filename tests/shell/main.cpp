// The shell's tests in one program: the logic objects first, then the whole window. Test
// functions named on the command line run in the class that has them.
#include "TestRunner.h"

#include <QApplication>

std::unique_ptr<QObject> makeTicketFilesTests();
std::unique_ptr<QObject> makeMainWindowTests();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    std::vector<std::unique_ptr<QObject>> all;
    all.push_back(makeTicketFilesTests());
    all.push_back(makeMainWindowTests());
    return RunTestClasses(argc, argv, all);
}

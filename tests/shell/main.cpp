// The shell's tests in one program: the logic objects first, then the whole window.
#include <QApplication>
#include <QTest>

int runTicketFilesTests(int argc, char** argv);
int runForm1Tests(int argc, char** argv);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    int failed = 0;
    for (auto run : {runTicketFilesTests, runForm1Tests})
        failed += run(argc, argv);
    return failed;
}

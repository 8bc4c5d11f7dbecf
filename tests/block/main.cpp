#include <QCoreApplication>

int runBlockImageTests(int argc, char** argv);
int runTicketBlockTests(int argc, char** argv);
int runBlockFileTests(int argc, char** argv);
int runBlockCommandsTests(int argc, char** argv);
int runBlockComparisonTests(int argc, char** argv);

// One executable for the block folder; each part keeps its own test class.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    failures += runBlockImageTests(argc, argv);
    failures += runTicketBlockTests(argc, argv);
    failures += runBlockFileTests(argc, argv);
    failures += runBlockCommandsTests(argc, argv);
    failures += runBlockComparisonTests(argc, argv);
    return failures;
}

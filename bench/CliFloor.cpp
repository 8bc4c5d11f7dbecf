// The floor of bench-cli-start: a bare QCoreApplication that prints a line and exits; with
// --write FILE BYTES it first writes that many bytes to FILE as quillet-cli saves a file
// (a temporary file, synced, renamed over, the folder synced), the part of export and put that
// is the disk's and not the program's.
#include "files/SafeFile.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        QString reason;
        if (!WriteFileSafely(QString::fromLocal8Bit(argv[2]), QByteArray(std::atoi(argv[3]), 'x'), &reason)) {
            std::fprintf(stderr, "bench-cli-floor: %s\n", qPrintable(reason));
            return 1;
        }
    }
    std::puts("floor");
    return 0;
}

#pragma once
#include <QString>
#include <QStringList>

// The folders the program's data files (the code description files, the tutorial) are looked up
// in, in this order, each folder once:
//  1. the user's data folder, $XDG_DATA_HOME/quillet (by default ~/.local/share/quillet), where
//     the printer's own description files go: a user's own files always win;
//  2. the program's folder (the executable's, unless SetProgramFolder names another), so that
//     a build tree runs as it is;
//  3. the program folder's ../share/quillet, so that an installed tree still works once moved;
//  4. the quillet folder of each folder of $XDG_DATA_DIRS (by default /usr/local/share and
//     /usr/share);
//  5. the data folder configured when the program was built.
// The program's own data comes before the system's folders, so that a build tree or a moved
// install never takes the samples of an older copy installed elsewhere (in /usr/local).
// Relative folders in the XDG variables are ignored, as the XDG rules ask: the look-up never
// depends on the current directory.
QStringList DataFolders();

// The folder that stands for the executable's in DataFolders(): quillet-cli's helper programs
// lie apart from it and read the data that quillet-cli reads.
void SetProgramFolder(const QString& folder);

// A data file as it was looked up.
struct DataFile {
    QString name;         // the file name looked for
    QString path;         // where it lies; empty when no folder holds it
    QStringList searched; // the folders looked in, in order; empty when the path was given

    DataFile() = default;
    // A file given by its path (a --codes folder, a test): nothing was searched.
    DataFile(const QString& givenPath);

    // Why the file cannot be read, for the user, found without opening it: not found (naming
    // every folder searched, in order), a folder, a FIFO, a device. Empty when it can be read.
    QString problem() const;
};

// The file in the first of DataFolders() that holds one by that name. A name that is there but
// is not a regular file is still the one found (and problem() says why it cannot be read): a
// FIFO in the user's folder must not quietly hand the job to a sample.
DataFile LocateDataFile(const QString& fileName);

// The path of LocateDataFile(); when no folder holds the file, its path in the user's folder,
// where it would be looked for first.
QString FindDataFile(const QString& fileName);

// Why the file at path cannot be read, from its directory entry alone: it is missing, a folder,
// not a regular file (FIFO, socket, device), or larger than maxBytes when maxBytes >= 0. Empty
// when it can be read. Never opens the file, so a FIFO cannot block and a device cannot flood
// the reader.
QString DataFileProblem(const QString& path, qint64 maxBytes = -1);

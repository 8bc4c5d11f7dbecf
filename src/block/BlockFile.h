#pragma once
#include <QIODevice>
#include <QString>

// Ticket block files: one line, the block image followed by CR LF.

struct BlockFileRead {
    QString image; // the first field of the file
    QString error; // names the file and the reason; empty on success
    bool ok() const { return error.isEmpty(); }
};

// Reads the first field: leading blanks skipped, up to the first comma or line end (a field
// that begins with a double quote ends at the next one). A missing, unreadable or empty file
// is an error, and so is an empty first field or a first line far longer than a block. A FIFO,
// device or folder is refused without being opened. A byte-order mark before the field is
// skipped. A field that does not begin with ":" and 8006 hexadecimal digits is not a block and
// is refused: the program would list and send garbage.
BlockFileRead ReadBlockFile(const QString& path);
// The same rules for a stream that is already open (standard input); name stands for it in the
// messages.
BlockFileRead ReadBlockFrom(QIODevice& device, const QString& name);
// What keeps a first field from being a block ("" when nothing does).
QString BlockFieldProblem(const QString& field);
// Writes image + CR LF safely (WriteFileSafely); on failure an existing file stays whole and
// *error names the file and the reason.
bool WriteBlockFile(const QString& path, const QString& image, QString* error);

// Name rules of the file commands.
// After the last "/"; a backslash or ":" is an ordinary name character on Linux.
QString BareFileName(const QString& path);
// Up to two characters before the first case-insensitive occurrence of the letters
// (Morning.K4T -> Morning, XK4T.K4T -> ""); a name without them loses its last suffix only.
QString NameForLabel(const QString& bareName, const QString& extensionLetters);

#pragma once
#include "files/DataFiles.h"

#include <QList>
#include <QString>
#include <optional>

inline constexpr const char* ControlCodesFileName = "K4750 Control Codes.txt";
inline constexpr const char* PrintCodesFileName = "K4750 Print Codes.txt";

// Far above any real list (the samples are about 1 KiB); a larger file is refused, so that a
// device or a runaway file never fills the memory.
inline constexpr qint64 DescriptionFileMaxBytes = 1024 * 1024;

// One accepted line of a description file, as the pickers list it.
struct DescriptionLine {
    QString line;    // the whole line, upper case
    QString code;    // characters 1 to 3, exactly as they stand
    QString comment; // characters 5 to the end
};

struct DescriptionListing {
    bool opened = false;
    QString error; // why the file could not be opened, for the user
    QList<DescriptionLine> lines;
};

// A description file's bytes as text. Windows programs write Windows-1252 with CR LF; Linux
// editors write UTF-8 with LF, some with a byte-order mark; Notepad's "Unicode" is UTF-16 with
// its byte-order mark. A mark decides. Without one, the text is UTF-8 when the bytes are valid
// UTF-8 and read as text, and Windows-1252 when they are not, or when what UTF-8 makes of them
// is mostly characters of a script that the file writes nowhere else, each inside a word of
// other letters, whose bytes read as Windows-1252 letters ("Grßµ", whose "ßµ" UTF-8 reads as
// one N'Ko letter). A file that holds a CR keeps its old line rule (CR or CR LF ends a line, a
// lone LF belongs to the line); in a file without CR an LF ends a line. UTF-16 without a mark
// is refused: the reason, without the file's name, is in refusal.
struct DescriptionText {
    QString text;
    bool crLineEnds = true;
    QString refusal;
};
DescriptionText DecodeDescriptionText(const QByteArray& bytes);

// Why a description file cannot be read: missing (naming the folders searched), not a regular
// file, larger than DescriptionFileMaxBytes, or text of an encoding that cannot be read. Empty
// when readable. The file is read as the readers read it (and kept for them).
QString DescriptionFileProblem(const DataFile& file);

// The listing rule: every line whose first three characters give a number above 0 and whose
// fourth character is a space, in file order. A file that cannot be read gives the reason,
// with its name, in error.
DescriptionListing ListDescriptionFile(const DataFile& file);

// The looking-up rule: the first line whose first three characters equal the three-digit key,
// from its fourth character on, in upper case. Nothing when the file cannot be read or holds no
// such line.
std::optional<QString> LookUpCodeComment(const QString& path, const QString& threeDigitKey);
std::optional<QString> LookUpCodeComment(const DataFile& file, const QString& threeDigitKey);

// Both readers read a file once and keep its text until the file's size, modification time or
// identity on disk changes: a look-up then costs one stat, and an edited file shows at the next
// rendering.

// The two description files used by rendering and by the pickers.
struct CodeDescriptionFiles {
    DataFile controlCodes;
    DataFile printCodes;
    // Each file looked up on its own in DataFolders(), so that a user may replace one of the two.
    static CodeDescriptionFiles standard();
    // The files in a given folder (the --codes option).
    static CodeDescriptionFiles inFolder(const QString& folder);
};

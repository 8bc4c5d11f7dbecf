#pragma once
#include <QList>
#include <QString>
#include <optional>

inline constexpr const char* ControlCodesFileName = "K4750 Control Codes.txt";
inline constexpr const char* PrintCodesFileName = "K4750 Print Codes.txt";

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

// The listing rule: every line whose first three characters give a number above 0 and whose
// fourth character is a space, in file order.
DescriptionListing ListDescriptionFile(const QString& path);

// The looking-up rule: the first line whose first three characters equal the three-digit key,
// from its fourth character on, in upper case. Nothing when the file cannot be read or holds no
// such line.
std::optional<QString> LookUpCodeComment(const QString& path, const QString& threeDigitKey);

// The two description files used by rendering.
struct CodeDescriptionFiles {
    QString controlCodes;
    QString printCodes;
    // The files where the program finds them (beside the executable, then the data folder).
    static CodeDescriptionFiles standard();
    // The files in a given folder.
    static CodeDescriptionFiles inFolder(const QString& folder);
};

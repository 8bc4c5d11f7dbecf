#pragma once
#include <QString>

// Where the program's data files lie: beside the executable first (a build tree runs as it
// is), then in the installed data folder. When neither holds the file, the path beside the
// executable is returned, so that the error names the place looked at first.
QString FindDataFile(const QString& fileName);

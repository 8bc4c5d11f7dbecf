/*
 * Resolves a data file name to a path by testing existence alone, so a folder of that name also
 * counts as found.
 */
#include "DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString FindDataFile(const QString& fileName)
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir(QStringLiteral(QUILLET_DATA_DIR)).filePath(fileName);
    if (QFileInfo::exists(installed))
        return installed;
    return beside;
}

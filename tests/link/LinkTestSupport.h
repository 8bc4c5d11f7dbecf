#pragma once
#include "LineSettings.h"
#include "TestSettings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

// Points QSettings at a temporary folder so tests never touch the user's settings.
inline void useTemporarySettings(const QTemporaryDir& dir)
{
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    KeepSettingsIn(dir.path(), QStringLiteral("quillet-tests"));
}

// A well-formed block image of 8007 characters whose digits vary, so that a misplaced
// character shows.
inline QString sampleImage()
{
    QString image = QStringLiteral(":");
    const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 8006; ++i)
        image += QLatin1Char(digits[(i * 7 + i / 16) % 16]);
    return image;
}

inline QByteArray trailer()
{
    return QByteArray("FF").repeated(181);
}

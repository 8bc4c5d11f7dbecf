#pragma once
#include "LineSettings.h"
#include "TestSettings.h"
#include "block/BlockImage.h"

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

// A sound block image of 8007 characters whose digits vary, so that a misplaced character
// shows: the window asks before it sends a damaged one.
inline QString sampleImage()
{
    QString data;
    const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 8000; ++i)
        data += QLatin1Char(digits[(i * 7 + i / 16) % 16]);
    // No word of these digits is an end marker: the last one the ticket area may hold is made one.
    return SealBlockImage(data.replace(7976, 4, QStringLiteral("8000")));
}

inline QByteArray trailer()
{
    return QByteArray("FF").repeated(181);
}

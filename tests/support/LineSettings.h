#pragma once
#include <QString>

// The default line settings as the build sets them, and settings that are surely not the
// default: a test of a value read from a file or an answer must not pass because the default
// happens to be that value.
inline QString DefaultSettingsText()
{
    return QStringLiteral(QUILLET_DEFAULT_LINE_SETTINGS);
}

// A rate other than the default's, then the parity, data bits and stop bits given ("e,7,1");
// a pseudo-terminal takes only "n,8,1" and the like.
inline QString SettingsNotTheDefault(const QString& parityBitsStop = QStringLiteral("n,8,1"))
{
    const int defaultRate = DefaultSettingsText().section(u',', 0, 0).toInt();
    return QString::number(defaultRate == 19200 ? 38400 : 19200) + u',' + parityBitsStop;
}

// Fast enough that a whole block takes a fraction of a second on a pseudo-terminal.
inline const QString FastSettings = QStringLiteral("921600,n,8,1");

#pragma once
#include <QString>

class QSettings;

// Values of the settings store as text. A person editing the file writes Settings=19200,n,8,1
// without quotes, which QSettings reads as a list; such a value is its items joined by commas
// again, so that hand-written and program-written files mean the same.
QString StoredText(const QSettings& settings, const QString& key, const QString& fallback = QString());

// The port number under Communications/COM as the window reads it: the leading number of the
// text, rounded half to even; 1 when absent or when it names no port.
int StoredPortNumber(const QSettings& settings);
// Communications/Settings as stored; DefaultSerialSettings when absent, empty or not a settings
// string, as the window takes it.
QString StoredPortSettings(const QSettings& settings);
// Keeps the port number and its settings where the two above read them.
void StorePort(QSettings& settings, int number, const QString& portSettings);

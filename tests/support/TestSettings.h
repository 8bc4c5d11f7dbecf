#pragma once
#include <QCoreApplication>
#include <QSettings>
#include <QString>

// The tests' settings live in a folder of their own, under the test's name: they never touch
// the user's.
inline void KeepSettingsIn(const QString& folder, const QString& name)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    QCoreApplication::setOrganizationName(name);
    QCoreApplication::setApplicationName(name);
}

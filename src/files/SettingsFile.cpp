/*
 * Makes sure the files QSettings will use are regular ones, and otherwise turns the user scope to
 * an empty temporary folder with a warning. GuardSettingsFile() notes both paths in one shared
 * Guard; it has to run before any QSettings is made, because setPath() does not touch objects that
 * already exist. CheckSettingsFileBeforeSaving() works from those notes and tests the
 * application's file again. Either one passes a problem to ignore(), which does the turning and
 * the telling.
 */
#include "files/SettingsFile.h"

#include "files/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {
struct Guard {
    QString applicationFile;  // the file QSettings writes
    QString organisationFile; // read too, as a fallback
    // Set by ignore(); from then on the check before a save has nothing left to test.
    bool redirected = false;
};

Guard& guard()
{
    static Guard g;
    return g;
}

// Why a settings file cannot be used: "" for a regular file or none (a save creates it).
QString problemOf(const QString& path)
{
    const QString why = NotRegularFileReason(path);
    if (why.isEmpty())
        return why;
    const QFileInfo file(path);
    if (file.isSymLink())
        return QStringLiteral("%1 (a link to %2): %3").arg(path, file.symLinkTarget(), why);
    return QStringLiteral("%1: %2").arg(path, why);
}

QString ignore(const QString& problem)
{
    Guard& g = guard();
    if (!g.redirected) {
        // An empty folder of this run's own: what QSettings writes there goes with it.
        static QTemporaryDir empty(QDir::tempPath() + QStringLiteral("/quillet-settings-XXXXXX"));
        // With no temporary folder to be had, the stored files must still be left alone, so the
        // scope moves away all the same.
        const QString folder = empty.isValid() ? empty.path() : QStringLiteral("/nonexistent");
        // Both formats are moved, so that a QSettings made with either one misses the stored
        // files.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
        g.redirected = true;
    }
    // The name the program goes by: quillet-cli's helpers run as quillet-cli.
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString message =
        QStringLiteral("%1: warning: the stored settings are ignored, and this run's are not kept: %2")
            .arg(program.isEmpty() ? QStringLiteral("quillet") : program, problem);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    return message;
}
} // namespace

QString ExecutableSettingsName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void UseSettingsOf(const QString& name)
{
    QCoreApplication::setOrganizationName(name);
    QCoreApplication::setApplicationName(name);
}

QString GuardSettingsFile(const QString& organisation, const QString& application,
                          const QString& configFolder)
{
    const QString folder = configFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               : configFolder;
    Guard& g = guard();
    g = Guard{};
    g.organisationFile = folder + u'/' + organisation + QStringLiteral(".conf");
    g.applicationFile = application.isEmpty()
                            ? g.organisationFile
                            : folder + u'/' + organisation + u'/' + application + QStringLiteral(".conf");
    // The application's file is tested first, and the first problem ends the loop, so one call
    // gives one warning.
    for (const QString& file : {g.applicationFile, g.organisationFile})
        if (const QString problem = problemOf(file); !problem.isEmpty())
            return ignore(problem);
    return QString();
}

QString CheckSettingsFileBeforeSaving()
{
    const Guard& g = guard();
    // An empty path means that no guard has run, so there is nothing to compare with.
    if (g.redirected || g.applicationFile.isEmpty())
        return QString();
    const QString problem = problemOf(g.applicationFile);
    return problem.isEmpty() ? problem : ignore(problem);
}

#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

namespace {
// The loader writes its account (LD_DEBUG=files) to PREFIX.PID, one file a process; a line
// "file=NAME [0];  generating link map" is a library mapped into it.
QStringList loadedLibraries(const QString& folder)
{
    static const QRegularExpression mapped(QStringLiteral("file=(\\S+) \\[\\d+\\];\\s+generating link map"));
    QStringList names;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile account(info.filePath());
        if (!account.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLocal8Bit(account.readAll());
        for (const QRegularExpressionMatch& match : mapped.globalMatch(text))
            if (const QString name = QFileInfo(match.captured(1)).fileName(); !names.contains(name))
                names << name;
    }
    return names;
}
} // namespace

ProgramRun RunProgram(const QString& program, const QStringList& args, const ProgramRunOptions& options)
{
    QProcess process;
    QProcessEnvironment environment = options.environment;
    std::optional<QTemporaryDir> accounts;
    if (options.recordLibraries) {
        accounts.emplace();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), accounts->filePath(QStringLiteral("loader")));
    }
    process.setProcessEnvironment(environment);
    if (!options.folder.isEmpty())
        process.setWorkingDirectory(options.folder);
    process.start(program, args);
    process.write(options.input);
    process.closeWriteChannel();
    ProgramRun run;
    if (process.waitForFinished(options.timeoutMs) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    else
        process.kill();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (options.recordLibraries)
        run.libraries = loadedLibraries(accounts->path());
    return run;
}

#include "ProgramRun.h"

#include <QProcess>

ProgramRun RunProgram(const QString& program, const QStringList& args, const ProgramRunOptions& options)
{
    QProcess process;
    process.setProcessEnvironment(options.environment);
    if (!options.folder.isEmpty())
        process.setWorkingDirectory(options.folder);
    if (!options.outputFile.isEmpty())
        process.setStandardOutputFile(options.outputFile, QIODevice::Truncate);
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
    return run;
}

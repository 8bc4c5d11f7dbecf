/*
 * Runs a program to its end or its time limit and collects status and output, over pipes through
 * QProcess or on a pseudo-terminal through forkpty. RunProgramWithBytes is RunProgram with a child
 * modifier from ExecWithBytes, which execs the program itself before QProcess would. In both
 * direct exec paths the argument and environment arrays are built before the fork, since the child
 * may then make only async-signal-safe calls. A status of -1 stands for a failed start, a crash or
 * a timeout.
 */
#include "ProgramRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {
// The loader writes its account (LD_DEBUG=files) to PREFIX.PID, one file a process; a line
// "file=NAME [0];  generating link map" is a library mapped into it.
QStringList loadedLibraries(const QString& folder)
{
    // For "file=/lib/libz.so.1 [0];  generating link map" the capture is /lib/libz.so.1 and the
    // name kept is libz.so.1. Lines that only say a library is needed do not match.
    static const QRegularExpression mapped(QStringLiteral("file=(\\S+) \\[\\d+\\];\\s+generating link map"));
    QStringList names;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile account(info.filePath());
        if (!account.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLocal8Bit(account.readAll());
        // Several processes may load the same library, so a name already listed is skipped.
        for (const QRegularExpressionMatch& match : mapped.globalMatch(text))
            if (const QString name = QFileInfo(match.captured(1)).fileName(); !names.contains(name))
                names << name;
    }
    return names;
}
} // namespace

#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The timeout applies to the start and to the run separately, so a call can take longer than
// timeoutMs. Output written before a crash or a kill is still returned.
ProgramRun RunProgram(const QString& program, const QStringList& args, const ProgramRunOptions& options)
{
    QProcess process;
    QProcessEnvironment environment = options.environment;
    // Lives until the function returns, because the loader's files are read after the process has
    // ended; the folder is then removed.
    std::optional<QTemporaryDir> accounts;
    if (options.recordLibraries) {
        accounts.emplace();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), accounts->filePath(QStringLiteral("loader")));
    }
    process.setProcessEnvironment(environment);
    if (!options.folder.isEmpty())
        process.setWorkingDirectory(options.folder);
    if (!options.outputFile.isEmpty())
        process.setStandardOutputFile(options.outputFile, QIODevice::Truncate);
    if (options.mergeChannels)
        process.setProcessChannelMode(QProcess::MergedChannels);
    if (options.inChild)
        process.setChildProcessModifier(options.inChild);
    process.start(program, args);
    ProgramRun run;
    run.started = process.waitForStarted(options.timeoutMs);
    if (!run.started)
        return run;
    process.write(options.input);
    // Gives the program its end of input once the written bytes are through; one that reads to the
    // end would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (process.waitForFinished(options.timeoutMs) && process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    } else {
        process.kill();
        process.waitForFinished();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (options.recordLibraries)
        run.libraries = loadedLibraries(accounts->path());
    return run;
}

// execve searches no PATH, so program must be a path to the file. It also becomes argv[0], and
// args follow from argv[1].
std::function<void()> ExecWithBytes(const QString& program, const QList<QByteArray>& args,
                                    const QProcessEnvironment& environment, std::function<void()> before)
{
    // QProcess runs the child as usual (pipes, folder, the wait); the child then replaces
    // itself with the program, given these very bytes. Everything it needs is made here.
    struct Exec {
        std::vector<QByteArray> argStore, envStore;
        std::vector<char*> argv, envp;
    };
    // std::function may be copied; the copies share this one Exec, so the raw pointers in argv and
    // envp stay valid as long as any copy lives.
    auto exec = std::make_shared<Exec>();
    exec->argStore.push_back(QFile::encodeName(program));
    for (const QByteArray& a : args)
        exec->argStore.push_back(a);
    // Pointers are taken only once the store is full, and through a reference, so that they point
    // into the stored arrays themselves. The store must not change after this.
    for (QByteArray& a : exec->argStore)
        exec->argv.push_back(a.data());
    exec->argv.push_back(nullptr);
    for (const QString& e : environment.toStringList())
        exec->envStore.push_back(e.toLocal8Bit());
    for (QByteArray& e : exec->envStore)
        exec->envp.push_back(e.data());
    // execve finds the end of each array by its null entry.
    exec->envp.push_back(nullptr);
    return [exec, before = std::move(before)] {
        if (before)
            before();
        ::execve(exec->argv[0], exec->argv.data(), exec->envp.data());
        ::_exit(127);
    };
}

ProgramRun RunProgramWithBytes(const QString& program, const QList<QByteArray>& args,
                               const ProgramRunOptions& options)
{
    ProgramRunOptions viaExec = options;
    // The program gets options.environment alone, without the loader variables RunProgram would
    // add, so there would be no account to read.
    viaExec.recordLibraries = false;
    // The caller's own inChild is passed on as `before`, so its limits or change of user are in
    // force when the program starts.
    viaExec.inChild = ExecWithBytes(program, args, options.environment, options.inChild);
    return RunProgram(program, {}, viaExec);
}

// Of the options, only folder, environment and timeoutMs count here. Both output streams arrive in
// out, and err stays empty.
ProgramRun RunProgramOnTerminal(const QString& program, const QStringList& args,
                                const ProgramRunOptions& options)
{
    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<QByteArray> argStore{QFile::encodeName(program)};
    for (const QString& a : args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore;
    for (const QString& e : options.environment.toStringList())
        envStore.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray folder =
        QFile::encodeName(options.folder.isEmpty() ? QDir::currentPath() : options.folder);

    ProgramRun run;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        return run;
    // Set once the fork succeeds, so a missing folder or program shows as status 127 and not as
    // started being false.
    run.started = true;
    if (pid == 0) {
        if (::chdir(folder.constData()) == 0)
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The terminal's output, until the program has closed it (reading then fails with EIO).
    const QDeadlineTimer deadline(options.timeoutMs);
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // Waits only for the time left, and never passes a negative number, which poll would take
        // as no limit.
        const int ready = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            run.out.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    int status = 0;
    // Without the kill, the waitpid below would block on a program that is still running.
    if (deadline.hasExpired())
        ::kill(pid, SIGKILL);
    // The child is reaped before the master side is closed, since closing it would hang up the
    // terminal under a program that is still finishing. After a timeout the status stays -1,
    // however the child ended.
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && !deadline.hasExpired())
        run.status = WEXITSTATUS(status);
    ::close(master);
    return run;
}

#pragma once
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// One run of a built program as a user runs it: its exit status (-1 when it did not end
// normally within the time), its standard output and its standard error.
struct ProgramRun {
    bool started = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
    // With ProgramRunOptions::recordLibraries: the shared libraries the process loaded, by file
    // name (libQt6Core.so.6), as the dynamic loader tells it, whether linked or loaded later
    // (plugins), and those of a program it replaced itself with.
    QStringList libraries;
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

struct ProgramRunOptions {
    QByteArray input;   // fed to standard input, which is then closed
    QString folder;     // working folder; the test's own when empty
    QString outputFile; // standard output goes to this file, as "> FILE" in a shell; a pipe when empty
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 30000;
    bool recordLibraries = false;
    bool mergeChannels = false; // standard error into out, in the order written, as on a terminal
    // Runs in the child before the program (limits, another user): async-signal-safe calls only.
    std::function<void()> inChild;
};

ProgramRun RunProgram(const QString& program, const QStringList& args, const ProgramRunOptions& options = {});

// The same with the arguments as bytes, for file names that are not UTF-8: QProcess would make
// each such byte U+FFFD, another name. The environment is options.environment's.
ProgramRun RunProgramWithBytes(const QString& program, const QList<QByteArray>& args,
                               const ProgramRunOptions& options = {});
// For a QProcess of the test's own (a program that keeps running): a child process modifier
// that runs `before`, then replaces the child with the program, given these bytes as its
// arguments and that environment. Start the QProcess with the same program.
std::function<void()> ExecWithBytes(const QString& program, const QList<QByteArray>& args,
                                    const QProcessEnvironment& environment,
                                    std::function<void()> before = {});

// The same in a terminal window: standard input, output and error are one pseudo-terminal,
// whose output (CR LF line ends, as a terminal gets them) is in out. The input is not used.
ProgramRun RunProgramOnTerminal(const QString& program, const QStringList& args,
                                const ProgramRunOptions& options = {});

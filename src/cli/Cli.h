#pragma once
#include "codec/TextRun.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

class QCoreApplication;

// Shared plumbing of quillet-cli's verbs.
namespace Cli {
// Standard output. Every write is checked: one that fails makes the exit status 1, with
// "Cannot write standard output: REASON" on standard error (finish).
QTextStream& out();
QTextStream& err();
// Writes bytes after what out() holds; false, with the message in *error, when standard output
// refused them (the message then is not repeated by finish).
bool writeOut(const QByteArray& bytes, QString* error);
// Whether anything written to standard output so far was refused.
bool outputFailed();
// Prints the summary of a change that has been made. When standard output refuses it, that is
// a warning ("Cannot write standard output: REASON; " + done) and not the verb's failure: the
// change stands, and finish keeps the status.
void summarise(const QString& text, const QString& done);
// The exit status once the verb is done: status, or 1 when standard output refused a write
// (said once on standard error).
int finish(int status);
bool stdoutIsTerminal();
bool stderrIsTerminal();

// Prints "quillet-cli: MESSAGE" on standard error; returns exit status 1.
int fail(const QString& message);
// Prints the usage error and the verb's synopsis; returns exit status 2.
int usage(const QString& message);
// Prints "quillet-cli: warning: MESSAGE" on standard error.
void warn(const QString& message);

// Reads a whole decimal number; false when the text is not one.
bool parseNumber(const QString& text, int* value);

// An option of a verb: its names ("q", "quiet"), the name of its value (empty for a flag),
// what it does for --help, and the value it has when not given.
struct Option {
    QStringList names;
    QString valueName;
    QString description;
    QString defaultValue = {};
};

// The programs behind quillet-cli that run the verbs needing the serial port library (Link) or
// page layout (Report), so that quillet-cli itself loads neither, nor QtGui and D-Bus with them.
enum class Helper { None, Link, Report };

// A verb: one entry in main.cpp's table. run gets the parsed options and the arguments that
// are not options; --help and unknown options are answered before it runs. A verb with a
// helper runs there (only when one of the options of helperWhen is given, if it names any).
struct Verb {
    QString name;
    QString synopsis; // after "quillet-cli "
    QString summary;
    QList<Option> options;
    int (*run)(const QCommandLineParser& options, const QStringList& args);
    Helper helper = Helper::None;
    QStringList helperWhen = {};
};

// main()'s arguments as given, before the application takes any, for a helper.
void keepArguments(int argc, char** argv);
// Replaces this process with the helper, which gets the same arguments. Returns only when the
// helper cannot be started, with the exit status to give: 127 when it is missing, 126 when it
// cannot be run, as a shell gives them.
int runHelper(Helper helper);
// The helper's path: a fixed name in the folder the build lays out beside quillet-cli's own.
QString helperPath(Helper helper);
// A helper reads the program's data as quillet-cli does, from quillet-cli's folder.
void startAsHelper();

// --port, --device, --settings and the progress options of the link verbs.
QList<Option> linkOptions();

enum class Progress { Quiet, Normal, Verbose };

// A block received from the printer: its image, what is wrong with it (empty when it is
// sound), the line it came on, and how long it took from the port's opening.
struct ReceivedBlock {
    QString image;
    QString damage;
    QString from;
    qint64 elapsedMs = 0;
};
// Opens the line that --port/--device/--settings name (the program's own settings otherwise)
// and waits, up to --timeout seconds, for a whole block. Returns 0, or the exit status after
// saying why and what that means (consequence, as "Nothing was saved").
int receiveBlock(const QCommandLineParser& options, Progress progress, const QString& consequence,
                 ReceivedBlock* received);
// -q and -v as given to the verb; a usage error in *problem when both are.
bool progressOf(const QCommandLineParser& options, Progress* progress, QString* problem);

// Editor text as `show` prints it: in the editor's colours on a terminal, plain in a pipe.
void printEditorText(const RunList& runs, bool colour);
// Whether --color=auto|always|never asks for colour on standard output.
bool wantsColour(const QString& choice);
} // namespace Cli

// The application the verb needs: `report` lays out pages and needs fonts (offscreen).
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv);

// Reads a block file ("-": standard input) and renders one of its tickets with the
// description files of the folder (the program's own when empty). Returns 0 with the runs, or
// the exit status to give.
int RenderTicketOfBlock(const QString& blockPath, const QString& numberText, const QString& codesFolder,
                        RunList* runs);

// The verbs. Each returns the exit status.
int verbCrc(const QCommandLineParser& options, const QStringList& args);
int verbShow(const QCommandLineParser& options, const QStringList& args);
int verbExport(const QCommandLineParser& options, const QStringList& args);
int verbCompile(const QCommandLineParser& options, const QStringList& args);
int verbList(const QCommandLineParser& options, const QStringList& args);
int verbVerify(const QCommandLineParser& options, const QStringList& args);
int verbCodes(const QCommandLineParser& options, const QStringList& args);
int verbPut(const QCommandLineParser& options, const QStringList& args);
int verbDelete(const QCommandLineParser& options, const QStringList& args);
int verbKey(const QCommandLineParser& options, const QStringList& args);
int verbPorts(const QCommandLineParser& options, const QStringList& args);
int verbDownload(const QCommandLineParser& options, const QStringList& args);
int verbUpload(const QCommandLineParser& options, const QStringList& args);
int verbDiff(const QCommandLineParser& options, const QStringList& args);
int verbReport(const QCommandLineParser& options, const QStringList& args);
int verbReplace(const QCommandLineParser& options, const QStringList& args);
int verbMerge(const QCommandLineParser& options, const QStringList& args);

#pragma once
#include "TextRun.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

class QCoreApplication;

// Shared plumbing of quillet-cli's verbs.
namespace Cli {
QTextStream& out();
QTextStream& err();
bool stdoutIsTerminal();
bool stderrIsTerminal();

// Prints "quillet-cli: MESSAGE" on standard error; returns exit status 1.
int fail(const QString& message);
// Prints the usage error and the verb's synopsis; returns exit status 2.
int usage(const QString& message);

// Takes "--name VALUE" or "--name=VALUE" out of args. Returns false (and leaves a usage
// message in *problem) when the option is given without a value.
bool takeOption(QStringList& args, const QString& name, QString* value, QString* problem);
// Takes a flag such as "--runs" out of args.
bool takeFlag(QStringList& args, const QString& name);
// An option the verb does not know (a lone "-" is an ordinary argument); empty when none.
QString unknownOption(const QStringList& args);
// Reads a whole decimal number; false when the text is not one.
bool parseNumber(const QString& text, int* value);

// Editor text as `show` prints it: in the editor's colours on a terminal, plain in a pipe.
void printEditorText(const RunList& runs, bool colour);
// Whether --color=auto|always|never asks for colour on standard output.
bool wantsColour(const QString& choice);
} // namespace Cli

// The application the verb needs: `report` lays out pages and needs fonts (offscreen).
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv);

// Reads a block file and renders one of its tickets with the description files of the folder
// (the program's own when empty). Returns 0 with the runs, or the exit status to give.
int RenderTicketOfBlock(const QString& blockPath, const QString& numberText, const QString& codesFolder,
                        RunList* runs);

// The verbs. Each takes the arguments after its name and returns the exit status.
int verbCrc(QStringList args);
int verbShow(QStringList args);
int verbExport(QStringList args);
int verbCompile(QStringList args);
int verbList(QStringList args);
int verbVerify(QStringList args);
int verbCodes(QStringList args);
int verbPut(QStringList args);
int verbDelete(QStringList args);
int verbKey(QStringList args);
int verbPorts(QStringList args);
int verbDownload(QStringList args);
int verbUpload(QStringList args);
int verbDiff(QStringList args);
int verbReport(QStringList args);

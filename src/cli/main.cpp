#include "Cli.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {
struct Verb {
    const char* name;
    const char* synopsis;
    const char* summary;
    int (*run)(QStringList);
};

const Verb Verbs[] = {
    {"crc", "crc TEXT", "print the check word of a hex text", verbCrc},
    {"show", "show [--codes DIR] [--runs] [--color=auto|always|never] BLOCK.K4B NUMBER",
     "print a ticket of a block as the editor shows it", verbShow},
    {"export", "export [--codes DIR] BLOCK.K4B NUMBER OUT.K4T", "write a ticket of a block as a ticket file",
     verbExport},
    {"compile", "compile TICKET.K4T NUMBER", "print the hex text of a ticket file compiled under a number",
     verbCompile},
    {"list", "list BLOCK.K4B", "print the ticket list of a block file", verbList},
    {"verify", "verify BLOCK.K4B", "check a block file's form and check word", verbVerify},
    {"codes", "codes [--print] [--codes DIR]",
     "list the control (or print) codes of the description file in use, its path first", verbCodes},
    {"put", "put BLOCK.K4B NUMBER TICKET.K4T", "store a ticket file in a block under a number", verbPut},
    {"delete", "delete BLOCK.K4B NUMBER", "remove a ticket from a block", verbDelete},
    {"key", "key BLOCK.K4B print|start|in|out NUMBER", "put a ticket on a key (0 clears the key)", verbKey},
    {"ports", "ports", "list the serial ports and the COM numbers that name them", verbPorts},
    {"download", "download BLOCK.K4B [--port N | --device PATH] [--settings S]",
     "send a block to the printer", verbDownload},
    {"upload", "upload OUT.K4B [--port N | --device PATH] [--settings S] [--timeout SECONDS]",
     "receive a block from the printer and save it", verbUpload},
    {"diff",
     "diff [--codes DIR] [--color=auto|always|never] A.K4B B.K4B | A.K4B --port N|--device PATH "
     "[--settings S] [--timeout SECONDS]",
     "say which tickets and keys differ between two blocks (- reads standard input; with a port, B is "
     "uploaded from the printer); exit status 0 same, 1 different, 2 trouble",
     verbDiff},
    {"report", "report [--codes DIR] [--format pdf|html] BLOCK.K4B OUT",
     "write a block as a document for the records", verbReport},
};

const Verb* findVerb(const QString& name)
{
    for (const Verb& v : Verbs)
        if (name == QLatin1String(v.name))
            return &v;
    return nullptr;
}

const Verb* currentVerb = nullptr;

void printHelp(QTextStream& s)
{
    s << "Usage: quillet-cli VERB [ARGUMENTS]\n"
         "Checks and changes K4750 ticket and ticket block files, and talks to the printer.\n\nVerbs:\n";
    for (const Verb& v : Verbs)
        s << "  " << QString::fromLatin1(v.synopsis).leftJustified(40) << "\n      " << v.summary << "\n";
    s << "\nExit status: 0 success, 1 failure, 2 wrong usage.\n";
    s.flush();
}
} // namespace

namespace Cli {
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}
bool stdoutIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}
bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

int fail(const QString& message)
{
    out().flush();
    err() << "quillet-cli: " << message << "\n";
    err().flush();
    return 1;
}

int usage(const QString& message)
{
    out().flush();
    err() << "quillet-cli: " << message << "\n";
    if (currentVerb)
        err() << "usage: quillet-cli " << currentVerb->synopsis << "\n";
    else
        err() << "Try 'quillet-cli --help'.\n";
    err().flush();
    return 2;
}

bool takeOption(QStringList& args, const QString& name, QString* value, QString* problem)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                *problem = name + QLatin1String(" needs a value");
                return false;
            }
            *value = args[i + 1];
            args.remove(i, 2);
            return true;
        }
        if (args[i].startsWith(name + u'=')) {
            *value = args[i].mid(name.size() + 1);
            args.remove(i);
            return true;
        }
    }
    return true;
}

bool takeFlag(QStringList& args, const QString& name)
{
    return args.removeAll(name) > 0;
}

QString unknownOption(const QStringList& args)
{
    for (const QString& a : args)
        if (a.startsWith(u'-') && a.size() > 1)
            return a;
    return QString();
}

bool parseNumber(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}
} // namespace Cli

int main(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> app = CreateApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillet-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return Cli::usage(QStringLiteral("no verb given"));
    const QString first = args.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        printHelp(Cli::out());
        return 0;
    }
    if (first == QLatin1String("--version")) {
        Cli::out() << "quillet-cli " << QUILLET_VERSION << "\n";
        return 0;
    }
    currentVerb = findVerb(first);
    if (!currentVerb)
        return Cli::usage(QStringLiteral("unknown verb '%1'").arg(first));
    if (args.contains(QLatin1String("--help"))) {
        Cli::out() << "usage: quillet-cli " << currentVerb->synopsis << "\n" << currentVerb->summary << "\n";
        return 0;
    }
    const int status = currentVerb->run(args);
    Cli::out().flush();
    Cli::err().flush();
    return status;
}

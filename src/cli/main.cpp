#include "Cli.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

// Which of the helper programs this executable is; quillet-cli itself is None. Set by the build.
#ifndef QUILLET_CLI_HELPER
#define QUILLET_CLI_HELPER None
#endif

namespace {
constexpr Cli::Helper ThisProgram = Cli::Helper::QUILLET_CLI_HELPER;

const Cli::Option CodesOption{
    {QStringLiteral("codes")},
    QStringLiteral("DIR"),
    QStringLiteral("read the code description files from DIR, not the program's own")};

// The verbs, in the order --help lists them. A new verb is one entry here; one that needs the
// serial port or page layout names the helper that links them.
const QList<Cli::Verb>& verbs()
{
    static const QList<Cli::Verb> table{
        {"crc", "crc TEXT", "print the check word of a hex text", {}, verbCrc},
        {"show",
         "show [--codes DIR] [--runs] [--color=auto|always|never] BLOCK.K4B NUMBER",
         "print a ticket of a block as the editor shows it",
         {CodesOption,
          {{"runs"}, "", "print one line a run (colour, tab, text) for scripts"},
          {{"color"}, "WHEN", "colour the text: auto (on a terminal), always or never", "auto"}},
         verbShow},
        {"export",
         "export [--codes DIR] BLOCK.K4B NUMBER OUT.K4T",
         "write a ticket of a block as a ticket file",
         {CodesOption},
         verbExport},
        {"compile",
         "compile TICKET.K4T NUMBER",
         "print the hex text of a ticket file compiled under a number",
         {},
         verbCompile},
        {"list", "list BLOCK.K4B", "print the ticket list of a block file", {}, verbList},
        {"verify", "verify BLOCK.K4B", "check a block file's form and check word", {}, verbVerify},
        {"codes",
         "codes [--print] [--codes DIR]",
         "list the control (or print) codes of the description file in use, its path first",
         {{{"print"}, "", "list the print codes instead of the control codes"}, CodesOption},
         verbCodes},
        {"put",
         "put BLOCK.K4B NUMBER TICKET.K4T",
         "store a ticket file in a block under a number",
         {},
         verbPut},
        {"delete", "delete BLOCK.K4B NUMBER", "remove a ticket from a block", {}, verbDelete},
        {"key",
         "key BLOCK.K4B print|start|in|out NUMBER",
         "put a ticket on a key (0 clears the key)",
         {},
         verbKey},
        {"ports",
         "ports",
         "list the serial ports and the COM numbers that name them",
         {},
         verbPorts,
         Cli::Helper::Link},
        {"download", "download [--port N[,N...] | --device PATH...] [--settings S] [-q | -v] BLOCK.K4B",
         "send a block to the printer, or to several at once", Cli::linkOptions(), verbDownload,
         Cli::Helper::Link},
        {"upload", "upload [--port N | --device PATH] [--settings S] [--timeout SECONDS] [-q | -v] OUT.K4B",
         "receive a block from the printer and save it",
         Cli::linkOptions() +
             QList<Cli::Option>{{{"timeout"}, "SECONDS", "give up when no whole block has come in SECONDS"}},
         verbUpload, Cli::Helper::Link},
        {"diff",
         "diff [--codes DIR] [--color=auto|always|never] A.K4B B.K4B | A.K4B --port N|--device PATH "
         "[--settings S] [--timeout SECONDS]",
         "say which tickets and keys differ between two blocks (- reads standard input; with a port, B is "
         "uploaded from the printer); exit status 0 same, 1 different, 2 trouble",
         {CodesOption,
          {{"color"}, "WHEN", "colour the text: auto (on a terminal), always or never", "auto"},
          {{"port"}, "N", "upload B from serial port N (COM N)"},
          {{"device"}, "PATH", "upload B from the serial device PATH"},
          {{"settings"}, "S", "line settings such as 9600,n,8,1"},
          {{"timeout"}, "SECONDS", "give up when no whole block has come in SECONDS"}},
         verbDiff,
         Cli::Helper::Link,
         {"port", "device"}},
        {"report",
         "report [--codes DIR] [--format pdf|html] BLOCK.K4B OUT",
         "write a block as a document for the records",
         {CodesOption, {{"format"}, "FORMAT", "pdf (the default) or html", "pdf"}},
         verbReport,
         Cli::Helper::Report},
    };
    return table;
}

const Cli::Verb* findVerb(const QString& name)
{
    for (const Cli::Verb& v : verbs())
        if (name == v.name)
            return &v;
    return nullptr;
}

const Cli::Verb* currentVerb = nullptr;

const Cli::Option HelpOption{
    {QStringLiteral("h"), QStringLiteral("help")}, {}, QStringLiteral("print this help")};

QString optionSpelling(const Cli::Option& option)
{
    QStringList names;
    for (const QString& name : option.names)
        names << (name.size() == 1 ? u'-' + name : QStringLiteral("--") + name);
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName.isEmpty())
        text += u' ' + option.valueName;
    return text;
}

void printOptions(QTextStream& s, const QList<Cli::Option>& options)
{
    for (const Cli::Option& o : options)
        s << "  " << optionSpelling(o).leftJustified(22) << ' ' << o.description << "\n";
}

void printHelp(QTextStream& s)
{
    s << "Usage: quillet-cli VERB [OPTIONS] [ARGUMENTS]\n"
         "Checks and changes K4750 ticket and ticket block files, and talks to the printer.\n\nVerbs:\n";
    for (const Cli::Verb& v : verbs())
        s << "  " << v.synopsis << "\n      " << v.summary << "\n";
    s << "\nOptions:\n";
    printOptions(s, {HelpOption, {{QStringLiteral("version")}, {}, QStringLiteral("print the version")}});
    s << "\n'quillet-cli VERB --help' shows a verb's options. A file name of '-' is standard input or\n"
         "output; '--' ends the options.\n"
         "Exit status: 0 success, 1 failure, 2 wrong usage.\n";
    s.flush();
}

void printVerbHelp(QTextStream& s, const Cli::Verb& verb)
{
    s << "usage: quillet-cli " << verb.synopsis << "\n" << verb.summary << "\n\nOptions:\n";
    printOptions(s, verb.options + QList<Cli::Option>{HelpOption});
    s.flush();
}

QList<QCommandLineOption> parserOptions(const QList<Cli::Option>& options)
{
    QList<QCommandLineOption> result;
    for (const Cli::Option& o : options) {
        QCommandLineOption option(o.names, o.description, o.valueName);
        if (!o.defaultValue.isEmpty())
            option.setDefaultValue(o.defaultValue);
        result << option;
    }
    return result;
}

// The parser's complaint in our words, naming the option as it was typed.
QString parseProblem(const QCommandLineParser& parser, const QStringList& args)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString name = unknown.first();
        const QString spelled = name.size() == 1 ? u'-' + name : QStringLiteral("--") + name;
        for (const QString& a : args) {
            if (a == QLatin1String("--"))
                break;
            if (a == spelled || a.startsWith(spelled + u'='))
                return QStringLiteral("unknown option '%1'").arg(spelled);
            // A run of short options, or a file name that begins with a dash.
            if (name.size() == 1 && a.size() > 2 && a.startsWith(u'-') &&
                !a.startsWith(QLatin1String("--")) && a.contains(name))
                return QStringLiteral(
                           "unknown option '%1' (a file name that begins with '-' goes after '--')")
                    .arg(a);
        }
        return QStringLiteral("unknown option '%1'").arg(spelled);
    }
    QString text = parser.errorText();
    const QString missing = QStringLiteral("Missing value after '");
    if (text.startsWith(missing))
        return text.mid(missing.size()).section(u'\'', 0, 0) + QStringLiteral(" needs a value");
    const QString unexpected = QStringLiteral("Unexpected value after '");
    if (text.startsWith(unexpected))
        return text.mid(unexpected.size()).section(u'\'', 0, 0).section(u'=', 0, 0) +
               QStringLiteral(" takes no value");
    if (text.endsWith(u'.'))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Whether the verb is another program's to run, with these options.
bool runsElsewhere(const Cli::Verb& verb, const QCommandLineParser& parser)
{
    if (verb.helper == Cli::Helper::None || verb.helper == ThisProgram)
        return false;
    if (verb.helperWhen.isEmpty())
        return true;
    return std::any_of(verb.helperWhen.begin(), verb.helperWhen.end(),
                       [&parser](const QString& option) { return parser.isSet(option); });
}

int runVerb(const Cli::Verb& verb, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption help = parserOptions({HelpOption}).first();
    parser.addOption(help);
    parser.addOptions(parserOptions(verb.options));
    if (!parser.parse(QStringList{QStringLiteral("quillet-cli")} + args))
        return Cli::usage(parseProblem(parser, args));
    if (parser.isSet(help)) {
        printVerbHelp(Cli::out(), verb);
        return 0;
    }
    // Usage and help are answered here; the helper parses the same arguments again.
    if (runsElsewhere(verb, parser))
        return Cli::runHelper(verb.helper);
    return verb.run(parser, parser.positionalArguments());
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

void warn(const QString& message)
{
    out().flush();
    err() << "quillet-cli: warning: " << message << "\n";
    err().flush();
}

bool parseNumber(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

QList<Option> linkOptions()
{
    return {
        {{QStringLiteral("port")},
         QStringLiteral("N"),
         QStringLiteral("use serial port N (COM N); download takes several, as 1,2,3")},
        {{QStringLiteral("device")},
         QStringLiteral("PATH"),
         QStringLiteral("use the serial device PATH; download takes one for each printer")},
        {{QStringLiteral("settings")},
         QStringLiteral("S"),
         QStringLiteral("line settings such as 9600,n,8,1")},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         {},
         QStringLiteral("report no progress, only failures")},
        {{QStringLiteral("v"), QStringLiteral("verbose")},
         {},
         QStringLiteral("name the line and report progress as lines, even off a terminal")},
    };
}

bool progressOf(const QCommandLineParser& options, Progress* progress, QString* problem)
{
    const bool quiet = options.isSet(QStringLiteral("quiet"));
    const bool verbose = options.isSet(QStringLiteral("verbose"));
    if (quiet && verbose) {
        *problem = QStringLiteral("give -q or -v, not both");
        return false;
    }
    *progress = quiet ? Progress::Quiet : verbose ? Progress::Verbose : Progress::Normal;
    return true;
}
} // namespace Cli

int main(int argc, char** argv)
{
    Cli::keepArguments(argc, argv);
    const std::unique_ptr<QCoreApplication> app = CreateApplication(argc, argv);
    if (ThisProgram != Cli::Helper::None)
        Cli::startAsHelper();
    QCoreApplication::setApplicationName(QStringLiteral("quillet-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));

    // Before the verb only --help and --version; everything from the verb on is the verb's.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parserOptions({HelpOption}).first();
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    const QStringList args = app->arguments().mid(1);
    if (!parser.parse(app->arguments()))
        return Cli::usage(parseProblem(parser, args));
    if (parser.isSet(version)) {
        Cli::out() << "quillet-cli " << QUILLET_VERSION << "\n";
        return 0;
    }
    QStringList words = parser.positionalArguments();
    if (parser.isSet(help) || (!words.isEmpty() && words.first() == QLatin1String("help"))) {
        // "help VERB" is "VERB --help".
        if (words.size() > 1 && words.first() == QLatin1String("help")) {
            if (const Cli::Verb* verb = findVerb(words.at(1))) {
                printVerbHelp(Cli::out(), *verb);
                return 0;
            }
            return Cli::usage(QStringLiteral("unknown verb '%1'").arg(words.at(1)));
        }
        printHelp(Cli::out());
        return 0;
    }
    if (words.isEmpty())
        return Cli::usage(QStringLiteral("no verb given"));
    const QString name = words.takeFirst();
    currentVerb = findVerb(name);
    if (!currentVerb)
        return Cli::usage(QStringLiteral("unknown verb '%1'").arg(name));
    const int status = runVerb(*currentVerb, words);
    Cli::out().flush();
    Cli::err().flush();
    return status;
}

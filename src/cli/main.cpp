/*
 * Reads the command line, finds the verb and runs it, here or in a helper program. Parsing has two
 * stages: main handles what stands before the verb, then runVerb parses the rest with that verb's
 * own options. The table in verbs() drives the lookup, the help texts, the parser options and the
 * choice of helper, while the bodies come from the registry that the verb files fill. The same
 * code builds quillet-cli and its helpers, which differ here by ThisProgram. The messages and exit
 * statuses that the verbs share are defined here too.
 */
#include "cli/Cli.h"
#include "files/FileNames.h"
#include "files/SafeFile.h"
#include "files/SettingsFile.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

// Which of the helper programs this executable is; quillet-cli itself is None. Set by the build.
#ifndef QUILLET_CLI_HELPER
#define QUILLET_CLI_HELPER None
#endif

namespace {
// The macro is pasted in after Cli::Helper::, so the build must define it as the bare name of an
// enumerator, such as Link.
constexpr Cli::Helper ThisProgram = Cli::Helper::QUILLET_CLI_HELPER;

// Shared by the verbs that read code descriptions, so that their help and parsing agree.
const Cli::Option CodesOption{
    {QStringLiteral("codes")},
    QStringLiteral("DIR"),
    QStringLiteral("read the code description files from DIR, not the program's own")};

const Cli::Option RepairOption{
    {QStringLiteral("repair")},
    {},
    QStringLiteral("change a damaged block all the same; it gets a new check word")};

// The verbs, in the order --help lists them. A new verb is one entry here and its body, which
// registers itself (Cli::RegisterVerbBody); one that needs the serial port or page layout names
// the helper that links them, and its body goes into that helper's files.
const QList<Cli::Verb>& verbs()
{
    // Built at the first call and kept until the program ends, so the pointers that findVerb hands
    // out stay good. Synopsis and options are separate texts: an option added to one must be added
    // to the other by hand.
    static const QList<Cli::Verb> table{
        {"crc", "crc TEXT", "print the check word of a hex text", {}},
        {"show",
         "show [--codes DIR] [--runs] [--color=auto|always|never] BLOCK.K4B NUMBER",
         "print a ticket of a block as the editor shows it",
         {CodesOption,
          {{"runs"}, "", "print one line a run (colour, tab, text) for scripts"},
          {{"color"},
           "WHEN",
           "colour the text: auto (on a terminal), always (also --color alone) or never",
           "auto"}}},
        {"export",
         "export [--codes DIR] BLOCK.K4B NUMBER OUT.K4T",
         "write a ticket of a block as a ticket file",
         {CodesOption}},
        {"compile",
         "compile TICKET.K4T NUMBER",
         "print the hex text of a ticket file compiled under a number",
         {}},
        {"list", "list BLOCK.K4B", "print the ticket list of a block file", {}},
        {"verify", "verify BLOCK.K4B", "check a block file's form and check word", {}},
        {"codes",
         "codes [--print] [--codes DIR]",
         "list the control (or print) codes of the description file in use, its path first",
         {{{"print"}, "", "list the print codes instead of the control codes"}, CodesOption}},
        {"put",
         "put [--repair] BLOCK.K4B NUMBER TICKET.K4T",
         "store a ticket file in a block under a number",
         {RepairOption}},
        {"delete", "delete [--repair] BLOCK.K4B NUMBER", "remove a ticket from a block", {RepairOption}},
        {"key",
         "key [--repair] BLOCK.K4B print|start|in|out NUMBER",
         "put a ticket on a key (0 clears the key)",
         {RepairOption}},
        {"replace",
         "replace [--ticket N]... [--match-case] [--dry-run] [--repair] BLOCK.K4B FIND REPLACEMENT",
         "replace a text in the printed text of every ticket (or of each --ticket), all or nothing; exit "
         "status 0 replaced, 1 nothing matched, 2 trouble",
         {{{"ticket"}, "N", "look only in ticket N (more than once for several)"},
          {{"match-case"}, "", "find only the text in the same case"},
          {{"dry-run"}, "", "say what would change and change nothing"},
          RepairOption}},
        {"merge",
         "merge [--dry-run] [--repair] BLOCK.K4B TEMPLATE.K4T TABLE.csv",
         "put a ticket for every row of a table into a block: {column} in the template's text takes the "
         "row's value, the column number gives the ticket number and key (print, start, in, out) its key",
         {{{"dry-run"}, "", "say what would change and change nothing"}, RepairOption}},
        {"ports", "ports", "list the serial ports and the COM numbers that name them", {}, Cli::Helper::Link},
        {"download",
         "download [--port N[,N...] | --device PATH...] [--settings S] [-q | -v] [--force] BLOCK.K4B",
         "send a block to the printer, or to several at once",
         Cli::linkOptions() +
             QList<Cli::Option>{
                 {{"force"}, "", "send a damaged block all the same (the printer rejects it)"}},
         Cli::Helper::Link},
        {"upload", "upload [--port N | --device PATH] [--settings S] [--timeout SECONDS] [-q | -v] OUT.K4B",
         "receive a block from the printer and save it",
         Cli::linkOptions() +
             QList<Cli::Option>{{{"timeout"}, "SECONDS", "give up when no whole block has come in SECONDS"}},
         Cli::Helper::Link},
        {"diff",
         "diff [--codes DIR] [--color=auto|always|never] A.K4B B.K4B | A.K4B --port N|--device PATH "
         "[--settings S] [--timeout SECONDS]",
         "say which tickets and keys differ between two blocks (- reads standard input; with a port, B is "
         "uploaded from the printer); exit status 0 same, 1 different, 2 trouble",
         {CodesOption,
          {{"color"},
           "WHEN",
           "colour the text: auto (on a terminal), always (also --color alone) or never",
           "auto"},
          {{"port"}, "N", "upload B from serial port N (COM N)"},
          {{"device"}, "PATH", "upload B from the serial device PATH"},
          {{"settings"}, "S", "line settings such as " QUILLET_DEFAULT_LINE_SETTINGS},
          {{"timeout"}, "SECONDS", "give up when no whole block has come in SECONDS"}},
         Cli::Helper::Link,
         {"port", "device"}},
        {"report",
         "report [--codes DIR] [--format pdf|html] BLOCK.K4B OUT",
         "write a block as a document for the records",
         {CodesOption,
          {{"format"},
           "FORMAT",
           "pdf or html; without it, the one OUT's name ends in (.pdf, .html, .htm), pdf for '-'"}},
         Cli::Helper::Report},
    };
    return table;
}

// Looks for the exact name, case included; null when there is none.
const Cli::Verb* findVerb(const QString& name)
{
    for (const Cli::Verb& v : verbs())
        if (name == v.name)
            return &v;
    return nullptr;
}

// Edits between two words, a swap of neighbours counting as one ("shwo" is one from "show").
int editDistance(const QString& a, const QString& b)
{
    // d[i][j] is the distance between the first i letters of a and the first j letters of b, so
    // the answer ends up in the last cell. The extra row and column stand for the empty word.
    const qsizetype n = a.size(), m = b.size();
    QList<QList<int>> d(n + 1, QList<int>(m + 1, 0));
    // Against an empty word each letter costs one edit, so the borders simply count up.
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three choices are dropping a letter of a, adding a letter of b, and keeping or
            // changing the letter at hand.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // For "shwo" and "show" at i = 4, j = 4 the last two letters are crossed, so the cell
            // takes d[2][2] + 1 = 1, where two changed letters would cost 2. The tests for i > 1
            // and j > 1 keep the indexes from going below 0.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// "unknown verb 'shwo'; did you mean show?" when one verb is near enough to be meant.
QString unknownVerb(const QString& name)
{
    QString message = QStringLiteral("unknown verb '%1'").arg(name);
    const Cli::Verb* nearest = nullptr;
    int best = 0;
    for (const Cli::Verb& v : verbs()) {
        // The typed name is lowered first, so "SHOW" is at distance 0 from show and gets the hint,
        // though findVerb did not accept it.
        const int distance = editDistance(name.toLower(), v.name);
        // A strict comparison lets the verb listed first win a tie. For "xy" the best distance is
        // 2, to "key"; that is not fewer than its two letters, so no hint is given.
        if (!nearest || distance < best) {
            nearest = &v;
            best = distance;
        }
    }
    // Within two edits, and fewer than the word has letters: "xyz" is no misspelt "key".
    if (nearest && best <= 2 && best < name.size())
        message += QStringLiteral("; did you mean %1?").arg(nearest->name);
    return message;
}

// Null until main has found the verb; usage() then prints that verb's synopsis instead of the
// general hint. It points into the table of verbs().
const Cli::Verb* currentVerb = nullptr;

const Cli::Option HelpOption{
    {QStringLiteral("h"), QStringLiteral("help")}, {}, QStringLiteral("print this help")};

// Spells an option as help shows it: names q and quiet give "-q, --quiet", and codes with the
// value name DIR gives "--codes DIR".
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

// The spelling is padded to 22 columns; a longer one is not cut, it pushes its description to the
// right.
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
    // Version is made on the spot, since it is known only before the verb and belongs to no verb's
    // options.
    printOptions(s, {HelpOption, {{QStringLiteral("version")}, {}, QStringLiteral("print the version")}});
    s << "\n'quillet-cli VERB --help' (or 'quillet-cli --help VERB') shows a verb's options. A file name\n"
         "of '-' is standard input or output; '--' ends the options.\n"
         "Colour: --color=auto colours a terminal's output unless NO_COLOR is set or TERM is dumb.\n"
         "Exit status: 0 success, 1 failure, 2 wrong usage.\n";
    s.flush();
}

void printVerbHelp(QTextStream& s, const Cli::Verb& verb)
{
    s << "usage: quillet-cli " << verb.synopsis << "\n" << verb.summary << "\n\nOptions:\n";
    // The table does not list --help for each verb, so it is added here, as runVerb adds it to the
    // parser.
    printOptions(s, verb.options + QList<Cli::Option>{HelpOption});
    s.flush();
}

QList<QCommandLineOption> parserOptions(const QList<Cli::Option>& options)
{
    QList<QCommandLineOption> result;
    for (const Cli::Option& o : options) {
        // An empty value name makes the option a plain flag; any other makes the parser expect a
        // value.
        QCommandLineOption option(o.names, o.description, o.valueName);
        // With a default, value() returns it when the option is absent while isSet() stays false,
        // so a body can still tell whether the option was given.
        if (!o.defaultValue.isEmpty())
            option.setDefaultValue(o.defaultValue);
        result << option;
    }
    return result;
}

// The parser's complaint in our words, naming the option as it was typed.
QString parseProblem(const QCommandLineParser& parser, const QStringList& args)
{
    // Unknown options are dealt with first, and only the first of them is named.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString name = unknown.first();
        const QString spelled = name.size() == 1 ? u'-' + name : QStringLiteral("--") + name;
        // The parser gives the bare name, so the typed words are searched for the form the user
        // will recognise. The search ends at "--", after which words are not options.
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
        // Reached when no typed word matched; the message then uses the spelling built from the
        // name.
        return QStringLiteral("unknown option '%1'").arg(spelled);
    }
    // From here on the parser's own English text is reworded: "Missing value after '--port'."
    // becomes "--port needs a value". Text with some other beginning drops through to the end.
    QString text = parser.errorText();
    const QString missing = QStringLiteral("Missing value after '");
    if (text.startsWith(missing))
        return text.mid(missing.size()).section(u'\'', 0, 0) + QStringLiteral(" needs a value");
    // The quoted part can be the whole word, so it is cut at "=" as well: '--repair=yes' gives
    // "--repair takes no value".
    const QString unexpected = QStringLiteral("Unexpected value after '");
    if (text.startsWith(unexpected))
        return text.mid(unexpected.size()).section(u'\'', 0, 0).section(u'=', 0, 0) +
               QStringLiteral(" takes no value");
    // The text follows "quillet-cli: " on one line, hence no full stop and a small first letter.
    // The test for empty text guards text[0].
    if (text.endsWith(u'.'))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

bool hasOption(const Cli::Verb& verb, const QString& name)
{
    for (const Cli::Option& o : verb.options)
        if (o.names.contains(name))
            return true;
    return false;
}

// --color takes WHEN as "--color=WHEN", or as the next word only when that is auto, always or
// never: "show --color Morning.K4B 200" colours Morning.K4B's ticket, it does not read
// "Morning.K4B" as WHEN. Alone, --color is always, as with ls and git.
bool spellColourOption(QStringList* args, QString* problem)
{
    // Rewrites the words in place so that each --color carries its value after "=". This must
    // happen before parsing: the option is declared with a value, so the parser would take
    // whatever word comes next.
    static const QStringList whens{QStringLiteral("auto"), QStringLiteral("always"), QStringLiteral("never")};
    for (qsizetype i = 0; i < args->size(); ++i) {
        const QString& a = args->at(i);
        if (a == QLatin1String("--"))
            break;
        // "--color never" becomes the single word "--color=never", and the spare word is removed
        // after it has been copied. "--color --runs" becomes "--color=always --runs".
        if (a == QLatin1String("--color")) {
            if (i + 1 < args->size() && whens.contains(args->at(i + 1))) {
                (*args)[i] += u'=' + args->at(i + 1);
                args->removeAt(i + 1);
            } else {
                (*args)[i] = QStringLiteral("--color=always");
            }
        } else if (a.startsWith(QLatin1String("--color=")) && !whens.contains(a.mid(8))) {
            *problem = QStringLiteral("--color takes auto, always or never, not '%1'").arg(a.mid(8));
            return false;
        }
    }
    return true;
}

// Whether the verb is another program's to run, with these options.
bool runsElsewhere(const Cli::Verb& verb, const QCommandLineParser& parser)
{
    // A helper has the same table as quillet-cli, so this test is also what stops it from handing
    // its own verb on again.
    if (verb.helper == Cli::Helper::None || verb.helper == ThisProgram)
        return false;
    // An empty helperWhen means that the helper runs the verb whatever its options are. Diff names
    // port and device there, so a diff of two files stays in this program and one with --port goes
    // to the helper.
    if (verb.helperWhen.isEmpty())
        return true;
    return std::any_of(verb.helperWhen.begin(), verb.helperWhen.end(),
                       [&parser](const QString& option) { return parser.isSet(option); });
}

// Parses the verb's arguments, answers usage errors and --help, then hands over to the helper or
// to the registered body. Returns the exit status.
int runVerb(const Cli::Verb& verb, QStringList args)
{
    QCommandLineParser parser;
    const QCommandLineOption help = parserOptions({HelpOption}).first();
    parser.addOption(help);
    parser.addOptions(parserOptions(verb.options));
    QString problem;
    // A bad --color is let through if help is asked for too, so that "show --color=red --help"
    // prints the help and not a complaint. Verbs without the option skip the rewriting, and
    // --color is then reported as unknown.
    if (hasOption(verb, QStringLiteral("color")) && !spellColourOption(&args, &problem) &&
        !args.contains(QStringLiteral("--help")) && !args.contains(QStringLiteral("-h")))
        return Cli::usage(problem);
    // The parser skips the first word as the program's name, so one is put in front. parse() is
    // used because, unlike process(), it returns on an error and leaves the message and exit
    // status to this code.
    if (!parser.parse(QStringList{QStringLiteral("quillet-cli")} + args))
        return Cli::usage(parseProblem(parser, args));
    if (parser.isSet(help)) {
        printVerbHelp(Cli::out(), verb);
        return Cli::finish(0);
    }
    // Usage and help are answered here; the helper parses the same arguments again.
    if (runsElsewhere(verb, parser))
        return Cli::runHelper(verb.helper);
    // The table lists verbs whether or not their bodies are linked in, so a verb can be known and
    // still have no body here.
    const Cli::VerbBody body = Cli::FindVerbBody(verb.name);
    if (!body)
        return Cli::fail(QStringLiteral("%1 is not built into this program").arg(verb.name));
    // The link verbs read the window's settings. Guarded by the program that runs the verb, so
    // that a helper's run says it once.
    GuardSettingsFile(InstalledWindowName, InstalledWindowName);
    // The body gets the words that are left once the options are taken out, without the verb's
    // name.
    return body(parser, parser.positionalArguments());
}
} // namespace

namespace Cli {
bool stdoutIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}
bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

// Standard output is flushed first, so that what was printed before the failure also appears
// before the message. Returning 1 lets callers write "return Cli::fail(...)".
int fail(const QString& message)
{
    out().flush();
    err() << "quillet-cli: " << message << "\n";
    err().flush();
    return 1;
}

// Like fail, but with status 2 and a line that points to the right form: the synopsis of the
// current verb, or the general help while no verb is known.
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

// Returns nothing, since the run goes on after a warning.
void warn(const QString& message)
{
    out().flush();
    err() << "quillet-cli: warning: " << message << "\n";
    err().flush();
}

// Takes decimal only: "010" is 10, while "0x10", "12a" and a number too large for an int fail.
// *value is left alone on failure.
bool parseNumber(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

// The options download and upload have in common; verbs() adds each verb's own after them. Diff
// lists its line options itself and has no -q or -v.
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
         QStringLiteral("line settings such as " QUILLET_DEFAULT_LINE_SETTINGS)},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         {},
         QStringLiteral("report no progress, only failures")},
        {{QStringLiteral("v"), QStringLiteral("verbose")},
         {},
         QStringLiteral("name the line and report progress as lines, even off a terminal")},
    };
}

// For verbs that declare quiet and verbose, as linkOptions does. Returns false with *problem set,
// and *progress untouched, when both are given.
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
    IgnoreFileSizeSignal();
    // Done before the application is made: Qt takes argc by reference and may remove arguments it
    // recognises.
    Cli::keepArguments(argc, argv);
    const std::unique_ptr<QCoreApplication> app = CreateApplication(argc, argv);
    // Only a helper does this; quillet-cli itself is None and passes it by.
    if (ThisProgram != Cli::Helper::None)
        Cli::startAsHelper();
    QCoreApplication::setApplicationName(QStringLiteral("quillet-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));

    // Before the verb only --help and --version; everything from the verb on is the verb's.
    QCommandLineParser parser;
    // Parsing of options stops at the first plain word. In "quillet-cli show --runs A.K4B 200" the
    // word --runs is thus kept for runVerb instead of being refused here, and so is a "--" that
    // follows the verb.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parserOptions({HelpOption}).first();
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    // The arguments as the bytes they are: a file name that is not UTF-8 names that file.
    const QStringList args = ArgumentsFromBytes(argc, argv);
    // No verb is known yet, so a mistake here ends with the hint to try --help.
    if (!parser.parse(QStringList{QStringLiteral("quillet-cli")} + args))
        return Cli::usage(parseProblem(parser, args));
    if (parser.isSet(version)) {
        Cli::out() << "quillet-cli " << QUILLET_VERSION << "\n";
        return Cli::finish(0);
    }
    QStringList words = parser.positionalArguments();
    if (parser.isSet(help) || (!words.isEmpty() && words.first() == QLatin1String("help"))) {
        // "help VERB" and "--help VERB" are "VERB --help".
        if (!parser.isSet(help))
            words.removeFirst();
        // Only the first word is looked up as a verb; further ones are ignored. With no word the
        // general help follows.
        if (!words.isEmpty()) {
            if (const Cli::Verb* verb = findVerb(words.first())) {
                printVerbHelp(Cli::out(), *verb);
                return Cli::finish(0);
            }
            return Cli::usage(unknownVerb(words.first()));
        }
        printHelp(Cli::out());
        return Cli::finish(0);
    }
    if (words.isEmpty())
        return Cli::usage(QStringLiteral("no verb given"));
    // Takes the verb off the list, so that what remains is what runVerb parses.
    const QString name = words.takeFirst();
    // Set before runVerb, so that usage errors in the parser and in the body print this verb's
    // synopsis. An unknown name leaves it null.
    currentVerb = findVerb(name);
    if (!currentVerb)
        return Cli::usage(unknownVerb(name));
    const int status = Cli::finish(runVerb(*currentVerb, words));
    // Some messages, such as the one about missing code descriptions, are written to this stream
    // without a flush of their own.
    Cli::err().flush();
    return status;
}

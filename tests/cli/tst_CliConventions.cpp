/*
 * Checks how quillet-cli reads its command line and how it reports back: options, help, standard
 * streams, colour, statuses and messages. initTestCase() fills a temporary folder with sound and
 * damaged files, and later rows name them relative to that folder, where the program runs. Most
 * tests are tables of arguments and expected results, which the matching slot hands to cli() and
 * compares with the Run it returns. Loops over verbs() make rows for each verb the program knows,
 * so a new verb is tested without a change here. Wrong usage gives status 2 and other failures 1,
 * except that diff uses 2 for trouble.
 */
#include "CliVerbs.h"
#include "FaultyWorld.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "block/BlockImage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// quillet-cli's conventions, run as a shell runs it: options and "--", help, "-" for standard
// input and output, exit statuses and the files the messages name.
class CliConventionsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test knows this name: it runs once, before the other tests and before their _data slots.
    // conventions_data() relies on that, since it reads mismatch.K4B while it builds its table. If
    // this slot fails, the others do not run.
    void initTestCase();
    void conventions_data();
    void conventions();
    void habits_data();
    void habits();
    void manualNamesEveryVerb();
    void manualSaysTheDefaultLineSettings();
    void everyVerbHasHelp_data();
    void everyVerbHasHelp();
    void tooManyArgumentsAreWrongUsage_data();
    void tooManyArgumentsAreWrongUsage();
    void unknownOptionsAreNamed_data();
    void unknownOptionsAreNamed();
    void sameFailureSameStatus_data();
    void sameFailureSameStatus();
    void exportToStandardOutputWritesNoFile();
    void outputThatCannotBeWrittenFails_data();
    void outputThatCannotBeWrittenFails();
    void putFromStandardInputStoresTheSameBlock();
    void settingsFileThatIsAFifoIsIgnored();

private:
    // Several tests check that certain names are absent from this folder, among them "-", a.K4B,
    // new.K4B and out.K4T. A new test must not leave files with those names here.
    QTemporaryDir m_dir;
};

namespace {
// The verbs as the program's own table has them.
const QStringList& verbs()
{
    // Filled at the first call and kept, so the returned reference stays valid and the program is
    // asked once. As a plain constant of the namespace it would be filled before main() begins.
    static const QStringList all = CliVerbs(QStringLiteral(QUILLET_CLI));
    return all;
}
// The program runs in the temporary folder and not where the test was started, so these paths have
// to be absolute to be found from there.
const QString Sample = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Sample Block.K4B");
const QString Codes = QStringLiteral(QUILLET_DATA_SOURCE);
const QString Letter = QStringLiteral(BLOCK_FIXTURES "/letter-A.K4T");
const QString SampleList = QStringLiteral("200 P\n201 S\n300 I\n301 O\n400\n");
const QByteArray NoInput; // standard input closed at once

// Standard output stays as bytes, so an exported ticket can be compared exactly with a file;
// messages are compared as text.
struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// Runs quillet-cli in the folder with the bytes on its standard input; its standard output goes
// to the file when one is given.
Run cli(const QString& folder, const QStringList& args, const QByteArray& input = NoInput,
        const QString& outputFile = QString())
{
    ProgramRunOptions options;
    options.input = input;
    options.outputFile = outputFile;
    // Relative names in the arguments are looked up here. The folder is also the home of the
    // settings below, which settingsFileThatIsAFifoIsIgnored() uses by passing a folder of its
    // own.
    options.folder = folder;
    options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder); // no settings of the user's
    // A NO_COLOR in the environment of whoever runs the tests must not decide their result.
    options.environment.remove(QStringLiteral("NO_COLOR"));
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    Run run;
    run.status = ran.status;
    run.out = ran.out;
    run.err = ran.errText();
    return run;
}
} // namespace

void CliConventionsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A sound block whose name looks like an option, for the rows about "--".
    WriteFile(m_dir.filePath("-x.K4B"), FileBytes(Sample));
    WriteFile(m_dir.filePath("ticket.K4T"), FileBytes(Letter));
    QByteArray mismatch = FileBytes(Sample);
    // Overwrites the check word, the last four of the image's 8007 characters. The tickets stay as
    // they were, so list must still give SampleList.
    mismatch.replace(8003, 4, "1234");
    WriteFile(m_dir.filePath("mismatch.K4B"), mismatch);
    // Well formed and sealed, but the data area never ends.
    WriteFile(m_dir.filePath("unended.K4B"), SealBlockImage(QString(8000, u'0')).toLatin1() + "\r\n");
}

// Each row: the arguments, standard input, the status, a part of standard output (which must be
// empty on failure) and a part of standard error (which must be empty when none is given).
void CliConventionsTest::conventions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QByteArray sample = FileBytes(Sample);
    const QByteArray letter = FileBytes(Letter);

    // The expected parts are searched for, not compared whole. An empty part is found in any text,
    // so a row with status 0 and an empty out column asks nothing of standard output, while an
    // empty err column demands silence.
    QTest::newRow("--help lists the verbs") << QStringList{"--help"} << NoInput << 0 << "  download ["
                                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << NoInput << 0 << "Verbs:\n"
                        << "";
    QTest::newRow("--version") << QStringList{"--version"} << NoInput << 0
                               << "quillet-cli " QUILLET_VERSION "\n"
                               << "";
    QTest::newRow("no verb") << QStringList{} << NoInput << 2 << ""
                             << "no verb given";
    QTest::newRow("unknown verb") << QStringList{"frob"} << NoInput << 2 << ""
                                  << "unknown verb 'frob'";
    QTest::newRow("unknown option before the verb") << QStringList{"--frob", "list"} << NoInput << 2 << ""
                                                    << "unknown option '--frob'";
    // The option stands last, so there is no word left to be its value.
    QTest::newRow("option value missing")
        << QStringList{"show", Sample, "200", "--codes"} << NoInput << 2 << ""
        << "--codes needs a value";
    QTest::newRow("flag with a value")
        << QStringList{"show", "--runs=yes", Sample, "200"} << NoInput << 2 << ""
        << "--runs takes no value";

    // A file whose name begins with a dash, before and after "--".
    QTest::newRow("file like an option") << QStringList{"list", "-x.K4B"} << NoInput << 2 << ""
                                         << "unknown option '-x.K4B' (a file name that begins with '-' goes "
                                            "after '--')";
    QTest::newRow("-- before the file")
        << QStringList{"list", "--", "-x.K4B"} << NoInput << 0 << SampleList << "";
    QTest::newRow("options before --")
        << QStringList{"show", "--color=never", "--", "-x.K4B", "200"} << NoInput << 0 << "C007 FORM LENGTH"
        << "";
    // After "--" even --help is a file name. The program tries to open it and fails with 1, the
    // status for a file, and not with 2 for usage.
    QTest::newRow("-- then an option's name") << QStringList{"verify", "--", "--help"} << NoInput << 1 << ""
                                              << "Cannot open --help";

    // "-" is standard input.
    QTest::newRow("list -") << QStringList{"list", "-"} << sample << 0 << SampleList << "";
    QTest::newRow("verify -") << QStringList{"verify", "-"} << sample << 0 << "ok\n"
                              << "";
    QTest::newRow("show -") << QStringList{"show", "--codes", Codes, "-", "300"} << sample << 0 << "\n"
                            << "";
    QTest::newRow("show -, no such ticket") << QStringList{"show", "-", "250"} << sample << 1 << ""
                                            << "No ticket 250 in standard input";
    QTest::newRow("export - N -") << QStringList{"export", "-", "200", "-"} << sample << 0 << "{\\rtf1"
                                  << "";
    // The first word carries the number given on the command line: 0x0800 + 200 = 08C8. In the
    // next row 250 gives 08FA in the same way.
    QTest::newRow("compile -") << QStringList{"compile", "-", "200"} << letter << 0 << "08C800411000\n"
                               << "";
    QTest::newRow("compile -, as Word writes it")
        << QStringList{"compile", "-", "250"} << FileBytes(RTF_FIXTURES "/word.rtf") << 0
        << "08FA200D00430061006600E90020400100801000\n"
        << "";
    QTest::newRow("compile -, nothing") << QStringList{"compile", "-", "200"} << NoInput << 1 << ""
                                        << "quillet-cli: Cannot read standard input: it is empty";
    // With no file name to show, the message says "standard input" where the name would be.
    QTest::newRow("compile -, cannot compile")
        << QStringList{"compile", "-", "200"} << FileBytes(RTF_FIXTURES "/libreoffice.rtf") << 1 << ""
        << "quillet-cli: standard input: The character";
    QTest::newRow("list -, a ticket file")
        << QStringList{"list", "-"} << letter << 1 << ""
        << "quillet-cli: standard input is not a ticket block file: it does not begin with \":\"";
    QTest::newRow("verify -, nothing") << QStringList{"verify", "-"} << NoInput << 1 << ""
                                       << "standard input is empty";
    // The verbs that change a block write it back to the file it came from, and standard input is
    // no such file. The sample on the input is sound, so "-" itself is what is refused, as wrong
    // usage.
    QTest::newRow("put - N T: the block is changed in place")
        << QStringList{"put", "-", "300", "ticket.K4T"} << sample << 2 << ""
        << "put changes the block file in place";
    QTest::newRow("delete -") << QStringList{"delete", "-", "200"} << sample << 2 << ""
                              << "in place";
    QTest::newRow("key -") << QStringList{"key", "-", "in", "200"} << sample << 2 << ""
                           << "in place";

    // A damaged block is listed and shown, with a warning that names the file.
    QTest::newRow("list of a ticket file")
        << QStringList{"list", "ticket.K4T"} << NoInput << 1 << ""
        << "quillet-cli: ticket.K4T is not a ticket block file: it does not begin with \":\"";
    // The same damage is judged by what the verb is for: list and show still do their work, with
    // status 0 and a warning, while verify, further down, fails with 1.
    QTest::newRow("list, check word mismatch")
        << QStringList{"list", "mismatch.K4B"} << NoInput << 0 << SampleList
        << "quillet-cli: warning: mismatch.K4B: check word mismatch: the file says 1234, the data gives ";
    QTest::newRow("list -, check word mismatch")
        << QStringList{"list", "-"} << FileBytes(m_dir.filePath("mismatch.K4B")) << 0 << SampleList
        << "quillet-cli: warning: standard input: check word mismatch";
    QTest::newRow("list, no end marker")
        << QStringList{"list", "unended.K4B"} << NoInput << 0 << ""
        << "quillet-cli: warning: unended.K4B is damaged: the data area has no end marker";
    QTest::newRow("show, check word mismatch")
        << QStringList{"show", "mismatch.K4B", "200"} << NoInput << 0 << "C007 FORM LENGTH"
        << "quillet-cli: warning: mismatch.K4B: check word mismatch";
    QTest::newRow("verify, check word mismatch")
        << QStringList{"verify", "mismatch.K4B"} << NoInput << 1 << ""
        << "quillet-cli: mismatch.K4B: check word mismatch: the file says 1234";
    QTest::newRow("verify, no end marker")
        << QStringList{"verify", "unended.K4B"} << NoInput << 1 << ""
        << "quillet-cli: unended.K4B: not a well-formed block image: the data area has no end marker";

    // -q and -v are the link verbs' and go together with nothing.
    QTest::newRow("-q and -v") << QStringList{"download", "-qv", "x.K4B"} << NoInput << 2 << ""
                               << "give -q or -v, not both";
    QTest::newRow("-q elsewhere") << QStringList{"list", "-q", "x.K4B"} << NoInput << 2 << ""
                                  << "unknown option '-q'";
}

void CliConventionsTest::conventions()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = cli(m_dir.path(), args, input);
    // The message carries standard error, as a wrong status alone would not say what the program
    // objected to.
    QVERIFY2(run.status == status, qPrintable(QStringLiteral("status %1: %2").arg(run.status).arg(run.err)));
    // A failing run must print nothing on standard output, so a pipe behind it never takes half a
    // result for a whole one.
    if (status != 0)
        QCOMPARE(run.out, QByteArray());
    else
        QVERIFY2(QString::fromUtf8(run.out).contains(out), run.out.constData());
    if (err.isEmpty())
        QCOMPARE(run.err, QString());
    else
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    // Checked after each row, as several use "-": it must not end up as the name of a file.
    QVERIFY(!QFile::exists(m_dir.filePath("-")));
}

// Habits of a command-line tool, in a pipe or in a terminal window: suggestions for a misspelt
// verb, help for one verb, --color and the environment that turns colour off. Each row: the
// arguments, changes to the environment ("NAME=value", or "-NAME" to remove it), whether it runs
// on a terminal, the status, a part of what it says (standard error, or the terminal's output),
// and whether the output is coloured (-1: either).
void CliConventionsTest::habits_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("coloured");
    // The terminal type is one with colour, and NO_COLOR is removed, so in these rows the terminal
    // or pipe and the --color option decide.
    const QStringList xterm{"TERM=xterm-256color", "-NO_COLOR"};

    QTest::newRow("misspelt verb") << QStringList{"shwo", Sample, "200"} << xterm << false << 2
                                   << "unknown verb 'shwo'; did you mean show?" << -1;
    QTest::newRow("a letter left out") << QStringList{"dowload", "x.K4B"} << xterm << false << 2
                                       << "unknown verb 'dowload'; did you mean download?" << -1;
    QTest::newRow("letters swapped") << QStringList{"lsit", "x.K4B"} << xterm << false << 2
                                     << "did you mean list?" << -1;
    // The line end right after the name shows that no suggestion follows it.
    QTest::newRow("nothing near") << QStringList{"frob"} << xterm << false << 2 << "unknown verb 'frob'\n"
                                  << -1;
    QTest::newRow("help of a misspelt verb")
        << QStringList{"help", "shwo"} << xterm << false << 2 << "did you mean show?" << -1;
    QTest::newRow("--help VERB") << QStringList{"--help", "show"} << xterm << false << 0
                                 << "usage: quillet-cli show [" << -1;
    QTest::newRow("--help VERB, on a terminal")
        << QStringList{"--help", "diff"} << xterm << true << 0 << "usage: quillet-cli diff [" << -1;
    QTest::newRow("--help of a misspelt verb")
        << QStringList{"--help", "repotr"} << xterm << false << 2 << "did you mean report?" << -1;

    // --color takes auto, always or never, never a file name.
    QTest::newRow("--color before the file")
        << QStringList{"show", "--color", Sample, "200"} << xterm << false << 0 << "" << 1;
    QTest::newRow("--color WHEN") << QStringList{"show", "--color", "never", Sample, "200"} << xterm << true
                                  << 0 << "C007 FORM LENGTH" << 0;
    QTest::newRow("--color WHEN after the file")
        << QStringList{"show", Sample, "200", "--color", "always"} << xterm << false << 0 << "" << 1;
    QTest::newRow("--color=WHEN") << QStringList{"show", "--color=always", Sample, "200"} << xterm << false
                                  << 0 << "" << 1;
    // With "=" the value belongs to the option beyond doubt, so a file name there is an error and
    // not a file argument.
    QTest::newRow("--color=FILE") << QStringList{"show", "--color=" + Sample, Sample, "200"} << xterm << false
                                  << 2 << "--color takes auto, always or never, not '" << -1;
    // A block compared with itself has no differences, hence status 0 and no demand on colour. The
    // row shows that --color does not swallow the first of the two files.
    QTest::newRow("diff --color before the files")
        << QStringList{"diff", "--color", Sample, Sample} << xterm << false << 0 << "" << -1;

    // auto: colour on a terminal, unless NO_COLOR is set or the terminal is dumb.
    QTest::newRow("auto in a pipe") << QStringList{"show", Sample, "200"} << xterm << false << 0 << "" << 0;
    // The code C007 is left out of the expected text here, since escape sequences may stand
    // between it and the words. The rows without colour look for the whole "C007 FORM LENGTH".
    QTest::newRow("auto on a terminal")
        << QStringList{"show", Sample, "200"} << xterm << true << 0 << " FORM LENGTH" << 1;
    QTest::newRow("TERM=dumb") << QStringList{"show", Sample, "200"} << QStringList{"TERM=dumb", "-NO_COLOR"}
                               << true << 0 << "C007 FORM LENGTH" << 0;
    QTest::newRow("NO_COLOR") << QStringList{"show", Sample, "200"} << QStringList{"TERM=xterm", "NO_COLOR=1"}
                              << true << 0 << "C007 FORM LENGTH" << 0;
    // An explicit --color=always wins over a dumb terminal; TERM has its say only under auto.
    QTest::newRow("TERM=dumb, --color=always")
        << QStringList{"show", "--color=always", Sample, "200"} << QStringList{"TERM=dumb"} << true << 0
        << " FORM LENGTH" << 1;
}

void CliConventionsTest::habits()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(bool, terminal);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(int, coloured);
    // Builds its own options instead of calling cli(), because the rows change the environment and
    // some need a terminal.
    ProgramRunOptions options;
    options.folder = m_dir.path();
    options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
    for (const QString& change : environment) {
        // "-NO_COLOR" removes NO_COLOR. Otherwise the text is cut at the first "=": the name is
        // before it and all the rest is the value, further "=" signs included.
        if (change.startsWith(u'-'))
            options.environment.remove(change.mid(1));
        else
            options.environment.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
    }
    const ProgramRun run = terminal ? RunProgramOnTerminal(QStringLiteral(QUILLET_CLI), args, options)
                                    : RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    // A terminal shows both streams as one and turns each line end into a carriage return and a
    // line feed, which is undone here. In a pipe the streams are apart: a success is looked for in
    // standard output, a failure in standard error.
    const QString shown = terminal ? run.outText().replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                   : (status == 0 ? run.outText() : run.errText());
    QVERIFY2(run.status == status,
             qPrintable(QStringLiteral("status %1: %2%3").arg(run.status).arg(run.outText(), run.errText())));
    QVERIFY2(shown.contains(said), qPrintable(shown));
    // An escape character and "[" begin a terminal colour sequence. A row with -1 skips the check,
    // and 0 and 1 become false and true.
    if (coloured >= 0)
        QCOMPARE(run.out.contains("\x1b["), bool(coloured));
}

// The manual's page on ports cannot be filled in by the build: it says the default line settings
// once, and they are the program's.
void CliConventionsTest::manualSaysTheDefaultLineSettings()
{
    const QString readme = QString::fromUtf8(FileBytes(QStringLiteral(QUILLET_DOCS "/ports.md")));
    // The count guards the next check: if the page gave the default a second time, one of the two
    // could go stale while the other still matched.
    QCOMPARE(readme.count(QLatin1String("(default `")), 1);
    QVERIFY(readme.contains(QStringLiteral("(default `" QUILLET_DEFAULT_LINE_SETTINGS "`)")));
}

// The verbs --help lists, each once, are the verbs the manual's page on quillet-cli lists.
void CliConventionsTest::manualNamesEveryVerb()
{
    const Run help = cli(m_dir.path(), {"--help"});
    QCOMPARE(help.status, 0);
    QStringList listed;
    // Matches a line with exactly two spaces before a word in small letters, such as "  download
    // [". Deeper indented lines and lines that begin with an option do not match.
    static const QRegularExpression verbLine(QStringLiteral("^  ([a-z]+)( |$)"));
    for (const QString& line : QString::fromUtf8(help.out).split(u'\n'))
        if (const QRegularExpressionMatch m = verbLine.match(line); m.hasMatch())
            listed << m.captured(1);
    QVERIFY(!listed.isEmpty());
    // Compares the order as well as the names with the program's own table.
    QCOMPARE(listed, verbs());
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
    const QString readme = QString::fromUtf8(FileBytes(QStringLiteral(QUILLET_DOCS "/cli.md")));
    const qsizetype from = readme.indexOf(QLatin1String("`quillet-cli --help` lists the verbs:"));
    QVERIFY(from >= 0);
    // The list of verbs runs from the fixed opening words to the next semicolon. The manual's
    // sentence has to keep both, or the verbs are looked for in the wrong stretch of text.
    const QString sentence = readme.mid(from, readme.indexOf(u';', from) - from);
    for (const QString& verb : verbs())
        QVERIFY2(sentence.contains(u'`' + verb + u'`'),
                 qPrintable(verb + QLatin1String(" is not in: ") + sentence));
}

void CliConventionsTest::everyVerbHasHelp_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("verb");
    // Four rows for each verb: the two spellings of the option, the help verb, and the option
    // behind four arguments that name no existing files.
    for (const QString& verb : verbs()) {
        QTest::newRow(qPrintable(verb + " --help")) << QStringList{verb, "--help"} << verb;
        QTest::newRow(qPrintable(verb + " -h")) << QStringList{verb, "-h"} << verb;
        QTest::newRow(qPrintable("help " + verb)) << QStringList{"help", verb} << verb;
        // Help wins over what else is wrong, and does nothing else.
        QTest::newRow(qPrintable(verb + " ARGS --help"))
            << QStringList{verb, "a", "b", "c", "d", "--help"} << verb;
    }
}

void CliConventionsTest::everyVerbHasHelp()
{
    QFETCH(QStringList, args);
    QFETCH(QString, verb);
    const Run run = cli(m_dir.path(), args);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.startsWith(QStringLiteral("usage: quillet-cli %1").arg(verb)), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("-h, --help")), qPrintable(out));
    // The folder holds other files, so only the names given as arguments are looked for. A verb
    // that acted before it showed its help could have left one of them.
    QCOMPARE(QDir(m_dir.path()).entryList({"a", "b", "c", "d"}), QStringList());
}

// Every verb of the table, a new one too, refuses arguments beyond its synopsis as wrong usage,
// with its synopsis, and touches nothing.
void CliConventionsTest::tooManyArgumentsAreWrongUsage_data()
{
    QTest::addColumn<QString>("verb");
    for (const QString& verb : verbs())
        QTest::newRow(qPrintable(verb)) << verb;
}

void CliConventionsTest::tooManyArgumentsAreWrongUsage()
{
    QFETCH(QString, verb);
    // Six arguments are more than any verb takes. None of the files exists, so a verb that opened
    // one before counting would fail with 1 and not with 2.
    const Run run = cli(m_dir.path(), {verb, "a.K4B", "b.K4B", "300", "c.K4T", "d.K4T", "e"});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(QStringLiteral("usage: quillet-cli %1").arg(verb)), qPrintable(run.err));
    QCOMPARE(QDir(m_dir.path()).entryList({"a.K4B", "b.K4B", "c.K4T", "d.K4T", "e"}), QStringList());
}

void CliConventionsTest::unknownOptionsAreNamed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("verb");
    for (const QString& verb : verbs()) {
        QTest::newRow(qPrintable(verb + " --bogus")) << QStringList{verb, "--bogus"} << "'--bogus'" << verb;
        // The option is named without its value: --bogus=1 is reported as '--bogus'.
        QTest::newRow(qPrintable(verb + " --bogus=1"))
            << QStringList{verb, "--bogus=1"} << "'--bogus'" << verb;
        // The option stands behind a file name, where options are still recognised.
        QTest::newRow(qPrintable(verb + " -z")) << QStringList{verb, "x.K4B", "-z"} << "'-z'" << verb;
    }
    // Each verb accepts its own options, so one that another verb knows is as unknown as a made-up
    // one.
    QTest::newRow("download, --timeout is upload's")
        << QStringList{"download", "x.K4B", "--timeout", "5"} << "'--timeout'"
        << "download";
    // The file arguments are missing too, but the unknown option is what gets reported.
    QTest::newRow("export, --runs is show's") << QStringList{"export", "--runs"} << "'--runs'"
                                              << "export";
}

void CliConventionsTest::unknownOptionsAreNamed()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    QFETCH(QString, verb);
    const Run run = cli(m_dir.path(), args);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    // The named text includes its quotes, so '--bogus' is not satisfied by a longer option. The
    // usage checked below must be that of the verb given, on a line of its own.
    QVERIFY2(run.err.startsWith(QStringLiteral("quillet-cli: unknown option %1").arg(named)),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("\nusage: quillet-cli %1").arg(verb)), qPrintable(run.err));
}

// A file that is not there fails with 1 and is named; the wrong number of arguments is 2.
void CliConventionsTest::sameFailureSameStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    const QString gone = QStringLiteral("gone.K4B");
    const QString goneTicket = QStringLiteral("gone.K4T");
    const QString noDevice = QStringLiteral("/nonexistent/ttyQ9");
    QTest::newRow("show, no file") << QStringList{"show", gone, "200"} << 1 << gone;
    QTest::newRow("export, no file") << QStringList{"export", gone, "200", "out.K4T"} << 1 << gone;
    QTest::newRow("compile, no file") << QStringList{"compile", goneTicket, "200"} << 1 << goneTicket;
    QTest::newRow("list, no file") << QStringList{"list", gone} << 1 << gone;
    QTest::newRow("verify, no file") << QStringList{"verify", gone} << 1 << gone;
    QTest::newRow("put, no ticket file")
        << QStringList{"put", "new.K4B", "300", goneTicket} << 1 << goneTicket;
    QTest::newRow("delete, no file") << QStringList{"delete", gone, "200"} << 1 << gone;
    QTest::newRow("key, no file") << QStringList{"key", gone, "in", "200"} << 1 << gone;
    // Neither the block file nor the device exists. The message has to name the file.
    QTest::newRow("download, no file") << QStringList{"download", "--device", noDevice, gone} << 1 << gone;
    QTest::newRow("upload, no device")
        << QStringList{"upload", "--device", noDevice, "out.K4B"} << 1 << noDevice;

    QTest::newRow("crc, two texts") << QStringList{"crc", "00", "11"} << 2 << "usage: quillet-cli crc";
    // The file does not exist here either, but with an argument missing the count is what matters:
    // status 2 and the usage line, not 1 and the file's name.
    QTest::newRow("show, one argument") << QStringList{"show", gone} << 2 << "usage: quillet-cli show";
    QTest::newRow("export, two") << QStringList{"export", gone, "200"} << 2 << "usage: quillet-cli export";
    QTest::newRow("compile, one") << QStringList{"compile", goneTicket} << 2 << "usage: quillet-cli compile";
    QTest::newRow("list, none") << QStringList{"list"} << 2 << "usage: quillet-cli list";
    QTest::newRow("verify, two") << QStringList{"verify", gone, gone} << 2 << "usage: quillet-cli verify";
    QTest::newRow("put, two") << QStringList{"put", gone, "300"} << 2 << "usage: quillet-cli put";
    QTest::newRow("delete, one") << QStringList{"delete", gone} << 2 << "usage: quillet-cli delete";
    QTest::newRow("key, two") << QStringList{"key", gone, "in"} << 2 << "usage: quillet-cli key";
    QTest::newRow("ports, one") << QStringList{"ports", "x"} << 2 << "usage: quillet-cli ports";
    QTest::newRow("download, none") << QStringList{"download"} << 2 << "usage: quillet-cli download";
    QTest::newRow("upload, two") << QStringList{"upload", "a.K4B", "b.K4B"} << 2
                                 << "usage: quillet-cli upload";

    // The ticket number, in the command line's words.
    QTest::newRow("put, number") << QStringList{"put", "new.K4B", "1000", "ticket.K4T"} << 2
                                 << "quillet-cli: the ticket number must be 200 to 999";
    QTest::newRow("compile, number") << QStringList{"compile", "ticket.K4T", "199"} << 2
                                     << "quillet-cli: the ticket number must be 200 to 999";
}

void CliConventionsTest::sameFailureSameStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, err);
    const Run run = cli(m_dir.path(), args);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(err), qPrintable(run.err));
    // A put that fails must not leave a new block behind, nor a failed export a ticket file. Both
    // names occur in rows above.
    QVERIFY(!QFile::exists(m_dir.filePath("new.K4B")));
    QVERIFY(!QFile::exists(m_dir.filePath("out.K4T")));
}

// The fault: "export BLOCK N -" wrote a file named "-" and printed nothing.
void CliConventionsTest::exportToStandardOutputWritesNoFile()
{
    const QString file = m_dir.filePath("exported.K4T");
    // The export to a named file is the reference: the bytes sent to standard output must be the
    // same, with nothing added or translated.
    QCOMPARE(cli(m_dir.path(), {"export", Sample, "201", file}).status, 0);
    const Run run = cli(m_dir.path(), {"export", Sample, "201", "-"});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, FileBytes(file));
    QVERIFY(!QFile::exists(m_dir.filePath("-")));
}

// Standard output on a full disk (a device like /dev/full, made in the test's folder, refuses
// every write with ENOSPC): whatever the verb
// prints, a refused write is a failure with the system's reason, never a success.
void CliConventionsTest::outputThatCannotBeWrittenFails_data()
{
    // Each command here is one whose printed result would be its only effect, so losing the output
    // means failing. A verb that changes a block is judged by the change instead.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    const QByteArray sample = FileBytes(Sample);
    QTest::newRow("--help") << QStringList{"--help"} << NoInput << 1;
    QTest::newRow("--version") << QStringList{"--version"} << NoInput << 1;
    QTest::newRow("help list") << QStringList{"help", "list"} << NoInput << 1;
    QTest::newRow("show --help") << QStringList{"show", "--help"} << NoInput << 1;
    QTest::newRow("crc") << QStringList{"crc", "0041"} << NoInput << 1;
    QTest::newRow("list") << QStringList{"list", Sample} << NoInput << 1;
    QTest::newRow("list -") << QStringList{"list", "-"} << sample << 1;
    // The codes folder is given so that the row does not depend on where the program would look
    // for its codes by itself.
    QTest::newRow("show") << QStringList{"show", "--codes", Codes, Sample, "200"} << NoInput << 1;
    QTest::newRow("show --runs") << QStringList{"show", "--runs", "--codes", Codes, Sample, "200"} << NoInput
                                 << 1;
    QTest::newRow("verify") << QStringList{"verify", Sample} << NoInput << 1;
    QTest::newRow("codes") << QStringList{"codes", "--codes", Codes} << NoInput << 1;
    QTest::newRow("ports") << QStringList{"ports"} << NoInput << 1;
    QTest::newRow("compile") << QStringList{"compile", Letter, "200"} << NoInput << 1;
    QTest::newRow("export -") << QStringList{"export", Sample, "200", "-"} << NoInput << 1;
    // diff's trouble is 2, whether the blocks are the same or not.
    QTest::newRow("diff, same") << QStringList{"diff", Sample, "-"} << sample << 2;
    QTest::newRow("diff, different") << QStringList{"diff", Sample, "mismatch.K4B"} << NoInput << 2;
}

void CliConventionsTest::outputThatCannotBeWrittenFails()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    const QString full = m_dir.filePath(QStringLiteral("full"));
    if (!faulty::MakeFullDevice(full))
        QSKIP("making a device node needs root");
    const Run run = cli(m_dir.path(), args, input, full);
    QVERIFY2(run.status == status, qPrintable(QStringLiteral("status %1: %2").arg(run.status).arg(run.err)));
    const QString said =
        QStringLiteral("quillet-cli: Cannot write standard output: No space left on device\n");
    // Other messages may come first, but the write error has to be last and be said once, though
    // several writes may fail in one run.
    QVERIFY2(run.err.endsWith(said) && run.err.count(said) == 1, qPrintable(run.err));
}

void CliConventionsTest::putFromStandardInputStoresTheSameBlock()
{
    const QString fromFile = m_dir.filePath("from-file.K4B");
    const QString fromInput = m_dir.filePath("from-input.K4B");
    // Two equal copies take the same ticket, one from a file and one from standard input. The
    // results can then be compared byte for byte.
    WriteFile(fromFile, FileBytes(Sample));
    WriteFile(fromInput, FileBytes(Sample));
    QCOMPARE(cli(m_dir.path(), {"put", fromFile, "500", Letter}).status, 0);
    const Run run = cli(m_dir.path(), {"put", fromInput, "500", "-"}, FileBytes(Letter));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("Stored ticket 500.\n"));
    QCOMPARE(FileBytes(fromInput), FileBytes(fromFile));
    // Without this the test would also pass if neither put had changed its block.
    QVERIFY(FileBytes(fromInput) != FileBytes(Sample));
}

// The settings file the link verbs read is a FIFO: reading it used to wait for ever. The verb
// runs on the defaults and says once why.
void CliConventionsTest::settingsFileThatIsAFifoIsIgnored()
{
    // A folder of its own, so the FIFO does not get in the way of tests that use m_dir as the home
    // of their settings.
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath("quillet"));
    const QString file = home.filePath("quillet/quillet.conf");
    // Lies where the program looks for its settings, since cli() makes this folder
    // XDG_CONFIG_HOME. The object has to outlive the run, because fired() is asked afterwards.
    faulty::FifoWithWatchdog fifo(file);
    QVERIFY(fifo.ok());
    const Run run = cli(home.path(), {"ports"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.err, "quillet-cli: warning: the stored settings are ignored, and this run's are not kept: " +
                          file + ": it is a FIFO (named pipe), not a file\n");
    QVERIFY(!fifo.fired());
    // The FIFO must still be there and still be one: the program may not replace it with a
    // settings file of its own.
    QVERIFY(QFileInfo(file).exists() && !QFileInfo(file).isFile());
}

QTEST_GUILESS_MAIN(CliConventionsTest)
#include "tst_CliConventions.moc"

/*
 * Runs the real quillet-cli against description files laid out in a temporary folder, and checks
 * where it finds a list, how it shows it and what it refuses. initTestCase builds the whole tree
 * once, and the tests then only pick folders from it, through the environment, --codes or a second
 * copy of the program. The table behind codes() covers the search order, refusals and exit
 * statuses of single runs. The last test feeds the same oddly encoded lists to several verbs and
 * looks for one comment in what each gives.
 */
#include "ProgramRun.h"
#include "TestFiles.h"
#include "codec/CodeWords.h"

// quillet-cli codes: which description file is in use, and its codes, as a technician checks
// them from a shell.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestCodesVerb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void codes_data();
    void codes();
    void programsOwnListOverTheSystems();
    void everyReaderReadsTheList_data();
    void everyReaderReadsTheList();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

// A failed QVERIFY leaves only this helper, not its caller: initTestCase goes on after it, though
// the test is marked as failed. mkpath also succeeds for a folder that is there already, so one
// folder can get several files.
void TestCodesVerb::write(const QString& name, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path(name)).path()));
    WriteFile(path(name), bytes);
}

void TestCodesVerb::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The user replaced the control codes only; the system folder has both lists.
    write("home/quillet/K4750 Control Codes.txt", "Our printer's list\r\n\r\n001 cut from home\r\n");
    write("sys/quillet/K4750 Control Codes.txt", "Sample\r\n\r\n001 cut from sys\r\n");
    write("sys/quillet/K4750 Print Codes.txt", "Sample\r\n\r\n001 date from sys\r\n");
    // Code 000 must not appear in the output, while 012 has an empty comment and must still be
    // listed, as "012 " with its space.
    write("codes/K4750 Control Codes.txt", "Heading\r\n\r\n007 cut\r\n000 never listed\r\n012 \r\n");
    write("codes/K4750 Print Codes.txt", "Heading\r\n\r\n010 ticket number\r\n");
    // 2 << 20 is 2,097,152 bytes of filling after a sound first line, so only the size, over the 1
    // MiB limit, can be the reason for refusal.
    write("big/K4750 Control Codes.txt", QByteArray("001 cut\r\n").append(QByteArray(2 << 20, 'x')));
    QVERIFY(QDir().mkpath(path("empty")));
    QVERIFY(QDir().mkpath(path("fifo")));
    // Nobody ever writes to this FIFO, so a program that simply opened it for reading would hang
    // until the run's time is up.
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo/K4750 Control Codes.txt")).constData(), 0600), 0);
    QVERIFY(QDir().mkpath(path("zero")));
    // Reached through a link, the device has an ordinary file name and never comes to an end when
    // read.
    QVERIFY(QFile::link("/dev/zero", path("zero/K4750 Control Codes.txt")));
    // A copy of the program in a tree without data: nothing is found anywhere.
    QVERIFY(QDir().mkpath(path("bare/bin")));
    // The program also looks beside itself and in ../share/quillet, so only a copy in a tree of
    // its own can miss the lists of the build.
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_CLI), path("bare/bin/quillet-cli")));
    QVERIFY(QFile(path("bare/bin/quillet-cli")).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    // Words of four hex digits: 08C9 is 0x0800 + 201 and opens ticket 201, then come "Hi", a space
    // and CR LF, control code 7 (2007), print code 10 (400A), control code 13 (200D), a lone 000D
    // and the closing 1000. Ticket 202 holds just "B", and 8000 ends the data. Zeros fill the area
    // up to 8000 characters.
    const QString data = QStringLiteral("08C9004800690020000D000A2007400A200D000D1000"
                                        "08CA004210008000")
                             .leftJustified(8000, u'0');
    write("block.K4B", (u':' + data + QStringLiteral("00") + Crc16OfHex(data) + "\r\n").toLatin1());
    // The same block with ticket 201's text and first control code changed.
    const QString other = QString(data)
                              .replace(QStringLiteral("08C900480069"), QStringLiteral("08C90048006F"))
                              .replace(QStringLiteral("000A2007"), QStringLiteral("000A200A"));
    // Both replacements keep the length, so the area stays at 8000 characters; the CRC is taken
    // again, or the block would count as damaged.
    write("other.K4B", (u':' + other + QStringLiteral("00") + Crc16OfHex(other) + "\r\n").toLatin1());

    // The lists as Notepad saves them: "Unicode" (UTF-16 little-endian with its mark) and
    // "Unicode big endian"; and a Windows-1252 list whose accented bytes are valid UTF-8.
    const QString list = QStringLiteral("Our printer\r\n\r\n007 cut the paper\r\n010 Grüße €\r\n");
    // Each character is written as two bytes by hand: the euro sign, U+20AC, becomes AC 20 in the
    // little-endian list and 20 AC in the other. Both list names get the same bytes, so code 007
    // has the same comment with and without --print.
    for (const auto& [folder, bigEndian] : {std::pair{"utf16le", false}, std::pair{"utf16be", true}}) {
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (QChar c : list)
            bytes.append(char(bigEndian ? c.unicode() >> 8 : c.unicode() & 0xFF))
                .append(char(bigEndian ? c.unicode() & 0xFF : c.unicode() >> 8));
        write(QStringLiteral("%1/K4750 Control Codes.txt").arg(folder), bytes);
        write(QStringLiteral("%1/K4750 Print Codes.txt").arg(folder), bytes);
    }
    // DF B5 is "ßµ" in Windows-1252 but also a well-formed UTF-8 pair for U+07F5, so a reader that
    // tries UTF-8 first gets the wrong letter without any error. The space after \xb5 matters: a
    // "c" directly behind it would be taken into the hex escape.
    const QByteArray cp1252("Our printer\r\n\r\n007 Gr\xdf\xb5 cut\r\n010 ticket number\r\n");
    // UTF-16 without a mark, whose byte order cannot be told for sure.
    QByteArray bare;
    // The view stops before the literal's closing NUL; looping over the literal itself would add a
    // tenth character to the nine.
    for (const char c : QByteArrayView("007 cut\r\n"))
        bare.append(c).append('\0');
    write("utf16bare/K4750 Control Codes.txt", bare);
    write("utf16bare/K4750 Print Codes.txt", bare);
    write("cp1252/K4750 Control Codes.txt", cp1252);
    write("cp1252/K4750 Print Codes.txt", cp1252);
}

void TestCodesVerb::codes_data()
{
    QTest::addColumn<bool>("bare");    // run the copy in the tree without data
    QTest::addColumn<bool>("folders"); // the user's and the system's folders hold lists
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error"); // a part of standard error

    const QString home = path("home/quillet/");
    const QString sys = path("sys/quillet/");
    const QString codes = path("codes");
    QTest::newRow("the user's list over the system's")
        << false << true << QStringList{"codes"} << 0 << home + "K4750 Control Codes.txt\n001 CUT FROM HOME\n"
        << "";
    // The user's folder lacks this list, so the search goes on to the system's even though the
    // control codes were found at home. It takes the bare copy, because the built program would
    // find the list beside itself first.
    QTest::newRow("print codes looked up on their own")
        << true << true << QStringList{"codes", "--print"} << 0
        << sys + "K4750 Print Codes.txt\n001 DATE FROM SYS\n"
        << "";
    QTest::newRow("--codes over all") << false << true << QStringList{"codes", "--codes", codes} << 0
                                      << codes + "/K4750 Control Codes.txt\n007 CUT\n012 \n"
                                      << "";
    QTest::newRow("--codes=DIR --print")
        << false << true << QStringList{"codes", "--print", "--codes=" + codes} << 0
        << codes + "/K4750 Print Codes.txt\n010 TICKET NUMBER\n"
        << "";
    // A folder given with --codes is the only one searched: the user's folder does hold this file,
    // and the run still fails.
    QTest::newRow("missing file in --codes folder")
        << false << true << QStringList{"codes", "--codes", path("empty")} << 1 << ""
        << "File not found: " + path("empty/K4750 Control Codes.txt");
    QTest::newRow("FIFO refused without blocking")
        << false << true << QStringList{"codes", "--codes", path("fifo")} << 1 << ""
        << "FIFO";
    QTest::newRow("/dev/zero refused") << false << true << QStringList{"codes", "--codes", path("zero")} << 1
                                       << "" << path("zero/K4750 Control Codes.txt") + ": it is a device";
    QTest::newRow("2 MiB file refused")
        << false << true << QStringList{"codes", "--codes", path("big")} << 1 << ""
        << "the file is larger than 1 MiB";
    QTest::newRow("UTF-16 without a mark refused")
        << false << true << QStringList{"codes", "--codes", path("utf16bare")} << 1 << ""
        << "Cannot read " + path("utf16bare/K4750 Control Codes.txt") +
               ": it is UTF-16 text without a byte-order mark";
    // For show the descriptions are an extra: the ticket is printed with bare codes and status 0,
    // and the reason goes to standard error. The space and the line end come out as ÷ and ¬, the
    // lone 000D as A13.
    QTest::newRow("show warns of UTF-16 without a mark")
        << false << true << QStringList{"show", "--codes", path("utf16bare"), path("block.K4B"), "201"} << 0
        << "Hi÷¬\nC007\nP010\nC013\nA13\n"
        << "warning: no code descriptions: Cannot read " + path("utf16bare/K4750 Control Codes.txt") +
               ": it is UTF-16 text without a byte-order mark";
    QTest::newRow("no such folder") << false << true << QStringList{"codes", "--codes", path("none")} << 1
                                    << ""
                                    << "No such folder: " + path("none");
    // Status 2 stands for a wrong command line, as opposed to 1 for a list that cannot be found or
    // read.
    QTest::newRow("no file argument") << false << true << QStringList{"codes", "x.txt"} << 2 << ""
                                      << "usage: quillet-cli codes";
    QTest::newRow("unknown option") << false << true << QStringList{"codes", "--control"} << 2 << ""
                                    << "unknown option '--control'";
    QTest::newRow("missing everywhere: every folder named, in order")
        << true << false << QStringList{"codes"} << 1 << ""
        << "File not found: K4750 Control Codes.txt (looked in " + path("nohome/quillet") + ", " +
               path("bare/bin") + ", " + path("bare/share/quillet") + ", " + path("nosys/quillet") + ", " +
               QStringLiteral(QUILLET_DATA_DIR) + ")";
    // Ticket 202 has no codes at all, yet the warning comes. The expected text stops after the
    // first folder, since the row above checks the full order.
    QTest::newRow("show warns with the folders")
        << true << false << QStringList{"show", path("block.K4B"), "202"} << 0 << "B\n"
        << "warning: no code descriptions: File not found: K4750 Print Codes.txt (looked in " +
               path("nohome/quillet") + ", ";
}

void TestCodesVerb::codes()
{
    QFETCH(bool, bare);
    QFETCH(bool, folders);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);
    // The configured data folder is outside the temporary tree and is searched last, so on a
    // machine with the lists installed the rows that expect to find nothing would fail.
    if (bare && !folders && QFileInfo::exists(QStringLiteral(QUILLET_DATA_DIR "/K4750 Control Codes.txt")))
        QSKIP("the configured data folder holds the description files on this machine");

    ProgramRunOptions options;
    // The program adds "quillet" to both paths. The folders nohome and nosys are never created, so
    // pointing at them hides the lists of the machine the test runs on.
    options.environment.insert("XDG_DATA_HOME", path(folders ? "home" : "nohome"));
    options.environment.insert("XDG_DATA_DIRS", path(folders ? "sys" : "nosys"));
    const ProgramRun run =
        RunProgram(bare ? path("bare/bin/quillet-cli") : QStringLiteral(QUILLET_CLI), args, options);
    QVERIFY(run.status >= 0); // it ended, within the time
    // Standard error is compared before the output and the status, so that a failing row shows
    // what the program itself said.
    QVERIFY2(run.errText().contains(error), qPrintable(run.errText()));
    QCOMPARE(run.outText(), output);
    QCOMPARE(run.status, status);
}

// A build tree (or an install) uses the list that lies beside it, never that of another copy
// in a system folder; only the user's own list comes first.
void TestCodesVerb::programsOwnListOverTheSystems()
{
    ProgramRunOptions options;
    options.environment.insert("XDG_DATA_HOME", path("home"));
    options.environment.insert("XDG_DATA_DIRS", path("sys"));
    const ProgramRun run = RunProgram(QStringLiteral(QUILLET_CLI), {"codes", "--print"}, options);
    const QString out = run.outText();
    // The first line of the output is the path of the list in use. The user's folder has no print
    // codes, so the choice is between the program's own folder and the system's.
    QCOMPARE(out.section(u'\n', 0, 0),
             QFileInfo(QStringLiteral(QUILLET_CLI)).absoluteDir().filePath("K4750 Print Codes.txt"));
    QVERIFY2(!out.contains(QLatin1String("FROM SYS")), qPrintable(out));
    QCOMPARE(run.status, 0);
}

// Every verb that reads a description file reads it alike: the lists of Notepad's "Unicode"
// and a Windows-1252 list that happens to be valid UTF-8 give their comments everywhere.
void TestCodesVerb::everyReaderReadsTheList_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("comment"); // of code 007, as shown
    QTest::addColumn<QString>("rtf");     // the same in a ticket file

    QTest::newRow("UTF-16 little-endian with mark") << "utf16le"
                                                    << "CUT THE PAPER"
                                                    << "CUT THE PAPER";
    QTest::newRow("UTF-16 big-endian with mark") << "utf16be"
                                                 << "CUT THE PAPER"
                                                 << "CUT THE PAPER";
    // Only the plain letters are put in capitals: full Unicode upper-casing would turn ß into SS.
    // In the ticket file the two letters are RTF escapes of their Windows-1252 bytes, DF and B5.
    QTest::newRow("Windows-1252 valid as UTF-8")
        << "cp1252" << QStringLiteral("GRßµ CUT") << "GR\\'df\\'b5 CUT";
}

void TestCodesVerb::everyReaderReadsTheList()
{
    QFETCH(QString, folder);
    QFETCH(QString, comment);
    QFETCH(QString, rtf);
    const QString codes = path(folder);
    // One ticket file for each folder, so an export that writes nothing cannot pass on the file of
    // an earlier row.
    const QString ticket = path(folder + "-201.K4T");
    struct Verb {
        const char* name;
        QStringList args;
        QString wanted; // in standard output, or in the ticket file for export
    };
    // The line breaks around the wanted text tie it to a whole line. For diff it is the removed
    // side, because other.K4B has control code 10 where block.K4B has 7.
    const QList<Verb> verbs = {
        {"codes", {"codes", "--codes", codes}, "\n007 " + comment + "\n"},
        {"codes --print", {"codes", "--print", "--codes", codes}, "\n007 " + comment + "\n"},
        {"show", {"show", "--codes", codes, path("block.K4B"), "201"}, "\nC007 " + comment + "\n"},
        {"export", {"export", "--codes", codes, path("block.K4B"), "201", ticket}, "  " + rtf},
        {"report", {"report", "--codes", codes, "--format", "html", path("block.K4B"), "-"}, comment},
        {"diff",
         {"diff", "--codes", codes, path("block.K4B"), path("other.K4B")},
         "- C007 " + comment + "\n"},
    };
    for (const Verb& verb : verbs) {
        const ProgramRun run = RunProgram(QStringLiteral(QUILLET_CLI), verb.args);
        // diff ends with 1 here because the two blocks differ, which is no failure.
        QVERIFY2(run.status == 0 || (verb.args.first() == "diff" && run.status == 1),
                 qPrintable(
                     QStringLiteral("%1: status %2: %3").arg(verb.name).arg(run.status).arg(run.errText())));
        // A list that could not be decoded would only cause a warning in a verb such as show, with
        // the status still 0, so the warning is looked for by itself.
        QVERIFY2(!run.errText().contains(QLatin1String("UTF-16")), qPrintable(run.errText()));
        const QString got =
            verb.args.first() == "export" ? QString::fromLatin1(FileBytes(ticket)) : run.outText();
        QVERIFY2(got.contains(verb.wanted), qPrintable(QStringLiteral("%1: %2").arg(verb.name, got)));
    }
}

// The tests need no window, so they run on a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestCodesVerb)
#include "tst_CodesVerb.moc"

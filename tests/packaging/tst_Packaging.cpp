// The Debian package as a user's system sees it: made from this build with cpack, checked by
// lintian, unpacked and read back; and the bash completion of quillet-cli run in bash.
#include "CliVerbs.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {
using Run = ProgramRun;

// Runs a program to its end through RunProgram, with the options set by name. Callers that leave
// out the folder and the input pass them on empty. The limit of 120000 ms holds for each program
// separately, so a test that starts several can take longer than two minutes.
Run run(const QString& program, const QStringList& args, const QString& folder = QString(),
        const QByteArray& input = QByteArray(), int timeoutMs = 120000)
{
    ProgramRunOptions options;
    options.folder = folder;
    options.input = input;
    options.timeoutMs = timeoutMs;
    return RunProgram(program, args, options);
}

// Unpacks through the gzip program to standard output, leaving the packed file as it is. A failure
// gives the same empty array as a file with nothing in it, so callers must treat empty as an
// error.
QByteArray gunzip(const QString& path)
{
    const Run r = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    return r.status == 0 ? r.out : QByteArray();
}

// The package of this build, made once and unpacked.
struct Package {
    // Holds the .deb and the tree unpacked from it. The folder is removed when this object is
    // destroyed, and as package() keeps the object static, paths into it stay good until the test
    // program ends.
    QTemporaryDir dir;
    // An empty problem is the only sign of success. When cpack fails, deb and root stay empty;
    // when dpkg-deb fails, both are set but the tree or the fields may be incomplete.
    QString deb, root, problem;
    // The package's control fields by name, such as "Version" or "Depends", as dpkg-deb prints
    // them.
    QMap<QString, QString> control;
};

// Builds the package on the first call and hands out the same object ever after. Tests share it,
// so a change one of them makes in the unpacked tree is seen by those that run later.
Package& package()
{
    static Package p;
    static bool made = false;
    if (made)
        return p;
    // Set before the work rather than after it, so a failed attempt is not repeated: later calls
    // return at once with the same problem text, and each test that needs the package reports it.
    made = true;
    // Test builds are configured for /usr/local; a Debian package always installs into /usr,
    // so the package is made as a /usr configure would make it.
    const Run cpack = run(QStringLiteral(QUILLET_CPACK),
                          {QStringLiteral("--config"), QStringLiteral(QUILLET_BUILD_DIR "/CPackConfig.cmake"),
                           QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), p.dir.path(),
                           QStringLiteral("-D"), QStringLiteral("CPACK_PACKAGING_INSTALL_PREFIX=/usr")});
    // Looks at the top of the folder only, not into subfolders. Exactly one .deb must be there:
    // none or several count as failure even if cpack returned 0, as there would be no telling
    // which one to read.
    const QStringList debs = QDir(p.dir.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    if (cpack.status != 0 || debs.size() != 1) {
        p.problem =
            QStringLiteral("cpack made no package:\n") + QString::fromLocal8Bit(cpack.out + cpack.err);
        return p;
    }
    p.deb = p.dir.filePath(debs.first());
    p.root = p.dir.filePath(QStringLiteral("root"));
    // Unpacks the files into root without installing anything, so no root rights are needed. Both
    // dpkg-deb calls run before either status is looked at, and the message below joins what the
    // two wrote to standard error.
    const Run unpack = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), p.deb, p.root});
    const Run fields = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), p.deb});
    if (unpack.status != 0 || fields.status != 0) {
        p.problem = QStringLiteral("dpkg-deb cannot read the package:\n") +
                    QString::fromLocal8Bit(unpack.err + fields.err);
        return p;
    }
    QString field;
    for (const QString& line : QString::fromUtf8(fields.out).split(u'\n')) {
        // A line that begins with a space continues the field before it. Only that one space is
        // dropped, so any deeper indentation is kept: "Description: a" followed by "  b" gives
        // "a\n b".
        if (line.startsWith(u' ')) {
            p.control[field] += u'\n' + line.mid(1);
        } else if (const qsizetype colon = line.indexOf(u':'); colon > 0) {
            // Remembered past this line, because the continuation lines that follow do not repeat
            // the name of their field.
            field = line.left(colon);
            p.control[field] = line.mid(colon + 1).trimmed();
        }
    }
    return p;
}

// A macro and not a function, because QVERIFY2 leaves the function it stands in: in a helper it
// would end only the helper and the test would go on. It must come before any use of inPackage()
// or the package's fields.
#define REQUIRE_PACKAGE() QVERIFY2(package().problem.isEmpty(), qPrintable(package().problem))

// Turns a path as installed, without its leading slash, into one in the unpacked tree. If cpack
// failed, root is empty and "usr/bin/quillet" would become "/usr/bin/quillet", a file of the
// running system, which is why REQUIRE_PACKAGE() has to stand first.
QString inPackage(const QString& path)
{
    return package().root + u'/' + path;
}

// Shared by iconsAreTheirSize and windowIconComesFromThePngs: a size added here needs a PNG in the
// package and must also be found through the icon theme.
const int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The fields of a DEP-5 file's paragraphs, continuation lines joined to their field.
QList<QMap<QString, QString>> paragraphs(const QString& text)
{
    // Starts with one empty paragraph, so that last() is valid from the first line on.
    QList<QMap<QString, QString>> result(1);
    QString field;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty()) {
            // Opens a new paragraph only if the current one has fields, so several blank lines in
            // a row part paragraphs just once. "A: 1\n b\n\n\nC: 2\n" gives two: A with "1\nb",
            // and C with "2".
            if (!result.last().isEmpty())
                result.append(QMap<QString, QString>());
        } else if (line.startsWith(u' ') || line.startsWith(u'\t')) {
            result.last()[field] += u'\n' + line.trimmed();
        } else if (const qsizetype colon = line.indexOf(u':'); colon > 0) {
            // Lines without a colon, or with one in the first column, match no branch and are
            // skipped.
            field = line.left(colon);
            result.last()[field] = line.mid(colon + 1).trimmed();
        }
    }
    // Takes away the paragraph that a blank end of the text leaves open. Text with no fields
    // therefore gives an empty list, not a list with one empty paragraph.
    if (result.last().isEmpty())
        result.removeLast();
    return result;
}
} // namespace

// Qt Test runs the private slots in the order they are declared and calls each test once for every
// row of the slot with the same name and "_data". The first REQUIRE_PACKAGE() makes the package,
// so the first test to run bears the time cpack takes.
class TestPackaging : public QObject {
    Q_OBJECT
private slots:
    void lintianFindsNoFault();
    void packageHoldsItsFiles_data();
    void packageHoldsItsFiles();
    void controlFileDeclaresWhatRuns_data();
    void controlFileDeclaresWhatRuns();
    void iconsAreTheirSize_data();
    void iconsAreTheirSize();
    void windowIconComesFromThePngs();
    void programsReportThePackageVersion_data();
    void programsReportThePackageVersion();
    void commandLineRunsItsHelpers();
    void manPagesDocumentTheCommandLine_data();
    void manPagesDocumentTheCommandLine();
    void changelogNamesThisVersion();
    void copyrightIsMachineReadableGpl3();

    // These tests use the completion script at QUILLET_COMPLETION and not the package, so they can
    // pass even when cpack fails.
    void completionIsRegistered();
    void completion_data();
    void completion();
};

// Errors and warnings fail; lintian's informational tags (the data files the program reads
// from share/quillet) are accepted. A build with the distribution's hardening flags (every
// build but Debug and sanitizer ones) shows no hardening tag at all.
void TestPackaging::lintianFindsNoFault()
{
    REQUIRE_PACKAGE();
    // The limit of 0 makes lintian print every occurrence of a tag instead of cutting long runs
    // short. Informational tags have to be asked for, or a hardening tag of that level would not
    // reach the filter below.
    const Run lintian =
        run(QStringLiteral("lintian"), {QStringLiteral("--tag-display-limit"), QStringLiteral("0"),
                                        QStringLiteral("--display-info"), package().deb});
    // Checked first, so a machine without lintian gets this hint and not a puzzling status.
    QVERIFY2(lintian.started, "lintian is missing; scripts/deps.sh installs it");
    // Gathers all the faults before failing, so one run shows the whole list. This comes before
    // the check of the status, so that a failure names the tags and not merely a number.
    QStringList faults;
    for (const QString& line : QString::fromUtf8(lintian.out).split(u'\n'))
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")) ||
            (QUILLET_HARDENED && line.contains(QLatin1String(": hardening-"))))
            faults << line;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    // 0, or 2 with informational tags only; anything else is lintian itself failing.
    QVERIFY2(lintian.status == 0 || lintian.status == 2, lintian.err.constData());
}

// The paths are relative to the package's root, as inPackage() takes them. The second column is
// compared both ways: programs and helpers must have the executable bit, and the other files, the
// print module among them, must not.
void TestPackaging::packageHoldsItsFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    for (const char* program : {"quillet", "quillet-cli", "k4750-sim"}) {
        const QString name = QString::fromLatin1(program);
        QTest::newRow(program) << QStringLiteral("usr/bin/") + name << true;
        QTest::newRow(qPrintable(name + QLatin1String("(1)")))
            << QStringLiteral("usr/share/man/man1/%1.1.gz").arg(name) << false;
    }
    for (const char* helper : {"quillet-cli-link", "quillet-cli-report"})
        QTest::newRow(helper) << QStringLiteral("usr/libexec/quillet/") + QLatin1String(helper) << true;
    QTest::newRow("print module") << QStringLiteral("usr/libexec/quillet/quillet-print.so") << false;
    QTest::newRow("completion") << QStringLiteral("usr/share/bash-completion/completions/quillet-cli")
                                << false;
    QTest::newRow("copyright") << QStringLiteral("usr/share/doc/quillet/copyright") << false;
    QTest::newRow("changelog") << QStringLiteral("usr/share/doc/quillet/changelog.gz") << false;
    QTest::newRow("scalable icon") << QStringLiteral(
                                          "usr/share/icons/hicolor/scalable/apps/org.quillet.Quillet.svg")
                                   << false;
    QTest::newRow("desktop entry") << QStringLiteral("usr/share/applications/org.quillet.Quillet.desktop")
                                   << false;
    QTest::newRow("metainfo") << QStringLiteral("usr/share/metainfo/org.quillet.Quillet.metainfo.xml")
                              << false;
    QTest::newRow("MIME types") << QStringLiteral("usr/share/mime/packages/org.quillet.Quillet.xml") << false;
    QTest::newRow("control codes") << QStringLiteral("usr/share/quillet/K4750 Control Codes.txt") << false;
    QTest::newRow("tutorial") << QStringLiteral("usr/share/quillet/Quillet Tutorial.rtf") << false;
    QTest::newRow("sample block") << QStringLiteral("usr/share/quillet/examples/Sample Block.K4B") << false;
}

void TestPackaging::packageHoldsItsFiles()
{
    REQUIRE_PACKAGE();
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(inPackage(path));
    // An empty file fails just like a missing one, and so does a folder of that name.
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path + QLatin1String(" is not in the package")));
    QCOMPARE(file.isExecutable(), executable);
    // The name alone does not prove the format, so the file is unpacked as well; gunzip() gives
    // nothing on failure.
    if (path.endsWith(QLatin1String(".gz")))
        QVERIFY2(!gunzip(file.filePath()).isEmpty(), qPrintable(path + QLatin1String(" is not gzip")));
}

// Each group of alternatives the program needs at run time, by its first package name.
void TestPackaging::controlFileDeclaresWhatRuns_data()
{
    // A group must equal a whole entry of Depends once its versions are removed, alternatives and
    // their order included: "libqt6svg6" alone would not satisfy "qt6-svg-plugins | libqt6svg6".
    QTest::addColumn<QString>("group");
    // The libraries, found by dpkg-shlibdeps.
    for (const char* library :
         {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6"})
        QTest::newRow(library) << QString::fromLatin1(library);
    // The SVG image plugin, which nothing links: Debian 12 has it in libqt6svg6.
    QTest::newRow("svg plugin") << QStringLiteral("qt6-svg-plugins | libqt6svg6");
    // The index without which the icon theme, and so the window's icon, is not found.
    QTest::newRow("icon theme") << QStringLiteral("hicolor-icon-theme");
}

void TestPackaging::controlFileDeclaresWhatRuns()
{
    REQUIRE_PACKAGE();
    QFETCH(QString, group);
    const QMap<QString, QString>& control = package().control;
    QCOMPARE(control.value(QStringLiteral("Package")), QStringLiteral("quillet"));
    // An exact comparison: a Debian revision added to the version, as in 1.0-1 for 1.0, would fail
    // here.
    QCOMPARE(control.value(QStringLiteral("Version")), QStringLiteral(QUILLET_VERSION));
    // Asks dpkg for the architecture of the machine, so the test expects a native package and
    // needs no list of architectures. The output ends in a newline, hence the trim.
    const Run arch = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    QCOMPARE(control.value(QStringLiteral("Architecture")), QString::fromLatin1(arch.out.trimmed()));

    // "a (>= 1), b | c" -> {"a", "b | c"}: names without their versions.
    QStringList groups;
    // Takes the spaces before the parenthesis too, so "a (>= 1) | b (>= 2)" becomes "a | b".
    static const QRegularExpression version(QStringLiteral("\\s*\\([^)]*\\)"));
    for (const QString& g : control.value(QStringLiteral("Depends")).split(u',', Qt::SkipEmptyParts))
        groups << QString(g).remove(version).simplified();
    QVERIFY2(groups.contains(group), qPrintable(QLatin1String("Depends: ") + control.value("Depends")));
}

void TestPackaging::iconsAreTheirSize_data()
{
    QTest::addColumn<int>("size");
    // One row a size, named as the theme's folders are: arg() replaces both %1 marks, so 48 gives
    // "48x48".
    for (int size : IconSizes)
        QTest::newRow(qPrintable(QStringLiteral("%1x%1").arg(size))) << size;
}

void TestPackaging::iconsAreTheirSize()
{
    REQUIRE_PACKAGE();
    QFETCH(int, size);
    const QString path =
        inPackage(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/org.quillet.Quillet.png").arg(size));
    QImage icon;
    QVERIFY2(icon.load(path, "PNG"), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    // Transparent around the ticket, drawn in the middle.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    // For a 16 pixel icon this is the pixel at (8, 8), which must be fully opaque.
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

// The program asks the icon theme for its icon; from the package's icons alone, without an
// SVG renderer, that must give every PNG size.
void TestPackaging::windowIconComesFromThePngs()
{
    REQUIRE_PACKAGE();
    // The theme's index, which hicolor-icon-theme (a dependency) installs, beside the package's icons.
    const QString index = inPackage(QStringLiteral("usr/share/icons/hicolor/index.theme"));
    // QFile::copy does not overwrite, so an index already there would make the copy fail. The
    // result is ignored because normally there is none to remove. The copy goes into the shared
    // unpacked tree, not into the .deb.
    QFile::remove(index);
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/icons/hicolor/index.theme"), index));
    // Replaces the search path rather than adding to it, so icons of an installed quillet on the
    // same machine cannot make the test pass. Both settings must be made before fromTheme() looks
    // the icon up.
    QIcon::setThemeSearchPaths({inPackage(QStringLiteral("usr/share/icons"))});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = QIcon::fromTheme(QStringLiteral("org.quillet.Quillet"));
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // Further sizes are allowed; only a missing one of ours fails.
    for (int size : IconSizes)
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QStringLiteral("no %1x%1 icon").arg(size)));
    QCOMPARE(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
}

void TestPackaging::programsReportThePackageVersion_data()
{
    QTest::addColumn<QString>("program");
    for (const char* program : {"quillet", "quillet-cli", "k4750-sim"})
        QTest::newRow(program) << QString::fromLatin1(program);
}

void TestPackaging::programsReportThePackageVersion()
{
    REQUIRE_PACKAGE();
    QFETCH(QString, program);
    const Run r = run(inPackage(QStringLiteral("usr/bin/") + program), {QStringLiteral("--version")});
    QCOMPARE(r.status, 0);
    // The whole output is compared, so any extra line fails as well. For version 1.0, quillet must
    // print "quillet 1.0" and a newline.
    QCOMPARE(QString::fromLocal8Bit(r.out),
             program + u' ' + package().control.value(QStringLiteral("Version")) + u'\n');
}

// The package's quillet-cli runs report and the link verbs in the package's own helpers, which
// read the package's data.
void TestPackaging::commandLineRunsItsHelpers()
{
    REQUIRE_PACKAGE();
    const QString cli = inPackage(QStringLiteral("usr/bin/quillet-cli"));
    // Written beside the unpacked tree in the package's temporary folder, so it goes away together
    // with it.
    const QString out = package().dir.filePath(QStringLiteral("report.html"));
    const Run report =
        run(cli, {QStringLiteral("report"), QStringLiteral("--format"), QStringLiteral("html"),
                  inPackage(QStringLiteral("usr/share/quillet/examples/Sample Block.K4B")), out});
    QVERIFY2(report.status == 0, report.err.constData());
    QFile html(out);
    QVERIFY(html.open(QIODevice::ReadOnly));
    // Looks into the document itself, since a status of 0 alone would not show that the report has
    // any content.
    QVERIFY(html.readAll().contains("FORM LENGTH"));
    // The link helper answers, with settings of its own rather than the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(package().dir.filePath(QStringLiteral("settings"))));
    // The device path does not exist, so the verb must fail without a printer being needed. The
    // exact status and the start of the message show that the failure came from opening the device
    // and not from starting the helper.
    const Run upload = run(cli,
                           {QStringLiteral("upload"), QStringLiteral("up.K4B"), QStringLiteral("--device"),
                            QStringLiteral("/nonexistent/ttyUSB9")},
                           package().dir.path());
    QCOMPARE(upload.status, 1);
    QVERIFY2(
        upload.err.startsWith("quillet-cli: Cannot open /nonexistent/ttyUSB9: the device does not exist."),
        upload.err.constData());
}

// Each page as man shows it: the whatis line, the version, and what the command line offers.
void TestPackaging::manPagesDocumentTheCommandLine_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("quillet") << QStringLiteral("quillet")
                             << QStringList{QStringLiteral("quillet - ticket editor"),
                                            QStringLiteral("--help"),
                                            QStringLiteral("--version"),
                                            QStringLiteral("FILE.K4B | FILE.K4T"),
                                            QStringLiteral("~/.config/quillet/quillet.conf"),
                                            QStringLiteral("F1"),
                                            QStringLiteral("Ctrl+P"),
                                            QStringLiteral("\nENVIRONMENT\n"),
                                            QStringLiteral("XDG_CONFIG_HOME"),
                                            QStringLiteral("XDG_DATA_HOME"),
                                            QStringLiteral("XDG_DATA_DIRS"),
                                            QStringLiteral("QT_QPA_PLATFORM")};
    // These texts must appear in the rendered page letter for letter. "\nENVIRONMENT\n" has line
    // breaks on both sides, so only a heading on a line of its own matches, not the word within a
    // sentence.
    QStringList cli{QStringLiteral("quillet-cli - check and change"),
                    QStringLiteral("-h, --help"),
                    QStringLiteral("--version"),
                    QStringLiteral("--codes DIR"),
                    QStringLiteral("--port N"),
                    QStringLiteral("--device PATH"),
                    QStringLiteral("-q, --quiet"),
                    QStringLiteral("-v, --verbose"),
                    QStringLiteral("--color=WHEN"),
                    QStringLiteral("--timeout SECONDS"),
                    QStringLiteral("codes [--print]"),
                    QStringLiteral("key [--repair] BLOCK.K4B print|start|in|out NUMBER"),
                    QStringLiteral("--repair"),
                    QStringLiteral("EXIT STATUS"),
                    QStringLiteral("--help VERB"),
                    QStringLiteral("\nENVIRONMENT\n"),
                    QStringLiteral("NO_COLOR"),
                    QStringLiteral("dumb"),
                    QStringLiteral("XDG_CONFIG_HOME"),
                    QStringLiteral("XDG_DATA_HOME"),
                    QStringLiteral("XDG_DATA_DIRS"),
                    QStringLiteral("QT_QPA_PLATFORM")};
    const QStringList verbs = CliVerbs(QStringLiteral(QUILLET_CLI));
    // Without this an empty list would add nothing to look for, and the page would pass with no
    // verb checked.
    QVERIFY(!verbs.isEmpty());
    // A line break and seven spaces are the indentation of body text in a rendered page, so a verb
    // must begin such a line; its mention in the middle of a sentence does not count. The verbs
    // come from CliVerbs, so there is no second list to keep up here.
    for (const QString& verb : verbs)
        cli << QStringLiteral("\n       %1").arg(verb);
    QTest::newRow("quillet-cli") << QStringLiteral("quillet-cli") << cli;
    QTest::newRow("k4750-sim") << QStringLiteral("k4750-sim")
                               << QStringList{QStringLiteral("k4750-sim - K4750 ticket printer simulator"),
                                              QStringLiteral("--capture FILE"),
                                              QStringLiteral("--transmit FILE"),
                                              QStringLiteral("--settings S"),
                                              QStringLiteral("--link PATH"),
                                              QStringLiteral("--version")};
}

void TestPackaging::manPagesDocumentTheCommandLine()
{
    REQUIRE_PACKAGE();
    QFETCH(QString, page);
    QFETCH(QStringList, texts);
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Wide enough that the expected texts, such as the long synopsis of "key", are not broken over
    // two lines, which would defeat the plain search below.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    // Fixes the language and the encoding, so the headings searched for do not depend on the
    // user's locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Keeps groff from marking bold and underlined text with escape sequences; the overstrike it
    // uses instead is what the expression below removes.
    env.insert(QStringLiteral("GROFF_NO_SGR"), QStringLiteral("1"));
    man.setProcessEnvironment(env);
    // The page is read from the unpacked file with -l, not looked up among the installed ones.
    // "cat" as the pager keeps man from waiting for a key, and --warnings sends complaints about
    // the page's markup to standard error.
    man.start(QStringLiteral("man"),
              {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
               QStringLiteral("-P"), QStringLiteral("cat"), QStringLiteral("-l"),
               inPackage(QStringLiteral("usr/share/man/man1/%1.1.gz").arg(page))});
    // False both when man cannot be started and when it is still running after 30 seconds.
    QVERIFY2(man.waitForFinished(30000), "man is missing or hangs");
    QCOMPARE(man.exitCode(), 0);
    // Must be empty, so a mere formatting warning fails the test even though man exits with 0.
    QCOMPARE(QString::fromUtf8(man.readAllStandardError()), QString());
    // Overstrike bold and underline ("b\bb", "_\bx"), should man keep them for a pipe.
    static const QRegularExpression overstrike(QStringLiteral(".\b"));
    const QString text = QString::fromUtf8(man.readAllStandardOutput()).remove(overstrike);
    QVERIFY2(text.contains(QLatin1String("Quillet " QUILLET_VERSION)), qPrintable(text.left(400)));
    for (const QString& expected : texts)
        QVERIFY2(text.contains(expected), qPrintable(QLatin1String("missing: ") + expected));
}

// dpkg's own parser reads the changelog; its newest entry is this version.
void TestPackaging::changelogNamesThisVersion()
{
    REQUIRE_PACKAGE();
    QTemporaryDir scratch;
    const QString plain = scratch.filePath(QStringLiteral("changelog"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // If the changelog cannot be unpacked this writes an empty file, which then cannot pass the
    // comparisons below.
    file.write(gunzip(inPackage(QStringLiteral("usr/share/doc/quillet/changelog.gz"))));
    // Closed before dpkg-parsechangelog starts, since text still in the buffer would be missing
    // from what that program reads.
    file.close();
    const Run parsed = run(QStringLiteral("dpkg-parsechangelog"), {QStringLiteral("-l"), plain});
    // Warnings from the parser go to standard error, so an entry that is read but badly formed
    // fails too.
    QVERIFY2(parsed.status == 0 && parsed.err.isEmpty(), parsed.err.constData());
    const QList<QMap<QString, QString>> entry = paragraphs(QString::fromUtf8(parsed.out));
    QCOMPARE(entry.size(), 1);
    QCOMPARE(entry[0].value(QStringLiteral("Source")), QStringLiteral("quillet"));
    QCOMPARE(entry[0].value(QStringLiteral("Version")), package().control.value(QStringLiteral("Version")));
    QCOMPARE(entry[0].value(QStringLiteral("Maintainer")),
             package().control.value(QStringLiteral("Maintainer")));
}

// Every file under one licence, GPL-3.0-or-later, with its text referred to on the system and
// the same identifier in the AppStream metainfo.
void TestPackaging::copyrightIsMachineReadableGpl3()
{
    REQUIRE_PACKAGE();
    QFile file(inPackage(QStringLiteral("usr/share/doc/quillet/copyright")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QMap<QString, QString>> p = paragraphs(QString::fromUtf8(file.readAll()));
    // The least that can pass: the header, one Files paragraph and one stand-alone License
    // paragraph.
    QVERIFY(p.size() >= 3);
    QCOMPARE(p[0].value(QStringLiteral("Format")),
             QStringLiteral("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
    QCOMPARE(p[0].value(QStringLiteral("Upstream-Name")), QStringLiteral("Quillet"));
    const QString licence = QStringLiteral("GPL-3.0-or-later");
    bool allFiles = false, licenceText = false;
    // Skips the header, which was checked above. The paragraphs may come in any order, so the two
    // flags record what was met and are checked after the loop.
    for (const auto& para : p.mid(1)) {
        if (para.contains(QStringLiteral("Files"))) {
            QVERIFY2(!para.value(QStringLiteral("Copyright")).isEmpty(),
                     "a Files paragraph without Copyright");
            // Holds for each Files paragraph, so a file placed under some other licence fails here
            // even if "Files: *" is right.
            QCOMPARE(para.value(QStringLiteral("License")), licence);
            allFiles = allFiles || para.value(QStringLiteral("Files")) == QLatin1String("*");
        } else if (para.value(QStringLiteral("License")).startsWith(licence + u'\n')) {
            // Turns line breaks into single spaces, so the phrases are found wherever the text
            // happens to be wrapped.
            const QString text = para.value(QStringLiteral("License")).simplified();
            QVERIFY(text.contains(
                QLatin1String("either version 3 of the License, or (at your option) any later")));
            QVERIFY(text.contains(QLatin1String("/usr/share/common-licenses/GPL-3")));
            licenceText = true;
        }
    }
    QVERIFY2(allFiles, "no Files: * paragraph");
    QVERIFY2(licenceText, "no stand-alone License paragraph for GPL-3.0-or-later");
    QVERIFY(QFileInfo::exists(QStringLiteral("/usr/share/common-licenses/GPL-3")));

    QFile metainfo(inPackage(QStringLiteral("usr/share/metainfo/org.quillet.Quillet.metainfo.xml")));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&metainfo);
    QMap<QString, QString> licences;
    // readNextStartElement() also stops, with false, at each end tag; the second condition carries
    // the loop on from there to the end of the document, so elements at any depth are seen. The
    // body therefore runs at end tags too and has to test for a start element. A parse error also
    // ends the loop, since atEnd() is then true.
    while (xml.readNextStartElement() || !xml.atEnd())
        if (xml.isStartElement() && xml.name().endsWith(QLatin1String("_license")))
            licences[xml.name().toString()] = xml.readElementText();
    QCOMPARE(licences.value(QStringLiteral("project_license")), licence);
    QCOMPARE(licences.value(QStringLiteral("metadata_license")), QStringLiteral("CC0-1.0"));
}

void TestPackaging::completionIsRegistered()
{
    // With "bash -c", the first argument after the script becomes $0, so the path needs no quoting
    // of its own. "complete -p" prints the registration back in a form that can be compared whole.
    const Run r = run(QStringLiteral("bash"),
                      {QStringLiteral("-c"), QStringLiteral("source \"$0\" && complete -p quillet-cli"),
                       QStringLiteral(QUILLET_COMPLETION)});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray("complete -F _quillet_cli quillet-cli\n"));
}

// The words on the line (the last one being completed) and what the completion offers, in a
// folder holding block and ticket files in both cases, another file and a subfolder. Bash
// splits "--color=" at "=" as it does by default.
void TestPackaging::completion_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");
    // The subfolder belongs to both lists, because a file may lie further down; the file names
    // show that the extension matches in either case.
    const QStringList blocks{QStringLiteral("a.K4B"), QStringLiteral("b.k4b"), QStringLiteral("sub")};
    const QStringList tickets{QStringLiteral("c.K4T"), QStringLiteral("d.k4t"), QStringLiteral("sub")};
    const QStringList verbs = CliVerbs(QStringLiteral(QUILLET_CLI));
    QVERIFY(!verbs.isEmpty());
    // One empty word stands for a cursor after "quillet-cli " with nothing typed yet. The order of
    // the offered words does not matter, as completion() sorts both sides.
    QTest::newRow("verbs") << QStringList{""} << verbs;
    QTest::newRow("verbs by prefix") << QStringList{"d"} << QStringList{"delete", "diff", "download"};
    QTest::newRow("report: formats") << QStringList{"report", "--format", ""} << QStringList{"html", "pdf"};
    QTest::newRow("options before a verb") << QStringList{"-"} << QStringList{"--help", "--version", "-h"};
    QTest::newRow("show: block") << QStringList{"show", ""} << blocks;
    QTest::newRow("show: options") << QStringList{"show", "--"}
                                   << QStringList{"--codes", "--color=", "--help", "--runs"};
    // With "=" as a word of its own, the reply is just the value; in the next row the word is
    // still whole, so the reply must repeat "--color=" in front of it.
    QTest::newRow("show: --color value")
        << QStringList{"show", "--color", "=", ""} << QStringList{"always", "auto", "never"};
    QTest::newRow("show: --color=al unsplit")
        << QStringList{"show", "--color=al"} << QStringList{"--color=always"};
    QTest::newRow("show: --codes takes a folder") << QStringList{"show", "--codes", ""} << QStringList{"sub"};
    // The value of an option must not be counted as the block, or the next word would be completed
    // as a number.
    QTest::newRow("show: after --codes DIR, the block")
        << QStringList{"show", "--codes", "sub", ""} << blocks;
    // Nothing to offer for a number, and file names must not be offered in its place.
    QTest::newRow("show: number") << QStringList{"show", "a.K4B", ""} << QStringList{};
    QTest::newRow("show: after --, files only") << QStringList{"show", "--", ""} << blocks;
    QTest::newRow("export: ticket out") << QStringList{"export", "a.K4B", "200", ""} << tickets;
    QTest::newRow("compile: ticket") << QStringList{"compile", ""} << tickets;
    QTest::newRow("put: block") << QStringList{"put", ""} << blocks;
    QTest::newRow("put: ticket") << QStringList{"put", "a.K4B", "300", ""} << tickets;
    // A lone "-" takes the place of the block, so what follows is completed as in the row before.
    QTest::newRow("put: ticket after -") << QStringList{"put", "-", "300", ""} << tickets;
    QTest::newRow("key: keys") << QStringList{"key", "a.K4B", ""}
                               << QStringList{"in", "out", "print", "start"};
    QTest::newRow("key: by prefix") << QStringList{"key", "a.K4B", "s"} << QStringList{"start"};
    QTest::newRow("codes: options") << QStringList{"codes", "--"}
                                    << QStringList{"--codes", "--help", "--print"};
    QTest::newRow("ports: nothing") << QStringList{"ports", ""} << QStringList{};
    QTest::newRow("download: block after --port N") << QStringList{"download", "--port", "1", ""} << blocks;
    QTest::newRow("download: options")
        << QStringList{"download", "a.K4B", "-"}
        << QStringList{"--device",   "--force",   "--help", "--port", "--quiet",
                       "--settings", "--verbose", "-h",     "-q",     "-v"};
    QTest::newRow("download: --settings value")
        << QStringList{"download", "--settings", "96"} << QStringList{"9600,n,8,1"};
    QTest::newRow("upload: --timeout") << QStringList{"upload", "b.K4B", "--t"} << QStringList{"--timeout"};
    // Unlike --port, -q takes no value, so the next word is already the block.
    QTest::newRow("upload: block out") << QStringList{"upload", "-q", ""} << blocks;
    QTest::newRow("diff: block A") << QStringList{"diff", ""} << blocks;
    QTest::newRow("diff: block B") << QStringList{"diff", "a.K4B", ""} << blocks;
    QTest::newRow("diff: nothing after the port")
        << QStringList{"diff", "a.K4B", "--port", "1", ""} << blocks;
    QTest::newRow("report: block") << QStringList{"report", "--format", "pdf", ""} << blocks;
    QTest::newRow("report: the document is any file") << QStringList{"report", "a.K4B", ""} << QStringList{};
}

void TestPackaging::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    QTemporaryDir folder;
    // Opening for writing is enough to create the files; they stay empty, as only their names
    // matter. notes.txt is there to show up in the replies if the completion does not filter by
    // extension.
    for (const char* name : {"a.K4B", "b.k4b", "c.K4T", "d.k4t", "notes.txt"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    // One reply a line; the words come in as arguments, so none is taken apart by a shell.
    const QString script = QStringLiteral("source \"$0\"; COMP_WORDS=(quillet-cli \"$@\"); COMP_CWORD=$#; "
                                          "_quillet_cli quillet-cli \"${COMP_WORDS[COMP_CWORD]}\" "
                                          "\"${COMP_WORDS[COMP_CWORD-1]}\"; "
                                          "printf '%s\\n' \"${COMPREPLY[@]}\"");
    // Run in the prepared folder, so that relative file names complete against the files made
    // above.
    const Run r = run(QStringLiteral("bash"),
                      QStringList{QStringLiteral("-c"), script, QStringLiteral(QUILLET_COMPLETION)} + words,
                      folder.path());
    // Compared before the status, which is only that of the closing printf: an error while the
    // script is sourced shows up here.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    // With no replies printf still prints one empty line; skipping empty parts turns it into the
    // empty list that some rows expect.
    QStringList replies = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    replies.sort();
    offered.sort();
    QCOMPARE(replies, offered);
}

// Creates the application object before the tests run, which the pixmap in
// windowIconComesFromThePngs needs. The moc file is included after it because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPackaging)
#include "tst_Packaging.moc"

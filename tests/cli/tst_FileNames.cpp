// File names that are not UTF-8 ("lat\xe9", Latin-1), given as the bytes they are to every
// quillet-cli verb that takes a file and to the window, under the C locale and C.UTF-8. Qt's
// own conversion makes the byte U+FFFD, which names another file: beside each file lies a
// decoy of that other spelling, with other content, which nothing may read, change or make.
#include "BlockTestSupport.h"
#include "LineSettings.h"
#include "ProgramRun.h"
#include "SimulatorRun.h"
#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray Name = "lat\xe9";          // the name given
const QByteArray Decoy = "lat\xef\xbf\xbd"; // the name Qt's conversion makes of it

QString fixture(const char* name)
{
    return QStringLiteral(BLOCK_FIXTURES "/") + QLatin1String(name);
}

// The folder's files by their bytes, read and written with the system's calls alone.
class ByteFolder {
public:
    explicit ByteFolder(const QString& path) : m_path(QFile::encodeName(path)) {}
    QByteArray path(const QByteArray& name) const { return m_path + '/' + name; }
    bool write(const QByteArray& name, const QByteArray& bytes) const
    {
        const int fd = ::open(path(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && ok;
    }
    // The file's bytes; a null array when there is none.
    QByteArray read(const QByteArray& name) const
    {
        const int fd = ::open(path(name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        QByteArray all("");
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        ::close(fd);
        return all;
    }
    bool makeFolder(const QByteArray& name) const { return ::mkdir(path(name).constData(), 0755) == 0; }
    // Every name in the folder and its subfolders, with its bytes (a folder's are empty).
    QMap<QByteArray, QByteArray> contents(const QByteArray& under = {}) const
    {
        QMap<QByteArray, QByteArray> found;
        DIR* dir = ::opendir((under.isEmpty() ? m_path : path(under)).constData());
        if (!dir)
            return found;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray relative = under.isEmpty() ? name : under + '/' + name;
            struct stat st;
            if (::stat(path(relative).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
                found.insert(relative + '/', {});
                found.insert(contents(relative));
            } else {
                found.insert(relative, read(relative));
            }
        }
        ::closedir(dir);
        return found;
    }

private:
    QByteArray m_path;
};

// "@" in an argument stands for the folder and the name given, "DEVICE" for the simulator's line.
QList<QByteArray> argumentsOf(const QStringList& args, const ByteFolder& folder, const QString& device)
{
    QList<QByteArray> bytes;
    for (const QString& a : args) {
        if (a == QLatin1String("DEVICE"))
            bytes << device.toUtf8();
        else
            bytes << a.toUtf8().replace('@', folder.path(Name));
    }
    return bytes;
}

QProcessEnvironment environmentIn(const QString& locale, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), locale);
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home); // no settings of the user's
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}
} // namespace

class TestFileNames : public QObject {
    Q_OBJECT
private slots:
    void everyVerbUsesTheFileNamed_data();
    void everyVerbUsesTheFileNamed();
    void windowOpensTheFileNamed_data();
    void windowOpensTheFileNamed();

private:
    // The files each case starts from: the block (ticket 200 on Start), the ticket "A" and a
    // folder of description files under the name given; blocks of ticket 300 and 400, a ticket
    // "B" and an empty folder under the decoy's. Also "plain.K4B", the block, for the simulator.
    bool lay(const ByteFolder& folder);
};

bool TestFileNames::lay(const ByteFolder& folder)
{
    using namespace blocktest;
    const QByteArray block = FileBytes(fixture("one-ticket.K4B"));
    // The decoys differ from what they stand beside: a damaged block (its check word does not
    // match) and another block, so that verify and diff tell them apart too.
    const QByteArray sound300 = blockOf(ticketHex(300, "0042")).toLatin1() + "\r\n";
    const QByteArray other = QByteArray(sound300).replace(8003, 4, "1234");
    const QByteArray another = blockOf(ticketHex(400, "0042")).toLatin1() + "\r\n";
    const QByteArray codes = FileBytes(QStringLiteral(QUILLET_DATA_SOURCE "/K4750 Control Codes.txt"));
    const QByteArray prints = FileBytes(QStringLiteral(QUILLET_DATA_SOURCE "/K4750 Print Codes.txt"));
    return !block.isEmpty() && !codes.isEmpty() && folder.write(Name + ".K4B", block) &&
           folder.write(Name + "-same.K4B", block) &&
           folder.write(Name + ".K4T", FileBytes(fixture("letter-A.K4T"))) &&
           folder.makeFolder(Name + "codes") && folder.write(Name + "codes/K4750 Control Codes.txt", codes) &&
           folder.write(Name + "codes/K4750 Print Codes.txt", prints) &&
           folder.write(Decoy + ".K4B", other) && folder.write(Decoy + "-same.K4B", another) &&
           folder.write(Decoy + "-missing.K4B", sound300) &&
           folder.write(Decoy + ".K4T", "{\\rtf1\\ansi B}") && folder.makeFolder(Decoy + "codes") &&
           folder.write("plain.K4B", block);
}

void TestFileNames::everyVerbUsesTheFileNamed_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("simulator"); // its arguments; none when empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");      // what standard output holds
    QTest::addColumn<QString>("listed");   // `list @.K4B` afterwards; not run when empty
    QTest::addColumn<QStringList>("made"); // files the verb makes, after the name given
    const QString a = QStringLiteral("A");
    for (const QString& locale : {QStringLiteral("C"), QStringLiteral("C.UTF-8")}) {
        const auto row = [&](const char* verb) -> QTestData& {
            return QTest::addRow("%s, LANG=%s", verb, qPrintable(locale));
        };
        row("list") << locale << QStringList{"list", "@.K4B"} << QStringList{} << 0 << "200 S\n"
                    << "" << QStringList{};
        row("verify") << locale << QStringList{"verify", "@.K4B"} << QStringList{} << 0 << "ok\n"
                      << "" << QStringList{};
        row("show") << locale << QStringList{"show", "--color=never", "@.K4B", "200"} << QStringList{} << 0
                    << a << "" << QStringList{};
        row("show --codes") << locale
                            << QStringList{"show", "--codes", "@codes", "--color=never", "@.K4B", "200"}
                            << QStringList{} << 0 << a << "" << QStringList{};
        row("codes --codes") << locale << QStringList{"codes", "--codes", "@codes"} << QStringList{} << 0
                             << "codes/K4750 Control Codes.txt\n"
                             << "" << QStringList{};
        row("export") << locale << QStringList{"export", "@.K4B", "200", "@-out.K4T"} << QStringList{} << 0
                      << ""
                      << "" << QStringList{"-out.K4T"};
        row("compile") << locale << QStringList{"compile", "@.K4T", "200"} << QStringList{} << 0
                       << "08C800411000\n"
                       << "" << QStringList{};
        row("put") << locale << QStringList{"put", "@.K4B", "300", "@.K4T"} << QStringList{} << 0
                   << "Stored ticket 300.\n"
                   << "200 S\n300\n"
                   << QStringList{};
        row("put into a new block") << locale << QStringList{"put", "@-new.K4B", "300", "@.K4T"}
                                    << QStringList{} << 0 << "Stored ticket 300.\n"
                                    << "" << QStringList{"-new.K4B"};
        row("delete") << locale << QStringList{"delete", "@.K4B", "200"} << QStringList{} << 0
                      << "Deleted ticket 200.\nTicket 200 is no longer on the Start key.\n"
                      << "\n"
                      << QStringList{};
        // The decoy of this name holds ticket 300; it used to lose it.
        row("delete, no such file") << locale << QStringList{"delete", "@-missing.K4B", "300"}
                                    << QStringList{} << 1 << ""
                                    << "" << QStringList{};
        row("key") << locale << QStringList{"key", "@.K4B", "print", "200"} << QStringList{} << 0
                   << "Ticket 200 is on the Print key.\n"
                   << "200 P\n"
                   << QStringList{};
        row("diff") << locale << QStringList{"diff", "--color=never", "@.K4B", "@-same.K4B"} << QStringList{}
                    << 0 << ""
                    << "" << QStringList{};
        row("report") << locale << QStringList{"report", "--format", "html", "@.K4B", "@.html"}
                      << QStringList{} << 0 << "Wrote 1 ticket of "
                      << "" << QStringList{".html"};
        row("download") << locale << QStringList{"download", "-q",         "@.K4B",     "--device",
                                                 "DEVICE",   "--settings", FastSettings}
                        << QStringList{"--capture", "captured.K4B"} << 0 << ""
                        << "" << QStringList{};
        row("upload") << locale << QStringList{"upload",     "-q",         "@-up.K4B",  "--device", "DEVICE",
                                               "--settings", FastSettings, "--timeout", "20"}
                      << QStringList{"--transmit", "plain.K4B"} << 0 << ""
                      << "" << QStringList{"-up.K4B"};
    }
}

void TestFileNames::everyVerbUsesTheFileNamed()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, args);
    QFETCH(QStringList, simulator);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, listed);
    QFETCH(QStringList, made);
    QTemporaryDir dir;
    const ByteFolder folder(dir.path());
    QVERIFY(lay(folder));
    const QMap<QByteArray, QByteArray> before = folder.contents();

    SimulatorRun sim;
    if (!simulator.isEmpty()) {
        sim.process.setWorkingDirectory(dir.path());
        QVERIFY(sim.start(QStringLiteral(K4750_SIM), simulator, FastSettings));
    }
    ProgramRunOptions options;
    options.folder = dir.path();
    options.environment = environmentIn(locale, dir.path());
    const ProgramRun run =
        RunProgramWithBytes(QStringLiteral(QUILLET_CLI), argumentsOf(args, folder, sim.device), options);
    QVERIFY2(run.status == status, run.err.constData());
    QVERIFY2(run.outText().contains(out), run.out.constData());
    // A message names the file as it can: the odd byte shows as U+FFFD.
    if (status != 0)
        QVERIFY2(run.errText().contains(QStringLiteral("lat\uFFFD-missing.K4B: No such file or directory")),
                 run.err.constData());
    if (!simulator.isEmpty()) {
        QVERIFY(sim.process.waitForFinished(20000));
        QCOMPARE(sim.process.exitCode(), 0);
    }
    if (simulator.contains(QStringLiteral("--capture")))
        QCOMPARE(folder.read("captured.K4B"), before.value(Name + ".K4B"));

    // The decoys are as they were, and nothing took a name of their spelling.
    const QMap<QByteArray, QByteArray> after = folder.contents();
    for (auto it = after.begin(); it != after.end(); ++it)
        if (it.key().contains(Decoy))
            QVERIFY2(before.contains(it.key()) && before.value(it.key()) == it.value(), it.key().constData());
    for (const QString& suffix : made)
        QVERIFY2(!folder.read(Name + suffix.toUtf8()).isEmpty(), qPrintable(suffix));
    if (made.contains(QStringLiteral("-up.K4B")))
        QCOMPARE(folder.read(Name + "-up.K4B"), before.value("plain.K4B"));
    if (!listed.isEmpty()) {
        const ProgramRun list =
            RunProgramWithBytes(QStringLiteral(QUILLET_CLI), {"list", folder.path(Name + ".K4B")}, options);
        QCOMPARE(list.outText(), listed == QLatin1String("\n") ? QString() : listed);
    }
}

void TestFileNames::windowOpensTheFileNamed_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("suffix");
    for (const QString& locale : {QStringLiteral("C"), QStringLiteral("C.UTF-8")}) {
        QTest::addRow("block, LANG=%s", qPrintable(locale)) << locale << QByteArray(".K4B");
        QTest::addRow("ticket, LANG=%s", qPrintable(locale)) << locale << QByteArray(".K4T");
    }
}

// The window, started with the name: it said "No such file or directory" for a file that is
// there. A file it opened goes first in its recent files, which the run's settings hold until
// the window ends (here by SIGTERM, a session's end) and then keep.
void TestFileNames::windowOpensTheFileNamed()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, suffix);
    QTemporaryDir dir;
    const ByteFolder folder(dir.path());
    QVERIFY(lay(folder));
    QProcessEnvironment environment = environmentIn(locale, dir.path());
    const QString temporary = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temporary));
    environment.insert(QStringLiteral("TMPDIR"), temporary); // where the run's copy of its settings is
    QProcess window;
    window.setWorkingDirectory(dir.path());
    window.setProcessEnvironment(environment);
    window.setChildProcessModifier(
        ExecWithBytes(QStringLiteral(QUILLET_WINDOW), {folder.path(Name + suffix)}, environment));
    window.start(QStringLiteral(QUILLET_WINDOW), {});
    QVERIFY(window.waitForStarted(10000));
    const auto recentIn = [](const QString& settingsFile) {
        const QVariant stored =
            QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("RecentFiles/File1"));
        return stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
    };
    QByteArray recent;
    for (QDeadlineTimer deadline(30000); recent.isEmpty() && !deadline.hasExpired();) {
        QTest::qWait(50);
        for (const QString& copy : QDir(temporary).entryList({QStringLiteral("quillet-run-*")}, QDir::Dirs))
            if (recent.isEmpty())
                recent = recentIn(temporary + u'/' + copy + QStringLiteral("/quillet/quillet.conf"));
        if (window.state() == QProcess::NotRunning)
            break;
    }
    QCOMPARE(recent, folder.path(Name + suffix));
    window.terminate();
    QVERIFY(window.waitForFinished(10000));
    QCOMPARE(window.exitStatus(), QProcess::CrashExit); // it ended by the signal
    QCOMPARE(recentIn(dir.filePath(QStringLiteral("quillet/quillet.conf"))), folder.path(Name + suffix));
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_FileNames.moc"

// Which libraries quillet-cli loads, as the dynamic loader tells it: the verbs on files start
// with QtCore alone; only the verbs that need them load the serial port library or QtGui.
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The examples are only read where they lie; the verbs that change a block file are given copies
// in the test's own folder.
const QString Sample = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Sample Block.K4B");
const QString Ticket = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Parking Receipt.K4T");
// These are beginnings of file names, so "libQt6Gui.so" also matches "libQt6Gui.so.6". The ".so"
// keeps a name from matching a library whose name merely starts the same way.
const QStringList Desktop{QStringLiteral("libQt6Gui.so"), QStringLiteral("libQt6DBus.so")};
const QStringList Port{QStringLiteral("libQt6SerialPort.so"), QStringLiteral("libQt6Network.so")};
const QStringList Widgets{QStringLiteral("libQt6Widgets.so")};

// A file that cannot be opened gives the same empty bytes as an empty file, with no failure
// reported here.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entries of libraries that begin with one of names, in the order of libraries. The full entry
// is returned, not the matching name, so a failed comparison prints what was really loaded. An
// entry must begin with the file name: one with a folder in front would not match.
QStringList loadedOf(const QStringList& libraries, const QStringList& names)
{
    QStringList found;
    for (const QString& library : libraries)
        for (const QString& name : names)
            if (library.startsWith(name))
                found << library;
    return found;
}

ProgramRun cli(const QString& program, const QString& folder, const QStringList& args,
               const QByteArray& input = {})
{
    ProgramRunOptions options;
    options.folder = folder;
    options.input = input;
    // Without the record there would be nothing for loadedOf to search in the tests below.
    options.recordLibraries = true;
    options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder); // no settings of the user's
    return RunProgram(program, args, options);
}
} // namespace

// Qt Test runs the slots in the order they are declared, initTestCase first, and runs a test once
// for each row of the function named after it with _data.
class CliLibrariesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileVerbsLoadQtCoreOnly_data();
    void fileVerbsLoadQtCoreOnly();
    void otherVerbsLoadWhatTheyNeed_data();
    void otherVerbsLoadWhatTheyNeed();
    void helpersAreFoundBesideTheProgramOnly();

private:
    // One folder serves the whole run, so a file written in one row is still there for the next.
    QTemporaryDir m_dir;
};

void CliLibrariesTest::initTestCase()
{
    // A failure in initTestCase keeps the other tests from running, so they can rely on the folder
    // and the three copies.
    QVERIFY(m_dir.isValid());
    // a and b for diff, e to be edited.
    for (const char* name : {"a.K4B", "b.K4B", "e.K4B"}) {
        const QString path = m_dir.filePath(QLatin1String(name));
        QVERIFY(QFile::copy(Sample, path));
        // QFile::copy passes on the permissions of the source. From a read-only source tree e.K4B
        // would be read-only too, and the verbs that edit it would fail.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    }
}

// Every verb that reads and writes files only, and help of every verb, with its status.
void CliLibrariesTest::fileVerbsLoadQtCoreOnly_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    const QByteArray sample = bytesOf(Sample);
    QTest::newRow("--version") << QStringList{"--version"} << QByteArray() << 0;
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray() << 0;
    QTest::newRow("help report") << QStringList{"help", "report"} << QByteArray() << 0;
    QTest::newRow("crc") << QStringList{"crc", "0123ABCD"} << QByteArray() << 0;
    QTest::newRow("show") << QStringList{"show", Sample, "200"} << QByteArray() << 0;
    QTest::newRow("export") << QStringList{"export", Sample, "200", "out.K4T"} << QByteArray() << 0;
    QTest::newRow("compile") << QStringList{"compile", Ticket, "300"} << QByteArray() << 0;
    // A "-" in place of a file name goes with the sample's bytes as input.
    QTest::newRow("list -") << QStringList{"list", "-"} << sample << 0;
    QTest::newRow("verify") << QStringList{"verify", Sample} << QByteArray() << 0;
    QTest::newRow("codes --print") << QStringList{"codes", "--print"} << QByteArray() << 0;
    // put, key and delete work on the same e.K4B and the same ticket 300, so these rows must stay
    // in this order: the ticket is stored before the other two name it.
    QTest::newRow("put") << QStringList{"put", "e.K4B", "300", Ticket} << QByteArray() << 0;
    QTest::newRow("key") << QStringList{"key", "e.K4B", "in", "300"} << QByteArray() << 0;
    QTest::newRow("delete") << QStringList{"delete", "e.K4B", "300"} << QByteArray() << 0;
    // Both files are untouched copies of the sample, so diff finds them equal and ends with 0.
    QTest::newRow("diff of two files") << QStringList{"diff", "a.K4B", "b.K4B"} << QByteArray() << 0;
    QTest::newRow("diff - file") << QStringList{"diff", "-", "b.K4B"} << sample << 0;
    // The help and the usage of the other verbs are answered without them.
    for (const char* verb : {"report", "ports", "download", "upload", "diff"})
        QTest::newRow(qPrintable(QStringLiteral("%1 --help").arg(QLatin1String(verb))))
            << QStringList{verb, "--help"} << QByteArray() << 0;
    // Wrong usage ends with status 2, and must be noticed before QtGui or the serial port library
    // is loaded.
    QTest::newRow("report, unknown option")
        << QStringList{"report", "--frob", Sample, "x.pdf"} << QByteArray() << 2;
    QTest::newRow("download, unknown option")
        << QStringList{"download", "--frob", Sample} << QByteArray() << 2;
    QTest::newRow("diff, --settings without a port")
        << QStringList{"diff", "--settings", "9600,n,8,1", "a.K4B", "b.K4B"} << QByteArray() << 2;
}

void CliLibrariesTest::fileVerbsLoadQtCoreOnly()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    const ProgramRun run = cli(QStringLiteral(QUILLET_CLI), m_dir.path(), args, input);
    QVERIFY2(run.status == status, run.err.constData());
    // The loader's account is there and complete: it names QtCore.
    QVERIFY2(!loadedOf(run.libraries, {QStringLiteral("libQt6Core.so")}).isEmpty(),
             qPrintable(run.libraries.join(u' ')));
    // QtWidgets needs no check of its own: it depends on QtGui, which would show up here.
    QCOMPARE(loadedOf(run.libraries, Desktop + Port), QStringList());
}

// The verbs that need the serial port or page layout load those, and only those.
void CliLibrariesTest::otherVerbsLoadWhatTheyNeed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("needed");
    QTest::addColumn<QStringList>("unwanted");
    QTest::addColumn<QString>("err");
    // With no such device the verbs get as far as opening the port, which is enough to load its
    // libraries, and no hardware is needed.
    const QString missing = QStringLiteral("/nonexistent/ttyUSB9");
    // Only QtGui is required here. libQt6DBus.so is in neither list, so report may load it or not.
    QTest::newRow("report") << QStringList{"report", Sample, "out.pdf"} << 0 << QStringList{"libQt6Gui.so"}
                            << Port + Widgets << "";
    QTest::newRow("ports") << QStringList{"ports"} << 0 << Port << Desktop << "";
    QTest::newRow("download") << QStringList{"download", Sample, "--device", missing} << 1 << Port << Desktop
                              << "Cannot open " + missing + ": the device does not exist.";
    QTest::newRow("upload") << QStringList{"upload", "up.K4B", "--device", missing} << 1 << Port << Desktop
                            << "Cannot open " + missing;
    // A port that cannot be opened gives status 2 from diff, but 1 from download and upload.
    QTest::newRow("diff --device") << QStringList{"diff", "a.K4B", "--device", missing} << 2 << Port
                                   << Desktop << "Cannot open " + missing;
}

// An empty err in a row accepts whatever the program wrote there, since every string starts with
// an empty one; otherwise the text must follow the program's name.
void CliLibrariesTest::otherVerbsLoadWhatTheyNeed()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, needed);
    QFETCH(QStringList, unwanted);
    QFETCH(QString, err);
    const ProgramRun run = cli(QStringLiteral(QUILLET_CLI), m_dir.path(), args);
    QVERIFY2(run.status == status, run.err.constData());
    QVERIFY2(run.errText().startsWith(err.isEmpty() ? QString() : QStringLiteral("quillet-cli: ") + err),
             run.err.constData());
    // This counts matches and relies on each library being listed once: for Port both names must
    // be found, 2 against 2, and a run that loaded only one would give 1.
    QCOMPARE(loadedOf(run.libraries, needed).size(), needed.size());
    QCOMPARE(loadedOf(run.libraries, unwanted), QStringList());
}

// A copy of quillet-cli without its helpers beside it still does the verbs on files; the others
// it refuses, naming the helper where it must lie, and never runs one found elsewhere.
void CliLibrariesTest::helpersAreFoundBesideTheProgramOnly()
{
    const QString bin = m_dir.filePath(QStringLiteral("alone/bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString copy = bin + QStringLiteral("/quillet-cli");
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_CLI), copy));

    const ProgramRun list = cli(copy, m_dir.path(), {QStringLiteral("list"), Sample});
    QCOMPARE(list.status, 0);
    QVERIFY(list.outText().startsWith(QLatin1String("200 P\n")));

    // cleanPath works on the text alone, so it resolves any ".." even though the helper's folder
    // does not exist beside the copy. The result must be spelled exactly as in the program's
    // message.
    const QString helper = QDir::cleanPath(bin + QStringLiteral("/" QUILLET_CLI_HELPERS "/quillet-cli-link"));
    const ProgramRun ports = cli(copy, m_dir.path(), {QStringLiteral("ports")});
    // 127 is also what a shell returns for a command it cannot find.
    QCOMPARE(ports.status, 127);
    QCOMPARE(ports.out, QByteArray());
    QVERIFY2(ports.errText().startsWith(QStringLiteral("quillet-cli: Cannot run %1").arg(helper)),
             ports.err.constData());
    // The refusal must come without the port libraries having been loaded.
    QCOMPARE(loadedOf(ports.libraries, Port), QStringList());
}

// A QCoreApplication is enough, as the libraries examined are those of the started program, not of
// this test.
QTEST_GUILESS_MAIN(CliLibrariesTest)
#include "tst_CliLibraries.moc"

// The main window's settings as people keep them: files written with an editor, values the
// window cannot take, placements from other desktops.
#include "Form1.h"
#include "LinkController.h"
#include "ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// QtTest calls init and cleanup around each data row, so every row begins without a settings file
// and without a window. Members are destroyed in reverse order: the window, then the dialogs, then
// the folder.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Form1> m_window;

    // Writes the settings file as a person would, replacing what was there.
    void writeSettingsFile(const QByteArray& text)
    {
        // The path follows from the names and folders set in initTestCase, which must therefore
        // run first.
        const QString path = QSettings().fileName();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray settingsFile()
    {
        QFile f(QSettings().fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    Form1& start()
    {
        // The reference returned holds only until stop() or the next start(), which destroy the
        // window.
        m_window = std::make_unique<Form1>();
        m_window->Form_Load(QString());
        m_window->showAsStored();
        return *m_window;
    }
    void stop()
    {
        // cleanup calls this again after the test has, so having no window is fine. close() comes
        // first because destruction alone delivers no close event.
        if (m_window)
            m_window->close();
        m_window.reset();
    }

private slots:
    void initTestCase()
    {
        // setPath leaves existing QSettings objects as they are, so it comes before the first one
        // is made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("tst_settings"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_settings"));
    }
    void init()
    {
        QFile::remove(QSettings().fileName());
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        // The window closes while the scripted dialogs still exist.
        stop();
        m_dialogs.reset();
    }

    void valuesWrittenByHand_data();
    void valuesWrittenByHand();
};

void TestSettings::valuesWrittenByHand_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("loadList");
    // QSettings splits an unquoted value at its commas into a list; the expected text has it
    // joined again.
    QTest::newRow("unquoted settings")
        << QByteArray("[Communications]\nCOM=2\nSettings=19200,n,8,1\n") << 2 << "19200,n,8,1"
        << "";
    QTest::newRow("blanks after the commas")
        << QByteArray("[Communications]\nSettings=19200, e, 7, 1\n") << 1 << "19200,e,7,1"
        << "";
    QTest::newRow("quoted settings") << QByteArray("[Communications]\nSettings=\"4800,n,8,2\"\n") << 1
                                     << "4800,n,8,2"
                                     << "";
    // 2.6 gives 3, the nearest whole number; cutting off the fraction would give 2.
    QTest::newRow("COM a fraction") << QByteArray("[Communications]\nCOM=2.6\n") << 3 << "9600,n,8,1"
                                    << "";
    QTest::newRow("COM not a number") << QByteArray("[Communications]\nCOM=abc\n") << 1 << "9600,n,8,1"
                                      << "";
    // The number is beyond 2147483647, the largest 32-bit int; port 1 is expected, as when COM is
    // absent.
    QTest::newRow("COM out of range")
        << QByteArray("[Communications]\nCOM=99999999999\n") << 1 << "9600,n,8,1"
        << "";
    QTest::newRow("folder with a comma")
        << QByteArray("[Folders]\nLoadList=/home/ann/K4750,old/\n") << 1 << "9600,n,8,1"
        << "/home/ann/K4750,old/";
}

void TestSettings::valuesWrittenByHand()
{
    QFETCH(QByteArray, file);
    QFETCH(int, port);
    QFETCH(QString, settings);
    QFETCH(QString, loadList);
    writeSettingsFile(file);
    Form1& w = start();
    QCOMPARE(w.link()->portNumber(), port);
    QCOMPARE(w.link()->portSettings(), settings);
    QCOMPARE(w.loadListFolder(), loadList);
    stop();
    // What was read is written back, and reads the same once more.
    const QByteArray written = settingsFile();
    // QSettings writes a list with a blank after each comma, so this finds the text only if it was
    // saved as one string.
    QVERIFY2(written.contains(settings.toLatin1()), written.constData());
    Form1& again = start();
    QCOMPARE(again.link()->portSettings(), settings);
    QCOMPARE(again.link()->portNumber(), port);
    // Neither start may ask the user anything, whatever the file held.
    QVERIFY(m_dialogs->asked.isEmpty());
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"

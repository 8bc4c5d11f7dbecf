#pragma once
// What the terminal tests share: a terminal on a pseudo-terminal, settings written as a user
// writes them, and streams as devices send them.
#include "LinkTestSupport.h"
#include "PtyPair.h"
#include "TestFiles.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"
#include "terminal/Terminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <ScriptedDialogs.h>

// A terminal on a main port whose COM1 is a pseudo-terminal (or a link to one), shown and
// activated as the Terminal Window command does.
struct Fixture {
    PtyPair pty;
    ScriptedDialogs dialogs;
    SerialLink mainPort{8092};
    QPointer<Terminal> terminal;

    explicit Fixture(const QString& settings = FastSettings, const QString& device = QString(),
                     bool activate = true)
    {
        SetDeviceForPort(1, device.isEmpty() ? pty.slavePath() : device);
        mainPort.setSettings(settings);
        terminal = new Terminal(mainPort);
        if (!activate)
            return;
        terminal->show();
        terminal->Form_Activate();
    }
    ~Fixture()
    {
        delete terminal;
        SetDeviceForPort(1, QString());
    }
    QString log() const { return terminal->terminalLog()->toPlainText(); }
    QString textLog() const { return terminal->view().textLog(); }
};

// Writes the settings file as a user (or an older version) would have left it.
inline void writeSettingsText(const QString& text)
{
    QSettings settings;
    const QString path = settings.fileName();
    settings.clear();
    settings.sync();
    QDir().mkpath(QFileInfo(path).path()); // not there yet when this test runs first
    WriteFile(path, text.toUtf8());
}

// More than a pseudo-terminal buffers at once, given as a line would deliver it.
inline void writeInPieces(PtyPair& pty, const QByteArray& bytes)
{
    for (qsizetype at = 0; at < bytes.size(); at += 500) {
        QVERIFY(pty.write(bytes.mid(at, 500)));
        QTest::qWait(1);
    }
}

inline QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

// Text without line ends, as a device that never sends one produces it.
inline QByteArray endlessLine(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; i < size; ++i)
        bytes += char('A' + (i * 7 + i / 26) % 26);
    return bytes;
}

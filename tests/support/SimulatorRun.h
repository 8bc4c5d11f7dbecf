#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// k4750-sim started for a test at the given line settings (its default when empty): it prints
// its device path first.
struct SimulatorRun {
    QProcess process;
    QString device;
    bool start(const QString& program, const QStringList& args, const QString& settings)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program,
                      settings.isEmpty() ? args : args + QStringList{QStringLiteral("--settings"), settings});
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        device = QString::fromLocal8Bit(process.readLine()).trimmed();
        return device.startsWith(QLatin1String("/dev/"));
    }
};

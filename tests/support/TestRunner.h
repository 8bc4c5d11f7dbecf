#pragma once
// One test program for several test classes, run as one class is: test functions named on the
// command line run in the class that has them (and only that class runs), and an output file
// (-o FILE,FORMAT) holds every class, JUnit XML as one <testsuites> document.
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace testrunner {
inline bool hasTestFunction(const QObject& tests, const QString& name)
{
    const QMetaObject* meta = tests.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (QString::fromLatin1(meta->method(i).name()) == name)
            return true;
    return false;
}

// An output that qExec writes to a file: the argument that names it and its format.
struct FileOutput {
    int argument = -1; // index of the FILE[,FORMAT] argument
    QString file;
    QString format;
};

inline std::vector<FileOutput> fileOutputs(const QStringList& args)
{
    // A bare "-o FILE" takes the format of the last format option, txt without one.
    static const QStringList formats{QStringLiteral("txt"),      QStringLiteral("csv"),
                                     QStringLiteral("xml"),      QStringLiteral("lightxml"),
                                     QStringLiteral("junitxml"), QStringLiteral("teamcity"),
                                     QStringLiteral("tap")};
    QString legacy = QStringLiteral("txt");
    for (const QString& a : args)
        if (a.startsWith(u'-') && formats.contains(a.mid(1)))
            legacy = a.mid(1);
    std::vector<FileOutput> outputs;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] != QLatin1String("-o"))
            continue;
        const QString given = args[i + 1];
        const qsizetype comma = given.lastIndexOf(u',');
        FileOutput out{i + 1, comma < 0 ? given : given.left(comma),
                       comma < 0 ? legacy : given.mid(comma + 1)};
        if (out.file != QLatin1String("-"))
            outputs.push_back(out);
        ++i;
    }
    return outputs;
}

// What each class wrote to one output, as one file.
inline void mergeOutputs(const FileOutput& output, const QStringList& parts)
{
    QByteArray merged;
    const bool junit = output.format == QLatin1String("junitxml");
    for (const QString& part : parts) {
        QFile f(part);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray text = f.readAll();
        if (junit || output.format == QLatin1String("xml")) {
            // One declaration for the whole document.
            if (text.startsWith("<?xml")) {
                const qsizetype end = text.indexOf('\n');
                text = end < 0 ? QByteArray() : text.mid(end + 1);
            }
        }
        merged += text;
    }
    if (junit)
        merged = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<testsuites>\n" + merged + "</testsuites>\n";
    else if (output.format == QLatin1String("xml"))
        merged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + merged;
    QFile out(output.file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(merged) != merged.size())
        qWarning("cannot write %s", qPrintable(output.file));
}
} // namespace testrunner

// Runs the classes in order with the command line's options; returns the failures of them all.
inline int RunTestClasses(int argc, char** argv, const std::vector<std::unique_ptr<QObject>>& all)
{
    using namespace testrunner;
    QStringList argsIn;
    for (int i = 0; i < argc; ++i)
        argsIn << QString::fromLocal8Bit(argv[i]);
    QStringList named;
    for (const QString& arg : argsIn.mid(1))
        for (const auto& tests : all)
            if (const QString name = arg.section(u':', 0, 0); hasTestFunction(*tests, name))
                named << name;
    std::vector<QObject*> wanted;
    for (const auto& tests : all)
        if (named.isEmpty() || std::any_of(named.begin(), named.end(),
                                           [&](const QString& n) { return hasTestFunction(*tests, n); }))
            wanted.push_back(tests.get());

    const std::vector<FileOutput> outputs =
        wanted.size() > 1 ? fileOutputs(argsIn) : std::vector<FileOutput>();
    QTemporaryDir parts;
    std::vector<QStringList> written(outputs.size());
    int failed = 0;
    for (QObject* tests : wanted) {
        // Only the functions of this class are passed on, and each output goes to a part of its own.
        QStringList args;
        for (int i = 0; i < argsIn.size(); ++i) {
            const QString name = argsIn[i].section(u':', 0, 0);
            if (i == 0 || !named.contains(name) || hasTestFunction(*tests, name))
                args << argsIn[i];
        }
        for (size_t o = 0; o < outputs.size(); ++o) {
            const QString part = parts.filePath(
                QStringLiteral("%1-%2").arg(o).arg(QString::fromLatin1(tests->metaObject()->className())));
            written[o] << part;
            const QString given = argsIn[outputs[o].argument];
            const qsizetype at = args.indexOf(given);
            if (at >= 0)
                args[at] = given.contains(u',') ? part + u',' + outputs[o].format : part;
        }
        failed += QTest::qExec(tests, args);
    }
    for (size_t o = 0; o < outputs.size(); ++o)
        mergeOutputs(outputs[o], written[o]);
    return failed;
}

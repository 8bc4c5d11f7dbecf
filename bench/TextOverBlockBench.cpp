// replace and merge over a full block, in-process, against reading and writing that block:
// a block of 800 tickets (FullBlock.h) read from its file, changed and saved as every save is
// (synced with its folder). Replace changes one letter in every ticket that holds it; the merge
// puts 800 rows (every number, the letters of the block and two keys) into the block of the
// other letters, which must give back the first block exactly. The work alone (without the
// file) is printed beside it.
//
//   bench-text-over-block [--repeat N]      (default 21; medians)
//
// Exits 1 when a result is wrong; the goal (at most 1.3x reading and writing) is printed, not
// enforced.
#include "FullBlock.h"
#include "Timing.h"
#include "block/BlockFile.h"
#include "block/CsvTable.h"
#include "block/TableMerge.h"
#include "block/TextReplace.h"
#include "codec/Colours.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr double Goal = 1.3;
constexpr int Tickets = 800;

// The medians of works measured in turn, a run of each a round, so that what the shared disk
// does meanwhile (a sync that takes long) falls on every one of them alike.
std::vector<double> medianMicrosecondsInTurn(int repeat, const std::vector<std::function<void()>>& works)
{
    std::vector<std::vector<double>> times(works.size());
    for (int i = 0; i < repeat + 1; ++i) {
        for (size_t w = 0; w < works.size(); ++w) {
            QElapsedTimer timer;
            timer.start();
            works[w]();
            if (i > 0) // the first round warms up
                times[w].push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

// The table that makes BenchBlockImage(Tickets): the oldest ticket first, as merged rows end up
// newest first.
QByteArray benchTable()
{
    QByteArray table = "number;letter;key\r\n";
    for (int i = Tickets - 1; i >= 0; --i) {
        table += QByteArray::number(200 + i) + ';';
        if (i % 5 < 2)
            table += char('A' + i % 26);
        table += i == 0 ? ";print\r\n" : i == 1 ? ";start\r\n" : ";\r\n";
    }
    return table;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int repeat = 21;
    if (args.size() == 3 && args[1] == QLatin1String("--repeat") && args[2].toInt() > 0) {
        repeat = args[2].toInt();
    } else if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench-text-over-block [--repeat N]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString fullPath = dir.filePath(QStringLiteral("full.K4B"));
    const QString otherPath = dir.filePath(QStringLiteral("other.K4B"));
    const QString outPath = dir.filePath(QStringLiteral("out.K4B"));
    const QString full = BenchBlockImage(Tickets), other = BenchBlockImage(Tickets, 1);
    QString error;
    if (!WriteBlockFile(fullPath, full, &error) || !WriteBlockFile(otherPath, other, &error)) {
        std::fprintf(stderr, "bench-text-over-block: %s\n", qPrintable(error));
        return 1;
    }
    TextReplaceRequest request;
    request.find = QStringLiteral("a");
    request.replacement = QStringLiteral("Z");
    RunList templateRuns;
    TextRun field;
    field.text = QStringLiteral("{letter}");
    appendRun(templateRuns, field);
    const QByteArray table = benchTable();

    const TextReplaceResult replaced = ReplaceTextInBlock(full, request);
    const TableMergeResult merged = MergeTableIntoBlock(other, templateRuns, ReadCsvTable(table));
    const int withA = (Tickets / 26 / 5) * 2; // at least this many tickets hold an A
    if (!replaced.changed() || replaced.changes.size() < withA || !merged.ok() || merged.image != full ||
        merged.tickets.size() != Tickets) {
        std::fprintf(stderr, "bench-text-over-block: wrong result (%lld replaced, merge %s)\n",
                     qlonglong(replaced.changes.size()),
                     merged.ok() ? "not the block" : qPrintable(merged.error));
        return 1;
    }

    qsizetype sink = 0;
    // Each run reads its block and saves the result beside it, so that every run does the same.
    const auto readAndWrite = [&](const QString& path, const std::function<QString(const QString&)>& change) {
        const BlockFileRead read = ReadBlockFile(path);
        const QString image = change(read.image);
        QString problem;
        if (!read.ok() || image.isEmpty() || !WriteBlockFile(outPath, image, &problem))
            std::abort();
        sink += image.size();
    };
    const std::vector<double> withFile = medianMicrosecondsInTurn(
        repeat, {[&] { readAndWrite(fullPath, [](const QString& i) { return i; }); },
                 [&] {
                     readAndWrite(fullPath,
                                  [&](const QString& i) { return ReplaceTextInBlock(i, request).image; });
                 },
                 [&] {
                     readAndWrite(otherPath, [&](const QString& i) {
                         return MergeTableIntoBlock(i, templateRuns, ReadCsvTable(table)).image;
                     });
                 }});
    const double plain = withFile[0], replace = withFile[1], merge = withFile[2];
    const double replaceAlone =
        medianMicroseconds(repeat, [&] { sink += ReplaceTextInBlock(full, request).image.size(); });
    const double mergeAlone = medianMicroseconds(
        repeat, [&] { sink += MergeTableIntoBlock(other, templateRuns, ReadCsvTable(table)).image.size(); });
    if (sink == 0)
        return 1;

    // The same as a user runs it: whole quillet-cli processes, against key (which reads and
    // writes the block and changes one word).
    QFile tableFile(dir.filePath(QStringLiteral("rows.csv")));
    const QString templatePath = dir.filePath(QStringLiteral("letter.K4T"));
    QFile templateFile(templatePath);
    if (!tableFile.open(QIODevice::WriteOnly) || tableFile.write(table) != table.size() ||
        !templateFile.open(QIODevice::WriteOnly) || templateFile.write("{\\rtf1\\ansi \\{letter\\}}") < 0)
        return 1;
    tableFile.close();
    templateFile.close();
    bool failed = false;
    const auto cli = [&](const QStringList& args, const QString& input) {
        return [&, args, input] {
            QFile::remove(outPath);
            QFile::copy(input, outPath);
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            process.start(QStringLiteral(QUILLET_CLI), args);
            if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
                process.exitCode() != 0)
                failed = true;
        };
    };
    const double keyRun = medianMicroseconds(
        repeat,
        cli({QStringLiteral("key"), outPath, QStringLiteral("print"), QStringLiteral("200")}, fullPath));
    const double replaceRun = medianMicroseconds(
        repeat,
        cli({QStringLiteral("replace"), outPath, QStringLiteral("a"), QStringLiteral("Z")}, fullPath));
    const double mergeRun = medianMicroseconds(
        repeat, cli({QStringLiteral("merge"), outPath, templatePath, tableFile.fileName()}, otherPath));
    if (failed || ReadBlockFile(outPath).image != full) {
        std::fprintf(stderr, "bench-text-over-block: a quillet-cli run failed or merged another block\n");
        return 1;
    }
    std::printf(
        "bench-text-over-block: a block of %d tickets, medians of %d runs in-process; goal at most %.1fx "
        "reading and writing the block file\n\n",
        Tickets, repeat, Goal);
    std::printf("| work | read, change, write | against read and write | the change alone | goal |\n"
                "|---|---|---|---|---|\n");
    std::printf("| read and write | %.0f us | 1.00x | | |\n", plain);
    std::printf("| replace in every ticket | %.0f us | %.2fx | %.0f us | %s |\n", replace, replace / plain,
                replaceAlone, replace / plain <= Goal ? "met" : "NOT met");
    std::printf("| merge of %d rows | %.0f us | %.2fx | %.0f us | %s |\n", Tickets, merge, merge / plain,
                mergeAlone, merge / plain <= Goal ? "met" : "NOT met");
    std::printf("\n| quillet-cli | the process | against key (read, change a word, write) | goal |\n"
                "|---|---|---|---|\n");
    std::printf("| key | %.1f ms | 1.00x | |\n", keyRun / 1000);
    std::printf("| replace | %.1f ms | %.2fx | %s |\n", replaceRun / 1000, replaceRun / keyRun,
                replaceRun / keyRun <= Goal ? "met" : "NOT met");
    std::printf("| merge | %.1f ms | %.2fx | %s |\n", mergeRun / 1000, mergeRun / keyRun,
                mergeRun / keyRun <= Goal ? "met" : "NOT met");
    return 0;
}

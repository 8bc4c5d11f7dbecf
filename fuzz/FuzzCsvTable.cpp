#include "block/BlockImage.h"
#include "block/CsvTable.h"
#include "block/TableMerge.h"
#include "block/TextReplace.h"
#include "codec/Colours.h"

#include <cstdlib>

// Any bytes as a table: every row has as many fields as the header and begins on a later line
// than the one before; merged into a new block through a template of two fields, and the
// first row's fields used as a find text and its replacement, every block made is sound.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CsvTable table = ReadCsvTable(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!table.ok())
        return 0;
    int line = 1;
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        if (table.rows[r].size() != table.header.size() || table.lines[r] <= line)
            std::abort();
        line = table.lines[r];
    }
    RunList runs;
    TextRun run;
    run.text = QStringLiteral("{a}\r\n{b} x");
    appendRun(runs, run);
    run.text = QStringLiteral("C007");
    run.colour = ControlTokenColour;
    appendRun(runs, run);
    const TableMergeResult merged = MergeTableIntoBlock(QString(), runs, table);
    if (!merged.ok())
        return 0;
    if (!BlockDamage(merged.image).isEmpty() || merged.tickets.size() != table.rows.size())
        std::abort();
    if (table.rows.isEmpty() || table.header.size() < 2)
        return 0;
    TextReplaceRequest request;
    request.find = table.rows[0][0];
    request.replacement = table.rows[0][1];
    const TextReplaceResult replaced = ReplaceTextInBlock(merged.image, request);
    if (replaced.changed() && !BlockDamage(replaced.image).isEmpty())
        std::abort();
    return 0;
}

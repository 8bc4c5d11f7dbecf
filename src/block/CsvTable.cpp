#include "block/CsvTable.h"

#include "codec/Cp1252.h"

#include <QStringDecoder>

namespace {
// UTF-8 when the bytes are valid UTF-8 (a byte-order mark is dropped), otherwise Windows-1252:
// a spreadsheet's "CSV" on Windows.
QString decodeTable(const QByteArray& bytes, QString* encoding)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) {
        *encoding = QStringLiteral("UTF-8");
        return text;
    }
    *encoding = QStringLiteral("Windows-1252");
    return Cp1252::decode(bytes);
}

// The separator of the header row: ";" when it holds more semicolons than commas outside quotes.
QChar separatorOf(const QString& text)
{
    int commas = 0, semicolons = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    return semicolons > commas ? u';' : u',';
}

// Splits the text into records. A quoted field keeps its line ends as LF; a CR LF ends a
// record as an LF does.
bool splitRecords(const QString& text, QChar separator, QList<QStringList>* records, QList<int>* lines,
                  QString* error)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    // A record a line, but for the line ends inside quotes.
    records->reserve(text.count(u'\n') + 1);
    lines->reserve(records->capacity());
    qsizetype fieldsBefore = 0; // the fields of the record before, room for as many
    while (i < n) {
        lines->append(line);
        QStringList fields;
        fields.reserve(fieldsBefore);
        QString field;
        bool quotedField = false;
        for (;;) {
            if (i < n && text[i] == u'"' && field.isEmpty() && !quotedField) {
                quotedField = true;
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        *error = QStringLiteral("line %1: a quoted field is not closed").arg(opened);
                        return false;
                    }
                    const QChar c = text[i];
                    if (c == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                        ++i;
                    if (text[i] == u'\n' || text[i] == u'\r') {
                        field += u'\n';
                        ++line;
                    } else {
                        field += c;
                    }
                    ++i;
                }
                continue;
            }
            if (i >= n) {
                fields.append(std::move(field));
                break;
            }
            const QChar c = text[i];
            if (c == separator) {
                fields.append(std::move(field));
                field = QString();
                quotedField = false;
                ++i;
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
                ++line;
                fields.append(std::move(field));
                break;
            }
            // Text after a closing quote, or a quote inside an unquoted field, is kept as it stands.
            qsizetype end = i + 1;
            while (end < n && text[end] != separator && text[end] != u'\n' && text[end] != u'\r')
                ++end;
            if (field.isEmpty())
                field = QStringView(text).sliced(i, end - i).toString();
            else
                field += QStringView(text).sliced(i, end - i);
            i = end;
        }
        fieldsBefore = fields.size();
        records->append(std::move(fields));
    }
    return true;
}

bool allEmpty(const QStringList& fields)
{
    for (const QString& f : fields)
        if (!f.isEmpty())
            return false;
    return true;
}
} // namespace

int CsvTable::column(const QString& name) const
{
    for (qsizetype i = 0; i < header.size(); ++i)
        if (header[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

CsvTable ReadCsvTable(const QByteArray& bytes)
{
    CsvTable table;
    const QString text = decodeTable(bytes, &table.encoding);
    table.separator = separatorOf(text);
    QList<QStringList> records;
    QList<int> lines;
    QString error;
    if (!splitRecords(text, table.separator, &records, &lines, &error)) {
        CsvTable failed;
        failed.error = error;
        return failed;
    }
    if (records.isEmpty() || allEmpty(records.first())) {
        CsvTable failed;
        failed.error = QStringLiteral("line 1: the first row must name the columns");
        return failed;
    }
    for (const QString& name : records.first())
        table.header << name.trimmed();
    records.removeFirst();
    lines.removeFirst();
    // The rows are kept where they were read; blank rows are squeezed out.
    const qsizetype columns = table.header.size();
    qsizetype kept = 0;
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QStringList& fields = records[r];
        if (allEmpty(fields))
            continue;
        if (fields.size() != columns) {
            CsvTable failed;
            failed.error = QStringLiteral("line %1: %2 field%3, but the first row names %4 columns")
                               .arg(lines[r])
                               .arg(fields.size())
                               .arg(fields.size() == 1 ? "" : "s")
                               .arg(columns);
            return failed;
        }
        if (kept != r) {
            records[kept] = std::move(records[r]);
            lines[kept] = lines[r];
        }
        ++kept;
    }
    records.resize(kept);
    lines.resize(kept);
    table.rows = std::move(records);
    table.lines = std::move(lines);
    return table;
}

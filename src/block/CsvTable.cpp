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

// A record as it is split: where its fields begin in the string of all fields.
struct RecordSink {
    QString* text;                  // every field, one after the other
    std::vector<qsizetype>* starts; // where each field begins
};

// Splits the text into records, putting each record's fields after the others and calling
// ended(line, first field) at the end of each; it may take the record back out. A quoted field
// keeps its line ends as LF; a CR LF ends a record as an LF does.
template <typename Ended>
bool splitRecords(const QString& text, QChar separator, RecordSink sink, Ended ended, QString* error)
{
    QString& fields = *sink.text;
    std::vector<qsizetype>& starts = *sink.starts;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    while (i < n) {
        const int recordLine = line;
        const size_t first = starts.size();
        starts.push_back(fields.size());
        qsizetype fieldStart = fields.size();
        bool quotedField = false;
        for (;;) {
            if (i < n && text[i] == u'"' && fields.size() == fieldStart && !quotedField) {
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
                            fields += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                        ++i;
                    if (text[i] == u'\n' || text[i] == u'\r') {
                        fields += u'\n';
                        ++line;
                    } else {
                        fields += c;
                    }
                    ++i;
                }
                continue;
            }
            if (i >= n)
                break;
            const QChar c = text[i];
            if (c == separator) {
                fieldStart = fields.size();
                starts.push_back(fieldStart);
                quotedField = false;
                ++i;
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
                ++line;
                break;
            }
            // Text after a closing quote, or a quote inside an unquoted field, is kept as it stands.
            qsizetype end = i + 1;
            while (end < n && text[end] != separator && text[end] != u'\n' && text[end] != u'\r')
                ++end;
            fields += QStringView(text).sliced(i, end - i);
            i = end;
        }
        ended(recordLine, first);
    }
    return true;
}
} // namespace

QStringList CsvRows::operator[](qsizetype row) const
{
    QStringList fields;
    fields.reserve(m_columns);
    for (qsizetype c = 0; c < m_columns; ++c)
        fields << field(row, c).toString();
    return fields;
}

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
    QString text_;
    std::vector<qsizetype> starts;
    text_.reserve(text.size());
    starts.reserve(size_t(text.count(u'\n') + 1) * 2);
    QList<int> lines;
    bool headerRead = false;
    int wrongLine = 0; // the first row with more or fewer fields than the header
    qsizetype wrongFields = 0;
    const auto ended = [&](int line, size_t first) {
        const qsizetype fields = qsizetype(starts.size() - first);
        const bool empty = text_.size() == starts[first];
        if (!headerRead) {
            headerRead = true;
            if (!empty) // else no header: the error comes once the text is known to split
                for (size_t f = first; f < starts.size(); ++f) {
                    const qsizetype end = f + 1 < starts.size() ? starts[f + 1] : text_.size();
                    table.header
                        << QStringView(text_).sliced(starts[f], end - starts[f]).trimmed().toString();
                }
        } else if (!empty && !table.header.isEmpty() && fields != table.header.size() && !wrongLine) {
            wrongLine = line;
            wrongFields = fields;
        } else if (!empty) {
            lines << line;
            return;
        }
        // The header, a blank row or a wrong one is no row of the table.
        text_.truncate(starts[first]);
        starts.resize(first);
    };
    QString error;
    if (!splitRecords(text, table.separator, RecordSink{&text_, &starts}, ended, &error)) {
        CsvTable failed;
        failed.error = error;
        return failed;
    }
    if (table.header.isEmpty()) {
        CsvTable failed;
        failed.error = QStringLiteral("line 1: the first row must name the columns");
        return failed;
    }
    if (wrongLine) {
        CsvTable failed;
        failed.error = QStringLiteral("line %1: %2 field%3, but the first row names %4 columns")
                           .arg(wrongLine)
                           .arg(wrongFields)
                           .arg(wrongFields == 1 ? "" : "s")
                           .arg(table.header.size());
        return failed;
    }
    table.rows.m_text = std::move(text_);
    table.rows.m_starts = std::move(starts);
    table.rows.m_columns = table.header.size();
    table.lines = std::move(lines);
    return table;
}

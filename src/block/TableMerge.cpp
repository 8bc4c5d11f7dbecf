#include "block/TableMerge.h"

#include "block/BlockImage.h"
#include "codec/CodeWords.h"
#include "codec/Colours.h"
#include "codec/Compile.h"
#include "codec/Cp1252.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {
constexpr int LowestTicket = 200;
constexpr int HighestTicket = 999;

// A field: "{", a name without braces or line ends, "}". Calls found(at, length, name) for
// each field of the text, in order.
template <typename Found> void forEachField(const QString& text, Found found)
{
    qsizetype at = text.indexOf(u'{');
    while (at >= 0) {
        qsizetype close = at + 1;
        while (close < text.size() && text[close] != u'}' && text[close] != u'{' && text[close] != u'\r' &&
               text[close] != u'\n')
            ++close;
        if (close < text.size() && text[close] == u'}' && close > at + 1) {
            QString name = text.mid(at + 1, close - at - 1);
            name.replace(u'÷', u' ');
            found(at, close - at + 1, name.trimmed());
            at = text.indexOf(u'{', close + 1);
        } else {
            at = text.indexOf(u'{', at + 1);
        }
    }
}

// The template with its black runs joined: a field may span runs that differ only in bold or
// italic, which carry no meaning in a ticket.
RunList joinedPlainRuns(const RunList& runs)
{
    RunList joined;
    for (const TextRun& run : runs) {
        if (run.colour == PlainColour && !joined.isEmpty() && joined.last().colour == PlainColour) {
            joined.last().text += run.text;
            continue;
        }
        TextRun copy = run;
        if (copy.colour == PlainColour)
            copy.bold = copy.italic = copy.underline = copy.strikethrough = false;
        joined << copy;
    }
    return joined;
}

// A table value as black editor text: a line end becomes the line-break mark and its line
// break. *bad gets the first character the printer cannot carry.
QString valueText(QStringView value, QString* bad)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\n') {
            text += QStringLiteral("¬\r\n");
            continue;
        }
        const std::optional<unsigned char> code = Cp1252::fromUnicode(c);
        if (!code || *code < 32 || *code == 127 || !c.isPrint()) {
            *bad = c.isHighSurrogate() && i + 1 < value.size() ? value.mid(i, 2).toString() : QString(c);
            return {};
        }
        text += c;
    }
    return text;
}

// A table value as black editor text, put after the text: a line end becomes the line-break
// mark and its line break. False, with the text as it was, when the value holds a character the
// printer cannot carry; *bad gets the first of them.
bool appendValueText(QString* text, QStringView value, QString* bad)
{
    // Most values are plain ASCII text: taken as they are.
    if (std::all_of(value.begin(), value.end(),
                    [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; })) {
        *text += value;
        return true;
    }
    const QString converted = valueText(value, bad);
    if (converted.isEmpty() && !bad->isEmpty())
        return false;
    *text += converted;
    return true;
}

QString shown(const QString& character)
{
    return character.size() == 1 ? ShownCharacter(character[0]) : u'\'' + character + u'\'';
}

int keyOf(QStringView text)
{
    for (int k = 0; k < KeyCount; ++k)
        if (text.compare(QLatin1String(KeyNames[k]), Qt::CaseInsensitive) == 0)
            return k;
    return -2;
}

// The ticket end word, its letters in either case, as BlockWire::TicketEndWord compared without
// regard to case.
bool isTicketEndWord(QStringView word)
{
    for (qsizetype i = 0; i < DigitsPerWord; ++i) {
        const char16_t c = word[i].unicode();
        const char16_t e = char16_t(BlockWire::TicketEndWord[i].unicode());
        if (c != e && !(e >= u'a' && e <= u'z' && c == e - 32) && !(e >= u'A' && e <= u'Z' && c == e + 32))
            return false;
    }
    return true;
}

// The number as QString::toInt reads it in base 10, three plain digits without the detour.
int ticketNumberOf(QStringView text, bool* ok)
{
    if (text.size() == 3 &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c < u'\x80'; })) {
        *ok = true;
        return (text[0].unicode() - u'0') * 100 + (text[1].unicode() - u'0') * 10 +
               (text[2].unicode() - u'0');
    }
    return text.toInt(ok, 10);
}

struct TemplatePiece {
    qsizetype run = 0;
    QString literal;
    int column = -1; // a field's column; -1 for literal text
};

struct RowTicket {
    int number = 0;
    int key = -1;
    qsizetype at = 0; // its words in the merge's string of all the rows' words
    qsizetype digits = 0;
};
} // namespace

QStringList TemplateFields(const RunList& templateRuns)
{
    QStringList names;
    for (const TextRun& run : joinedPlainRuns(templateRuns))
        if (run.colour == PlainColour)
            forEachField(run.text, [&names](qsizetype, qsizetype, const QString& name) {
                if (!names.contains(name, Qt::CaseInsensitive))
                    names << name;
            });
    return names;
}

TableMergeResult MergeTableIntoBlock(const QString& image, const RunList& templateRuns, const CsvTable& table)
{
    TableMergeResult result;
    const auto refuse = [&result](const QString& error) {
        result.error = error;
        result.tickets.clear();
        result.warnings.clear();
        return result;
    };
    if (!table.ok())
        return refuse(table.error);
    const int numberColumn = table.column(QStringLiteral("number"));
    if (numberColumn < 0)
        return refuse(QStringLiteral("the table has no column \"number\" for the ticket numbers"));
    const int keyColumn = table.column(QStringLiteral("key"));
    for (qsizetype i = 0; i < table.header.size(); ++i)
        if (table.header[i].isEmpty() && i != numberColumn)
            return refuse(QStringLiteral("line 1: column %1 has no name").arg(i + 1));
        else if (table.column(table.header[i]) != int(i))
            return refuse(QStringLiteral("line 1: two columns are named \"%1\"").arg(table.header[i]));

    RunList runs = joinedPlainRuns(templateRuns);
    const QStringList fields = TemplateFields(runs);
    for (const QString& name : fields)
        if (table.column(name) < 0)
            return refuse(QStringLiteral("the template's field {%1} is no column of the table").arg(name));
    for (qsizetype i = 0; i < table.header.size(); ++i)
        if (int(i) != numberColumn && int(i) != keyColumn &&
            !fields.contains(table.header[i], Qt::CaseInsensitive))
            result.warnings
                << QStringLiteral("the column \"%1\" is used nowhere in the template").arg(table.header[i]);

    // The black runs as pieces, worked out once: text as it stands, or a field's column. Each
    // row's ticket is the template with those runs filled in.
    QList<TemplatePiece> plan;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        if (runs[r].colour != PlainColour)
            continue;
        const QString& text = runs[r].text;
        qsizetype from = 0;
        forEachField(text, [&](qsizetype at, qsizetype length, const QString& name) {
            plan.append({r, text.mid(from, at - from), -1});
            plan.append({r, QString(), table.column(name)});
            from = at + length;
        });
        plan.append({r, text.mid(from), -1});
    }
    for (const TemplatePiece& piece : plan)
        runs[piece.run].text.clear();

    // The large buffers first, before the rows' many small strings come and go: the allocator
    // then need not gather freed small blocks for each of them.
    const QString block = image.isEmpty() ? EmptyBlockImage() : image;
    const BlockRows rows = ReadBlockRows(block);
    QString kept, data;
    kept.reserve(rows.marker);
    data.reserve(BlockWire::DataAreaLength);
    result.tickets.reserve(table.rows.size());
    // The rows' tickets one after the other in one string: a string a ticket would be hundreds
    // of small blocks to free.
    QString madeHex;
    madeHex.reserve(BlockWire::DataAreaLength);
    std::vector<RowTicket> made;
    made.reserve(table.rows.size());
    std::vector<int> lineOfNumber(HighestTicket + 1, 0); // by number: the line that gives it, 0 for none
    std::array<int, KeyCount> lineOfKey{};
    // One ticket's runs, filled anew for each row: its texts keep their room from row to row.
    RunList filled = runs;
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const auto row = [&table, r](int column) { return table.rows.field(r, column); };
        const int line = table.lines[r];
        RowTicket ticket;
        bool isNumber = false;
        const QStringView numberText = row(numberColumn).trimmed();
        ticket.number = ticketNumberOf(numberText, &isNumber);
        if (!isNumber || ticket.number < LowestTicket || ticket.number > HighestTicket)
            return refuse(QStringLiteral("line %1: \"%2\" is no ticket number from %3 to %4")
                              .arg(line)
                              .arg(numberText)
                              .arg(LowestTicket)
                              .arg(HighestTicket));
        if (lineOfNumber[size_t(ticket.number)])
            return refuse(QStringLiteral("line %1: ticket %2 is on line %3 already")
                              .arg(line)
                              .arg(ticket.number)
                              .arg(lineOfNumber[size_t(ticket.number)]));
        lineOfNumber[size_t(ticket.number)] = line;
        if (keyColumn >= 0 && !row(keyColumn).trimmed().isEmpty()) {
            ticket.key = keyOf(row(keyColumn).trimmed());
            if (ticket.key < 0)
                return refuse(QStringLiteral("line %1: \"%2\" is no key: print, start, in or out")
                                  .arg(line)
                                  .arg(row(keyColumn).trimmed()));
            if (lineOfKey[ticket.key])
                return refuse(QStringLiteral("line %1: the %2 key has the ticket of line %3 already")
                                  .arg(line)
                                  .arg(QLatin1String(KeyNames[ticket.key]))
                                  .arg(lineOfKey[ticket.key]));
            lineOfKey[ticket.key] = line;
        }
        for (const TemplatePiece& piece : plan)
            filled[piece.run].text.truncate(0);
        QString bad;
        for (const TemplatePiece& piece : plan) {
            QString& text = filled[piece.run].text;
            if (piece.column < 0) {
                if (!piece.literal.isEmpty())
                    text += piece.literal;
                continue;
            }
            if (!appendValueText(&text, row(piece.column), &bad))
                return refuse(
                    QStringLiteral("line %1, column \"%2\": the value holds %3, which the printer's "
                                   "code page cannot carry")
                        .arg(line)
                        .arg(table.header[piece.column], shown(bad)));
        }
        const CompileResult compiled = CompileTicket(filled, ticket.number);
        if (!compiled.ok())
            return refuse(QStringLiteral("line %1: %2").arg(line).arg(compiled.error));
        ticket.at = madeHex.size();
        ticket.digits = compiled.hex.size();
        madeHex += compiled.hex;
        made.push_back(ticket);
    }

    const auto merged = [&lineOfNumber](int number) {
        return number >= 0 && number < int(lineOfNumber.size()) && lineOfNumber[size_t(number)] != 0;
    };
    if (!rows.hasEndMarker())
        return refuse(QStringLiteral("the block has no end marker"));
    // The block less every ticket a row replaces, as Put removes them.
    int copied = 2;
    for (const BlockRow& ticket : rows.tickets) {
        if (!ticket.found() || !merged(ticket.number))
            continue;
        kept += QStringView(block).mid(copied - 1, ticket.start - copied);
        copied = ticket.end + 1;
    }
    kept += QStringView(block).mid(copied - 1, rows.marker - copied);
    int needed = 0;
    for (const RowTicket& ticket : made)
        needed += int(ticket.digits);
    const int free = BlockWire::TicketAreaDigits - int(kept.size());
    if (needed > free) {
        result.missingDigits = needed - free;
        return refuse(
            QStringLiteral("the block lacks room for the table: its %1 tickets need %2 digits, the block "
                           "has %3 for them; %4 digits are missing")
                .arg(made.size())
                .arg(needed)
                .arg(free)
                .arg(result.missingDigits));
    }

    KeyTicketArray keys = rows.keyTickets;
    for (int& key : keys)
        if (merged(key))
            key = 0; // a replaced ticket leaves its key, as with Put
    for (auto ticket = made.rbegin(); ticket != made.rend(); ++ticket)
        data += QStringView(madeHex).sliced(ticket->at, ticket->digits);
    data += kept;
    data += BlockWire::EndMarkerWord;
    for (const RowTicket& ticket : made)
        if (ticket.key >= 0)
            keys[ticket.key] = ticket.number;
    for (int key : keys)
        data += WordHex(key);
    // Filled out to the data area here, as the seal would: it then takes the digits without a copy.
    if (data.size() < BlockWire::DataAreaLength)
        data.resize(BlockWire::DataAreaLength, u'0');
    result.image = SealBlockImage(data);

    for (const RowTicket& ticket : made) {
        TicketTextChange& change = result.tickets.emplaceBack();
        change.number = ticket.number;
        change.count = 1;
        change.key = ticket.key;
        const QStringView old = rows.words(block, ticket.number);
        change.replaces = !old.isEmpty();
        const auto content = [](QStringView words) {
            if (words.size() < 2 * DigitsPerWord)
                return QStringView();
            const bool ended = isTicketEndWord(words.last(DigitsPerWord));
            return words.mid(DigitsPerWord, words.size() - (ended ? 2 : 1) * DigitsPerWord);
        };
        ChangedTicketLines(content(old), content(QStringView(madeHex).sliced(ticket.at, ticket.digits)),
                           &change.oldLines, &change.newLines);
    }
    return result;
}

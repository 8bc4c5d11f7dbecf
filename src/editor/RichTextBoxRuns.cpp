// The content of the control as runs: reading, replacing, files and the clipboard.
#include "editor/RichTextBox.h"

#include "editor/RunFormat.h"
#include "editor/RunsMime.h"
#include "rtf/Rtf.h"

#include <QHash>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <optional>
#include <vector>

namespace {
// The runs of the document between two document positions. A document holds few formats and
// many fragments: each format is turned into a run's format once.
RunList runsBetween(const QTextDocument& doc, int start, int end)
{
    RunList runs;
    // Each format of the document is converted once; the document's list is taken once.
    const QList<QTextFormat> all = doc.allFormats();
    std::vector<std::optional<TextRun>> formats(all.size());
    const auto formatOf = [&](int index) -> const TextRun& {
        std::optional<TextRun>& format = formats[size_t(index)];
        if (!format)
            format = RunFormat::fromCharFormat(all.at(index).toCharFormat());
        return *format;
    };
    const auto append = [&](const TextRun& format, QStringView text) {
        if (text.isEmpty())
            return;
        if (!runs.isEmpty() && runs.last().sameFormat(format)) {
            runs.last().text += text;
            return;
        }
        TextRun run = format;
        run.text = text.toString();
        runs.append(run);
    };
    if (start <= 0 && end >= doc.characterCount() - 1) {
        // The whole document: no fragment needs cutting, and positions (each a search of the
        // document's fragments) need not be known.
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                append(formatOf(fragment.charFormatIndex()), fragment.text());
            }
            const QTextBlock next = block.next();
            if (next.isValid())
                append(formatOf(next.charFormatIndex()), u"\r\n");
        }
        return runs;
    }
    for (QTextBlock block = doc.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = qMax(start, fragment.position());
            const int to = qMin(end, fragment.position() + fragment.length());
            if (from >= to)
                continue;
            const QString text = fragment.text();
            append(formatOf(fragment.charFormatIndex()),
                   QStringView(text).mid(from - fragment.position(), to - from));
        }
        const int separator = block.position() + block.length() - 1;
        const QTextBlock next = block.next();
        if (next.isValid() && separator >= start && separator < end)
            append(formatOf(next.charFormatIndex()), u"\r\n");
    }
    return runs;
}
} // namespace

RunList RichTextBox::Runs() const
{
    return runsBetween(*document(), 0, document()->characterCount() - 1);
}

CompileResult RichTextBox::CompileTicket(int ticketNumber) const
{
    const QTextDocument& doc = *document();
    constexpr Rgb Unknown = ~Rgb(0); // never an RGB colour
    const QList<QTextFormat> all = doc.allFormats();
    if (all.constData() != m_colouredFormats.constData() || all.size() != m_colouredFormats.size()) {
        m_colouredFormats = all;
        m_formatColours.assign(size_t(all.size()), Unknown);
    }
    const auto colourOf = [this](int index) {
        Rgb& colour = m_formatColours[size_t(index)];
        if (colour == Unknown)
            colour = RunFormat::colourOf(m_colouredFormats.at(index).toCharFormat());
        return colour;
    };
    // The text is taken in one piece and cut by the fragments' lengths: a fragment's own text
    // would be a copy each, and a block's text or position a search of the document.
    const QString text = doc.toRawText();
    const QStringView all16(text);
    TicketCompiler compiler(ticketNumber, text.size());
    qsizetype at = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const qsizetype blockStart = at;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const qsizetype length = std::min<qsizetype>(fragment.length(), all16.size() - at);
            compiler.feed(all16.sliced(at, length), colourOf(fragment.charFormatIndex()));
            at += length;
        }
        // A line break ends any token and is never a word, whatever its colour.
        if (block.next().isValid())
            compiler.feed(u"\r\n", PlainColour);
        at = std::min<qsizetype>(blockStart + block.length(), all16.size());
    }
    return compiler.finish();
}

void RichTextBox::SetRuns(const RunList& runs)
{
    replaceContent(runs, true);
}

bool RichTextBox::LoadFile(const QString& path, QString* error, QString* warning)
{
    const RtfReadResult result = ReadRtfFile(path);
    if (!result.ok()) {
        if (error)
            *error = result.error;
        return false;
    }
    if (warning)
        *warning = result.warning;
    replaceContent(result.runs, false);
    return true;
}

bool RichTextBox::SaveFile(const QString& path, QString* error) const
{
    return WriteRtfFile(path, Runs(), error);
}

namespace {
bool hasLineBreak(const QString& text)
{
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}
} // namespace

void RichTextBox::insertRunsAtCursor(QTextCursor& cursor, const RunList& runs)
{
    // A ticket alternates between a few formats: each is made once.
    QVarLengthArray<std::pair<const TextRun*, QTextCharFormat>, 8> made;
    const auto formatOf = [&](const TextRun& run) -> const QTextCharFormat& {
        for (const auto& [seen, format] : made)
            if (seen->sameFormat(run))
                return format;
        made.append({&run, RunFormat::toCharFormat(run)});
        return made.last().second;
    };
    for (const TextRun& run : runs) {
        if (run.text.isEmpty())
            continue;
        const QTextCharFormat& format = formatOf(run);
        if (!hasLineBreak(run.text)) {
            cursor.insertText(run.text, format);
            continue;
        }
        const QStringList lines = RunFormat::splitLines(run.text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(cursor.blockFormat(), format);
            if (!lines.at(i).isEmpty())
                cursor.insertText(lines.at(i), format);
        }
    }
}

void RichTextBox::replaceContent(const RunList& runs, bool caretAtEnd)
{
    // One edit and one change event, however many runs there are.
    m_suppressChange = true;
    QTextCursor c(document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    if (c.blockFormat() != QTextBlockFormat())
        c.setBlockFormat(QTextBlockFormat());
    if (c.blockCharFormat() != QTextCharFormat())
        c.setBlockCharFormat(QTextCharFormat());
    insertRunsAtCursor(c, runs);
    // The caret's paragraph keeps its glyphs once laid out: showing the caret, just below,
    // and painting it then need not shape its text again.
    (caretAtEnd ? c.block() : document()->firstBlock()).layout()->setCacheEnabled(true);
    c.endEditBlock();
    // New content starts a history of its own: undo never brings back what was there before.
    document()->clearUndoRedoStacks();
    m_suppressChange = false;
    if (!caretAtEnd)
        c.setPosition(0);
    // The editor's own caret moved along with the inserted text, so at the end it already
    // stands where it should: making it visible is all that is left. Setting it again would
    // repaint the old and the new caret's rectangles, in a viewport repainted whole anyway.
    const QTextCursor shown = textCursor();
    if (shown.position() == c.position() && shown.anchor() == c.anchor())
        ensureCursorVisible();
    else
        setTextCursor(c);
    emit Change();
}

QString RichTextBox::runsMimeType()
{
    return QStringLiteral("application/x-quillet-runs");
}

namespace {
// What word processors put on the clipboard as Rich Text Format, on Linux and through Wine.
const char* const RtfMimeTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

bool offersRtf(const QMimeData& source)
{
    for (const char* type : RtfMimeTypes)
        if (source.hasFormat(QLatin1String(type)))
            return true;
    return false;
}

// HTML shows no blank at the end of its last block, nor a line of blanks after it, yet the
// parser keeps the layout's white space there as one ("<p>A</p>\n" reads "A ").
QString withoutTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    if (end == text.size())
        return text;
    // A line that held nothing else goes with its line break.
    if (end > 0 && text.at(end - 1) == u'\n')
        --end;
    text.truncate(end);
    return text;
}

// The text another program offered: its plain text, or else the text of its Rich Text Format
// or HTML, formats left behind as they are for plain text. Nothing when it offered none.
std::optional<QString> foreignTextOf(const QMimeData& source)
{
    if (source.hasText())
        return source.text();
    for (const char* type : RtfMimeTypes) {
        if (!source.hasFormat(QLatin1String(type)))
            continue;
        const RtfReadResult read = ReadRtf(source.data(QLatin1String(type)));
        if (!read.ok())
            continue;
        QString text;
        for (const TextRun& run : read.runs)
            text += run.text;
        return text;
    }
    if (source.hasHtml()) {
        // Images stand in the text as object marks; they are no text.
        QString text = QTextDocumentFragment::fromHtml(source.html()).toPlainText();
        text.remove(QChar::ObjectReplacementCharacter);
        return withoutTrailingBlanks(text);
    }
    return std::nullopt;
}
} // namespace

bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasFormat(runsMimeType()) || source->hasText() || source->hasHtml() || offersRtf(*source);
}

void RichTextBox::insertFromMimeData(const QMimeData* source)
{
    if (source->hasFormat(runsMimeType())) {
        if (const std::optional<RunList> runs = RunsMime::decode(source->data(runsMimeType()))) {
            QTextCursor c = textCursor();
            c.beginEditBlock();
            c.removeSelectedText();
            insertRunsAtCursor(c, *runs);
            c.endEditBlock();
            setTextCursor(c);
            return;
        }
    }
    const std::optional<QString> text = foreignTextOf(*source);
    if (text && !text->isEmpty()) {
        insertForeignText(RunFormat::splitLines(*text).join(QLatin1String("\r\n")));
        return;
    }
    // An empty clipboard pastes nothing, as everywhere; one that holds something else says so.
    const QStringList offered = source->formats();
    if (offered.isEmpty())
        return;
    if (text)
        nothingPasted(QStringLiteral("Nothing was pasted: what was copied holds no text."));
    else
        nothingPasted(QStringLiteral("Nothing was pasted: what was copied is not text (it is %1).")
                          .arg(offered.join(QLatin1String(", "))));
}

void RichTextBox::nothingPasted(const QString&) {}

void RichTextBox::insertForeignText(const QString& text)
{
    InsertText(text);
}

QMimeData* RichTextBox::createMimeDataFromSelection() const
{
    const QTextCursor c = textCursor();
    auto* mime = new QMimeData;
    mime->setText(RunFormat::splitLines(c.selectedText()).join(u'\n'));
    mime->setData(runsMimeType(),
                  RunsMime::encode(runsBetween(*document(), c.selectionStart(), c.selectionEnd())));
    return mime;
}

/*
 * Converts between the document's character formats and the runs that content is exchanged as, and
 * cuts text into lines for insertion as paragraphs. A run made from a format carries no text; the
 * caller fills that in. Colour reading is shared, so a format without a usable foreground reads as
 * plain everywhere.
 */
#include "editor/RunFormat.h"

#include <QBrush>
#include <QFont>

namespace RunFormat {

Rgb colourOf(const QTextCharFormat& format)
{
    if (!format.hasProperty(QTextFormat::ForegroundBrush))
        return PlainColour;
    const QBrush brush = format.foreground();
    if (brush.style() == Qt::NoBrush)
        return PlainColour;
    return rgbOnly(brush.color().rgb());
}

QTextCharFormat toCharFormat(const TextRun& run)
{
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(QRgb(0xFF000000u | rgbOnly(run.colour))));
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    format.setFontUnderline(run.underline);
    format.setFontStrikeOut(run.strikethrough);
    if (!run.fontFamily.isEmpty())
        format.setFontFamilies(QStringList{run.fontFamily});
    // An unset size stays out of the format, so the document's default font decides it and reading
    // back finds no size.
    if (run.pointSize > 0)
        format.setFontPointSize(run.pointSize);
    return format;
}

TextRun fromCharFormat(const QTextCharFormat& format)
{
    TextRun run;
    run.colour = colourOf(format);
    // Semi-bold counts as bold too, and is written back as full bold.
    run.bold = format.fontWeight() > QFont::Medium;
    run.italic = format.fontItalic();
    run.underline = format.fontUnderline();
    run.strikethrough = format.fontStrikeOut();
    if (format.hasProperty(QTextFormat::FontFamilies))
        run.fontFamily = format.fontFamilies().toStringList().value(0);
    if (format.hasProperty(QTextFormat::FontPointSize))
        run.pointSize = format.fontPointSize();
    return run;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            lines.append(line);
            line.clear();
            // CR LF is one break: "a\r\n\rb" gives "a", "", "b".
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    // The rest is added even when empty, so there is one more line than breaks: "a\n" gives "a"
    // and "".
    lines.append(line);
    return lines;
}

} // namespace RunFormat

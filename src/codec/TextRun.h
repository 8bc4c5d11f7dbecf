#pragma once
#include "codec/Colours.h"
#include <QList>
#include <QString>

// A stretch of editor text with one format. Line breaks inside `text` are CR LF, as the
// editor reports them. The font fields are used by documents such as the tutorial; tickets
// leave them empty.
struct TextRun {
    QString text;
    Rgb colour = 0; // RGB only, see rgbOnly()
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    QString fontFamily;   // empty: the control's own font
    double pointSize = 0; // 0: the control's own size

    bool sameFormat(const TextRun& o) const
    {
        return colour == o.colour && bold == o.bold && italic == o.italic && underline == o.underline &&
               strikethrough == o.strikethrough && fontFamily == o.fontFamily && pointSize == o.pointSize;
    }
    bool operator==(const TextRun& o) const { return text == o.text && sameFormat(o); }
};

using RunList = QList<TextRun>;

// Appends text in a format, merging with the last run when the format is the same.
void appendRun(RunList& runs, const TextRun& run);

// The whole text of a run list.
QString runsText(const RunList& runs);

#pragma once
#include "codec/TextRun.h"

#include <QStringList>
#include <QTextCharFormat>

// Between the editor's character formats and the runs of the plain content model.
namespace RunFormat {
// The colour a format shows; a format without a colour reads black.
Rgb colourOf(const QTextCharFormat& format);
QTextCharFormat toCharFormat(const TextRun& run);
// The run's format fields (its text is left empty).
TextRun fromCharFormat(const QTextCharFormat& format);
// The lines of a text: CR LF, a lone CR, a lone LF and the Unicode line and paragraph separators
// all end a line.
QStringList splitLines(const QString& text);
} // namespace RunFormat

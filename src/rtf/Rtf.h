#pragma once
#include "TextRun.h"

#include <QByteArray>
#include <QString>

// Rich Text Format of our own: the writer emits plain RTF 1.x that word processors open with
// the same colours; the reader accepts what such programs write. Line breaks in runs are CR LF.
//
// Word processors end every paragraph with \par, the last one too: the reader takes a \par
// that nothing visible follows as the end of the last line, not as a line of its own, and the
// writer ends every non-empty document with one. A file that ends in the middle of a group is
// read up to its end, as word processors open it.
//
// Writing then reading gives the same runs (merged as appendRun merges them), with two
// exceptions: a lone CR or LF is written as a line break and reads back as CR LF, and a point
// size is kept in half points, as RTF holds it.

struct RtfReadResult {
    RunList runs;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Larger input is refused rather than read.
inline constexpr qsizetype RtfMaxInputSize = qsizetype(64) * 1024 * 1024;

RtfReadResult ReadRtf(const QByteArray& data);
QByteArray WriteRtf(const RunList& runs);

// Files: errors name the file and the reason. Writing is atomic (a failed write leaves any
// existing file whole).
RtfReadResult ReadRtfFile(const QString& path);
bool WriteRtfFile(const QString& path, const RunList& runs, QString* error);

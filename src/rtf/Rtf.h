#pragma once
#include "codec/TextRun.h"

#include <QByteArray>
#include <QString>

// Rich Text Format of our own: the writer emits plain RTF 1.x that word processors open with
// the same colours; the reader accepts what such programs write. Line breaks in runs are CR LF.
//
// Word processors end every paragraph with \par, the last one too: the reader takes a \par
// that nothing visible follows as the end of the last line, not as a line of its own, and the
// writer ends every document with one (an empty one too: a document without a paragraph is
// one that AbiWord cannot open). A file that ends in the middle of a group is read up to its
// end, as word processors open it, with a warning that it may have been cut short.
//
// A font name ends at ";" in the font table, and AbiWord refuses a file whose font name holds an
// escaped one: the writer gives other programs the name without it and the exact name in an
// ignorable {\*\fname}, which the reader prefers.
//
// Writing then reading gives the same runs (merged as appendRun merges them), with two
// exceptions: a lone CR or LF is written as a line break and reads back as CR LF, and a point
// size is kept in half points, as RTF holds it.

struct RtfReadResult {
    RunList runs;
    QString error;   // empty on success
    QString warning; // read, but the user should know (the file was cut short); no file name
    bool ok() const { return error.isEmpty(); }
};

// Larger input is refused rather than read.
inline constexpr qsizetype RtfMaxInputSize = qsizetype(64) * 1024 * 1024;
// A document with more text or more runs than these could never be a ticket and is refused
// rather than shown. A full block holds 1995 code words for its tickets; with a long comment
// after every code a ticket stays near 150,000 characters and a few thousand runs, and the
// tutorial, the largest document the program reads, holds about 13,000 characters. The limits
// leave room for that many times over (about 500 characters and 50 runs per code word).
inline constexpr qsizetype RtfMaxCharacters = 1000000;
inline constexpr qsizetype RtfMaxRuns = 100000;

RtfReadResult ReadRtf(const QByteArray& data);
QByteArray WriteRtf(const RunList& runs);

// Files: errors name the file and the reason. A FIFO, device or folder is refused without being
// opened. Writing is safe (WriteFileSafely: a failed write leaves any existing file whole).
RtfReadResult ReadRtfFile(const QString& path);
bool WriteRtfFile(const QString& path, const RunList& runs, QString* error);

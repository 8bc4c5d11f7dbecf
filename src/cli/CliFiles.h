#pragma once
#include "block/BlockFile.h"
#include "rtf/Rtf.h"

#include <QString>

// The files of quillet-cli's verbs. A file name of "-" is standard input where the verb reads
// and standard output where it writes; the messages then name the stream.
namespace Cli {
bool isStandardStream(const QString& path);
// The file as messages name it: the path, or "standard input"/"standard output" for "-".
QString inputName(const QString& path);
QString outputName(const QString& path);

BlockFileRead readBlock(const QString& path);
bool writeBlock(const QString& path, const QString& image, QString* error);
RtfReadResult readTicket(const QString& path);
// Warns on standard error, as of the ticket file, when it was read with a warning (cut short).
void warnIfCutShort(const QString& path, const RtfReadResult& ticket);
bool writeTicket(const QString& path, const RunList& runs, QString* error);

// What is wrong with a block that could be read, as the window warns of it; empty when
// nothing is. The message begins with the file's shown name.
QString blockDamage(const QString& shownName, const QString& image);
// Warns on standard error when the block is damaged.
void warnIfDamaged(const QString& shownName, const QString& image);
} // namespace Cli

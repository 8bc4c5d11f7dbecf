/*
 * Sends a verb's file arguments either to the block and ticket file functions or, for "-", to the
 * process's standard streams. Readers return a result that carries its own error text, while
 * writers return false and leave the message in *error. The damage checks work on an image already
 * read: they describe or warn, and leave it to the verb whether to go on.
 */
#include "cli/CliFiles.h"

#include "block/BlockImage.h"
#include "cli/Cli.h"

#include <QFile>

#include <unistd.h>

namespace {
const QString StandardInput = QStringLiteral("standard input");
const QString StandardOutput = QStringLiteral("standard output");

// Writes the bytes after anything the verb has printed already, so that the order holds.
bool writeStandardOutput(const QByteArray& bytes, QString* error)
{
    return Cli::writeOut(bytes, error);
}
} // namespace

namespace Cli {
bool isStandardStream(const QString& path)
{
    return path == QLatin1String("-");
}

QString inputName(const QString& path)
{
    return isStandardStream(path) ? StandardInput : path;
}

QString outputName(const QString& path)
{
    return isStandardStream(path) ? StandardOutput : path;
}

BlockFileRead readBlock(const QString& path)
{
    if (!isStandardStream(path))
        return ReadBlockFile(path);
    // The block file reader's own rules, on the stream the shell gave us.
    QFile in;
    // A QFile opened on a descriptor does not close it by default, so standard input stays open
    // after this object is gone.
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly)) {
        BlockFileRead read;
        read.error = QStringLiteral("Cannot open standard input: %1").arg(in.errorString());
        return read;
    }
    return ReadBlockFrom(in, StandardInput);
}

bool writeBlock(const QString& path, const QString& image, QString* error)
{
    if (!isStandardStream(path))
        return WriteBlockFile(path, image, error);
    // The image goes out as one byte per character, followed by a CR LF that is not part of the
    // image.
    return writeStandardOutput(image.toLatin1() + "\r\n", error);
}

RtfReadResult readTicket(const QString& path)
{
    if (!isStandardStream(path))
        return ReadRtfFile(path);
    RtfReadResult result;
    QFile in;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot open standard input: %1").arg(in.errorString());
        return result;
    }
    // Read in pieces up to the limit, so that an endless stream is refused, not held.
    QByteArray data;
    // The limit itself is allowed, hence <=: at exactly the limit one more read finds out whether
    // the stream goes on. Data can thus pass the limit by at most one piece of 65536 bytes before
    // the loop stops.
    while (data.size() <= RtfMaxInputSize) {
        const QByteArray piece = in.read(1 << 16);
        if (piece.isEmpty())
            break;
        data += piece;
    }
    // read() gives an empty piece both at the end and on failure, so only the error state tells
    // them apart. Checked first, so that a failed read is not reported as empty input.
    if (in.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read standard input: %1").arg(in.errorString());
        return result;
    }
    if (data.size() > RtfMaxInputSize) {
        result.error = QStringLiteral("Cannot read standard input: it is larger than %1 MiB")
                           .arg(RtfMaxInputSize / (1024 * 1024));
        return result;
    }
    if (data.isEmpty()) {
        result.error = QStringLiteral("Cannot read standard input: it is empty");
        return result;
    }
    result = ReadRtf(data);
    if (!result.ok())
        result.error = QStringLiteral("Cannot read standard input: %1").arg(result.error);
    return result;
}

void warnIfCutShort(const QString& path, const RtfReadResult& ticket)
{
    if (ticket.warning.isEmpty())
        return;
    // Text still buffered for standard output goes first, so that the warning follows it when both
    // reach one terminal.
    out().flush();
    err() << QStringLiteral("quillet-cli: %1: warning: %2").arg(inputName(path), ticket.warning) << Qt::endl;
}

bool writeTicket(const QString& path, const RunList& runs, QString* error)
{
    if (!isStandardStream(path))
        return WriteRtfFile(path, runs, error);
    return writeStandardOutput(WriteRtf(runs), error);
}

QString blockDamage(const QString& shownName, const QString& image)
{
    if (const QString problem = BlockImageProblem(image); !problem.isEmpty())
        return QStringLiteral("%1 is damaged: %2").arg(shownName, problem);
    // Check words are compared only for an image in which BlockImageProblem found nothing, so the
    // more basic damage is the one reported.
    const CheckWordReport check = CheckBlockImage(image);
    if (!check.matches())
        return QStringLiteral(
                   "%1: check word mismatch: the file says %2, the data gives %3; the block may be "
                   "damaged")
            .arg(shownName, check.stored, check.computed);
    return QString();
}

void warnIfDamaged(const QString& shownName, const QString& image)
{
    if (const QString damage = blockDamage(shownName, image); !damage.isEmpty())
        warn(damage);
}
} // namespace Cli

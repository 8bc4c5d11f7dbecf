/*
 * Checks a captured download against the form the printer expects, and builds the same form for
 * sending. CheckDownload() stops at the first fault in the image's form, since later steps index
 * into it, but a wrong check word or trailer is only noted, so both are reported together.
 */
#include "sim/DownloadCheck.h"

#include "codec/CodeWords.h"

namespace {
bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Searches from up to but not including to; -1 means that all were digits.
qsizetype firstNonHex(const QByteArray& text, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (!isHex(text[i]))
            return i;
    return -1;
}

} // namespace

QByteArray TransmissionStream(const QString& image)
{
    return image.toLatin1() + BlockWire::trailer();
}

DownloadCheck CheckDownload(const QByteArray& stream)
{
    DownloadCheck check;
    QStringList& f = check.findings;
    f << QStringLiteral("received %1 characters (a download has %2)")
             .arg(stream.size())
             .arg(CapturedStreamLength);
    if (stream.isEmpty() || stream[0] != ':') {
        f << QStringLiteral("error: the download does not begin with \":\"");
        return check;
    }
    if (stream.size() < BlockWire::ImageLength) {
        f << QStringLiteral("error: the block image is cut short at %1 of %2 characters")
                 .arg(stream.size())
                 .arg(BlockWire::ImageLength);
        return check;
    }
    const qsizetype bad = firstNonHex(stream, 1, BlockWire::ImageLength);
    if (bad >= 0) {
        // The index counts from 0 and the message from 1, so index 1 is reported as character 2.
        f << QStringLiteral("error: character %1 of the block image is 0x%2, not a hexadecimal digit")
                 .arg(bad + 1)
                 .arg(uchar(stream[bad]), 2, 16, QLatin1Char('0'));
        return check;
    }
    // Set before the last two checks, so a caller gets the image even when ok stays false.
    check.image = QString::fromLatin1(stream.left(BlockWire::ImageLength));
    f << QStringLiteral("block image: \":\" and 8006 hexadecimal digits");
    bool ok = true;
    // After ":" come 8000 data digits at 1 to 8000, two digits the sum leaves out, then the check
    // word at 8003 to 8006.
    const QString stored = check.image.mid(8003, 4).toUpper();
    const QString computed = Crc16OfHex(check.image.mid(1, 8000));
    if (stored == computed) {
        f << QStringLiteral("check word %1 matches the data").arg(stored);
    } else {
        f << QStringLiteral("error: check word %1 does not match the data (%2)").arg(stored, computed);
        ok = false;
    }
    // Everything after the image is compared, so missing and extra characters both fail.
    if (stream.mid(BlockWire::ImageLength) == BlockWire::trailer()) {
        f << QStringLiteral("trailer: \"FF\" 181 times");
    } else {
        f << QStringLiteral("error: the trailer is not \"FF\" 181 times (%1 characters follow the image)")
                 .arg(stream.size() - BlockWire::ImageLength);
        ok = false;
    }
    check.ok = ok;
    return check;
}

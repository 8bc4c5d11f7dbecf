/*
 * Turns a list of runs into a byte stream and back. A marker and a count come first, then five
 * fields for each run. Both directions must use the same field order, field types and stream
 * version, so a change to one needs the same change in the other.
 */
#include "editor/RunsMime.h"

#include <QDataStream>
#include <QIODevice>

namespace {
constexpr quint32 Magic = 0x51524E31; // "QRN1"
constexpr quint8 Bold = 1, Italic = 2, Underline = 4, Strikethrough = 8;
} // namespace

namespace RunsMime {

QByteArray encode(const RunList& runs)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << Magic << quint32(runs.size());
    for (const TextRun& run : runs) {
        // The four styles share one byte: bold with underline gives 1 | 4 = 5.
        const quint8 flags = (run.bold ? Bold : 0) | (run.italic ? Italic : 0) |
                             (run.underline ? Underline : 0) | (run.strikethrough ? Strikethrough : 0);
        out << run.text << quint32(rgbOnly(run.colour)) << flags << run.fontFamily << run.pointSize;
    }
    return data;
}

std::optional<RunList> decode(const QByteArray& data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, count = 0;
    in >> magic >> count;
    // A run takes several bytes, so a count above the data's size cannot be true.
    if (in.status() != QDataStream::Ok || magic != Magic || count > quint32(data.size()))
        return std::nullopt;
    RunList runs;
    for (quint32 i = 0; i < count; ++i) {
        TextRun run;
        quint32 colour = 0;
        quint8 flags = 0;
        in >> run.text >> colour >> flags >> run.fontFamily >> run.pointSize;
        // Data cut short gives nothing, not the runs read so far.
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        run.colour = rgbOnly(colour);
        run.bold = flags & Bold;
        run.italic = flags & Italic;
        run.underline = flags & Underline;
        run.strikethrough = flags & Strikethrough;
        runs.append(run);
    }
    return runs;
}

} // namespace RunsMime

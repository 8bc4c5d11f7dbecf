#include "rtf/RtfCodePage.h"

#include "codec/Cp1252.h"

#include <QStringDecoder>

int RtfCodePage::forCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000; // Mac Roman
    case 128:
        return 932; // Shift-JIS
    case 129:
        return 949; // Hangul
    case 134:
        return 936; // GB 2312
    case 136:
        return 950; // Big5
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 163:
        return 1258; // Vietnamese
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    case 204:
        return 1251; // Cyrillic
    case 222:
        return 874; // Thai
    case 238:
        return 1250; // Central European
    case 255:
        return 437; // OEM
    default:
        return 0; // ANSI, default, symbol and the rest: the document's code page
    }
}

RtfByteDecoder::RtfByteDecoder() = default;
RtfByteDecoder::~RtfByteDecoder() = default;

QStringDecoder* RtfByteDecoder::decoderFor(int codePage)
{
    auto it = m_decoders.find(codePage);
    if (it != m_decoders.end())
        return it->second.get();
    if (m_decoders.size() >= MaxCodePages)
        return nullptr;
    std::unique_ptr<QStringDecoder> decoder;
    const QByteArray number = QByteArray::number(codePage);
    const QByteArray names[] = {"windows-" + number, "cp" + number, "ibm" + number};
    for (const QByteArray& name : names) {
        // Stateless: each run of bytes is decoded on its own, so a broken sequence cannot
        // swallow the text that follows it.
        auto candidate =
            std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (candidate->isValid()) {
            decoder = std::move(candidate);
            break;
        }
    }
    if (codePage == 10000 && !decoder)
        decoder = std::make_unique<QStringDecoder>("macintosh", QStringConverter::Flag::Stateless);
    if (decoder && !decoder->isValid())
        decoder.reset();
    return m_decoders.emplace(codePage, std::move(decoder)).first->second.get();
}

QString RtfByteDecoder::decode(const QByteArray& bytes, int codePage)
{
    if (codePage == RtfCodePage::Windows1252)
        return Cp1252::decode(bytes);
    if (codePage != RtfCodePage::Latin1) {
        if (QStringDecoder* decoder = decoderFor(codePage))
            return decoder->decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

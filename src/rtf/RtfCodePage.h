#pragma once
#include <QByteArray>
#include <QString>

#include <map>
#include <memory>

class QStringDecoder;

// The code pages that \'hh bytes are read in: the document's \ansicpg, or a font's \fcharset.
namespace RtfCodePage {
inline constexpr int Windows1252 = 1252;
inline constexpr int Latin1 = 28591;

// The Windows code page of an RTF character set; 0 when the set means "the document's own".
int forCharset(int charset);
} // namespace RtfCodePage

// Decodes byte runs in any code page, keeping one decoder per code page. Windows-1252 is
// decoded by our own table; a code page Qt does not know is read as Latin-1. Finding a decoder
// is slow and each is kept, so at most MaxCodePages code pages are looked up: a real document
// uses one or two, and in a crafted one with thousands the later ones are read as Latin-1.
class RtfByteDecoder {
public:
    RtfByteDecoder();
    ~RtfByteDecoder();
    QString decode(const QByteArray& bytes, int codePage);
    static constexpr std::size_t MaxCodePages = 32;

private:
    QStringDecoder* decoderFor(int codePage);
    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;
};

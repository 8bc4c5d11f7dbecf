#include "codec/DescriptionFiles.h"

#include "codec/Cp1252.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>

// Which encoding a description file is in. Windows-1252 text is valid UTF-8 only by accident:
// a letter from 0xC2-0xF4 must be followed by one to three bytes from 0x80-0xBF, mostly
// punctuation and symbols in Windows-1252 ("é…”", "ßµ"). Read as UTF-8, such a pair becomes a
// character of some other script standing inside a Latin word ("Grߵ", "caf酔"), where real
// UTF-8 text writes a foreign script in words of its own ("выход", "10 Ω").

namespace {
bool startsWith(const QByteArray& bytes, const char* mark, qsizetype size)
{
    return bytes.size() >= size && QByteArrayView(bytes).first(size) == QByteArrayView(mark, size);
}

bool inWord(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Scripts that say nothing of a word's language (digits, marks, symbols).
bool neutral(QChar::Script script)
{
    return script == QChar::Script_Common || script == QChar::Script_Inherited ||
           script == QChar::Script_Unknown;
}

bool punctuation(QChar c)
{
    return c.category() >= QChar::Punctuation_Connector && c.category() <= QChar::Punctuation_Other;
}

// Whether the bytes of one UTF-8 character read as plausible Windows-1252: letters, then perhaps
// punctuation that ends the word ("ßµ" inside a word, "é…”" at its end), never a control or a
// symbol ("Î©" is the UTF-8 of "Ω", not a Windows-1252 word).
bool plausibleCp1252(char32_t c, bool letterFollows)
{
    const QString read = Cp1252::decode(QString::fromUcs4(&c, 1).toUtf8());
    qsizetype i = 0;
    while (i < read.size() && read[i].isLetter())
        ++i;
    if (i == 0)
        return false;
    const qsizetype letters = i;
    while (i < read.size() && punctuation(read[i]))
        ++i;
    return i == read.size() && (letters == read.size() || !letterFollows);
}

// Whether text that is valid UTF-8 reads better as the Windows-1252 of the same bytes: more of
// its characters are of a script that stands only beside other scripts' letters in a word, yet
// read as Windows-1252 letters, than are ordinary characters beyond ASCII.
bool readsAsCp1252(const QString& text)
{
    const QList<uint> chars = text.toUcs4(); // code points
    const qsizetype n = chars.size();
    struct Word {
        qsizetype begin, end;
        QSet<QChar::Script> scripts;
    };
    QList<Word> words;
    QSet<QChar::Script> ownWords; // scripts that some word is written in alone
    for (qsizetype i = 0; i < n;) {
        if (!inWord(chars[i])) {
            ++i;
            continue;
        }
        Word word{i, i, {}};
        while (word.end < n && inWord(chars[word.end])) {
            const QChar::Script script = QChar::script(chars[word.end]);
            if (QChar::isLetterOrNumber(chars[word.end]) && !neutral(script))
                word.scripts.insert(script);
            ++word.end;
        }
        if (word.scripts.size() == 1)
            ownWords += word.scripts;
        i = word.end;
        words.append(std::move(word));
    }

    qsizetype asCp1252 = 0, asUtf8 = 0;
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (chars[i] < 0x80)
            continue;
        while (w < words.size() && words[w].end <= i)
            ++w;
        const bool inMixedWord = w < words.size() && words[w].begin <= i && words[w].scripts.size() > 1;
        const QChar::Script script = QChar::script(chars[i]);
        const bool foreign =
            inMixedWord && script != QChar::Script_Latin && !neutral(script) && !ownWords.contains(script);
        const bool letterFollows = i + 1 < n && QChar::isLetterOrNumber(chars[i + 1]);
        if (foreign && plausibleCp1252(chars[i], letterFollows))
            ++asCp1252;
        else
            ++asUtf8;
    }
    return asCp1252 > asUtf8;
}

DescriptionText utf16(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    DescriptionText decoded;
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    decoded.text = decoder(QByteArrayView(bytes).sliced(2));
    if (decoder.hasError()) {
        decoded.text.clear();
        decoded.refusal = QStringLiteral("it is not valid UTF-16 text, as its byte-order mark says.");
        return decoded;
    }
    decoded.crLineEnds = decoded.text.contains(u'\r');
    return decoded;
}
} // namespace

DescriptionText DecodeDescriptionText(const QByteArray& bytes)
{
    // Notepad's "Unicode" and "Unicode big endian" begin with their byte-order mark.
    if (startsWith(bytes, "\xFF\xFE", 2))
        return utf16(bytes, QStringConverter::Utf16LE);
    if (startsWith(bytes, "\xFE\xFF", 2))
        return utf16(bytes, QStringConverter::Utf16BE);
    DescriptionText decoded;
    // Without a mark, the first character of a code line (a digit) still comes with a zero byte
    // beside it, which no 8-bit text has; which of the two orders it is cannot be told for sure.
    if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) {
        decoded.refusal = QStringLiteral("it is UTF-16 text without a byte-order mark, which cannot be read. "
                                         "Save it as UTF-8, Windows-1252 or Unicode (UTF-16 with its mark).");
        return decoded;
    }
    const QByteArray body = startsWith(bytes, "\xEF\xBB\xBF", 3) ? bytes.mid(3) : bytes;
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    decoded.text = utf8(body);
    const bool ascii = std::none_of(body.cbegin(), body.cend(), [](char b) { return uchar(b) >= 0x80; });
    if (utf8.hasError() || (!ascii && body.size() == bytes.size() && readsAsCp1252(decoded.text)))
        decoded.text = Cp1252::decode(body);
    decoded.crLineEnds = body.contains('\r');
    return decoded;
}

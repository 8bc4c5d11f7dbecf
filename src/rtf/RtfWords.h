#pragma once
#include <string_view>

// The control words the reader acts on. Every other word is skipped.
enum class RtfWord {
    Unknown,
    // text
    Par,
    Line,
    Tab,
    Unicode,
    Character,
    Bin,
    // destinations
    FontTable,
    ColourTable,
    SkippedDestination,
    // document
    AnsiCodePage,
    Mac,
    Pc,
    Pca,
    DefaultFont,
    // character format
    Plain,
    Bold,
    Italic,
    Strike,
    Underline,
    UnderlineNone,
    Colour,
    Font,
    FontSize,
    UnicodeSkip,
    // tables
    FontCharset,
    FontCodePage,
    FontName, // {\*\fname}: a font's own name, where the table's cannot hold it
    Red,
    Green,
    Blue,
};

struct RtfWordInfo {
    RtfWord word = RtfWord::Unknown;
    char16_t character = 0; // for RtfWord::Character
};

RtfWordInfo LookUpRtfWord(std::string_view name);

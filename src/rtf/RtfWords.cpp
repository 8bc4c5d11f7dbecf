/*
 * Maps the name of an RTF control word to the action the reader takes, so that many spellings can
 * share one case in the parser. The name arrives without its backslash and number: \b0 is looked
 * up as "b", and the parser applies the 0 itself. Matching is exact and case-sensitive, and the
 * table is built on the first lookup and only read after that.
 */
#include "rtf/RtfWords.h"

#include <unordered_map>

namespace {
using Table = std::unordered_map<std::string_view, RtfWordInfo>;

// The keys are views that copy no characters, so each name must be a string literal or otherwise
// outlive the table.
Table makeTable()
{
    Table t;
    for (const char* w : {"par", "sect", "row"})
        t[w] = {RtfWord::Par};
    // Unlike \par, these are not taken off the end of the text: a closing \page leaves its line
    // break.
    for (const char* w : {"line", "page"})
        t[w] = {RtfWord::Line};
    // With "row" above, a table becomes tabbed lines: a\cell b\cell\row reads as "a", tab, "b",
    // tab, line break.
    for (const char* w : {"tab", "cell", "nestcell"})
        t[w] = {RtfWord::Tab};
    t["u"] = {RtfWord::Unicode};
    // The parser handles this before it looks at the destination, because the raw bytes after \bin
    // may hold braces that would upset the group count even in skipped groups.
    t["bin"] = {RtfWord::Bin};
    const std::pair<const char*, char16_t> characters[] = {
        {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005},
    };
    for (const auto& [w, c] : characters)
        t[w] = {RtfWord::Character, c};
    t["fonttbl"] = {RtfWord::FontTable};
    t["colortbl"] = {RtfWord::ColourTable};
    // Destinations that hold no text of the document.
    for (const char* w : {"stylesheet",
                          "info",
                          "pict",
                          "object",
                          "header",
                          "headerl",
                          "headerr",
                          "headerf",
                          "footer",
                          "footerl",
                          "footerr",
                          "footerf",
                          "footnote",
                          "fldinst",
                          "filetbl",
                          "listtable",
                          "listoverridetable",
                          "revtbl",
                          "rsidtbl",
                          "xe",
                          "tc",
                          "txe",
                          "private",
                          "nonshppict",
                          "themedata",
                          "colorschememapping",
                          "datastore",
                          "latentstyles",
                          "generator",
                          "mmathPr",
                          "pgdsctbl",
                          "docvar",
                          "bkmkstart",
                          "bkmkend",
                          "template",
                          "userprops",
                          "xmlnstbl",
                          "fchars",
                          "lchars",
                          "pntxta",
                          "pntxtb",
                          "atnid",
                          "atnauthor",
                          "annotation",
                          "comment",
                          "formfield",
                          "datafield"})
        t[w] = {RtfWord::SkippedDestination};
    t["ansicpg"] = {RtfWord::AnsiCodePage};
    t["mac"] = {RtfWord::Mac};
    t["pc"] = {RtfWord::Pc};
    t["pca"] = {RtfWord::Pca};
    t["deff"] = {RtfWord::DefaultFont};
    t["plain"] = {RtfWord::Plain};
    t["b"] = {RtfWord::Bold};
    t["i"] = {RtfWord::Italic};
    t["strike"] = {RtfWord::Strike};
    t["striked"] = {RtfWord::Strike};
    // Every underline style reads as a plain underline, and a parameter of 0 on any of them turns
    // it off.
    for (const char* w :
         {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
          "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
        t[w] = {RtfWord::Underline};
    t["ulnone"] = {RtfWord::UnderlineNone};
    t["cf"] = {RtfWord::Colour};
    // In the font table this starts an entry; in the text it selects one.
    t["f"] = {RtfWord::Font};
    t["fs"] = {RtfWord::FontSize};
    t["uc"] = {RtfWord::UnicodeSkip};
    t["fcharset"] = {RtfWord::FontCharset};
    t["cpg"] = {RtfWord::FontCodePage};
    // Takes effect only straight after \* inside a font entry.
    t["fname"] = {RtfWord::FontName};
    t["red"] = {RtfWord::Red};
    t["green"] = {RtfWord::Green};
    t["blue"] = {RtfWord::Blue};
    return t;
}
} // namespace

RtfWordInfo LookUpRtfWord(std::string_view name)
{
    static const Table table = makeTable();
    const auto it = table.find(name);
    // An unlisted name gives RtfWord::Unknown, which the parser passes over.
    return it == table.end() ? RtfWordInfo() : it->second;
}

/*
 * Writes lists of text runs as RTF, reads RTF back into runs and compares the two, also taking in
 * RTF saved by other programs and input that is damaged, oversized or not a file at all. Most
 * cases are rows of a table: a "_data" slot fills the columns and the slot of the same name
 * fetches one row at a time. Byte-level cases go straight to ReadRtf and WriteRtf, while the file
 * cases go through ReadRtfFile and WriteRtfFile in a temporary folder. Runs are compared as
 * printed lines, so an expected list must already be merged the way the reader merges it, unless
 * it goes through normalised first.
 */
#include "FaultyWorld.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "rtf/Rtf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>

// Lets a RunList travel in a QVariant, which is how addColumn and QFETCH carry the values of a
// row.
Q_DECLARE_METATYPE(RunList)

namespace {
// The styles are letters looked up by presence, so their order doesn't matter and "biu" equals
// "bui". An empty font and size 0 stand for a run that names no font of its own, and readBack
// expects exactly these values back.
TextRun run(const QString& text, Rgb colour = PlainColour, const QString& styles = QString(),
            const QString& font = QString(), double size = 0)
{
    TextRun r;
    r.text = text;
    r.colour = colour;
    r.bold = styles.contains(u'b');
    r.italic = styles.contains(u'i');
    r.underline = styles.contains(u'u');
    r.strikethrough = styles.contains(u's');
    r.fontFamily = font;
    r.pointSize = size;
    return r;
}

// Runs as the reader gives them: adjacent runs of one format merged, empty ones dropped.
RunList normalised(const RunList& runs)
{
    // Goes through appendRun rather than copying the list, so that the expected side follows the
    // same merging rule as the runs it is compared with.
    RunList out;
    for (const TextRun& r : runs)
        appendRun(out, r);
    return out;
}

// One line per run, so that a failing comparison shows where the runs differ.
QString describe(const RunList& runs)
{
    QStringList lines;
    for (const TextRun& r : runs) {
        QString text = r.text;
        // A raw line break would spread one run over several lines of the failure message and hide
        // which break characters it holds.
        text.replace(u'\r', QLatin1String("<CR>")).replace(u'\n', QLatin1String("<LF>"));
        QString styles;
        styles += r.bold ? u'b' : u'-';
        styles += r.italic ? u'i' : u'-';
        styles += r.underline ? u'u' : u'-';
        styles += r.strikethrough ? u's' : u'-';
        // The strings go in through one call of arg, which fills all the places in a single pass:
        // a "%1" inside the run's text stays as it is. The colour is padded to six digits, so 0xFF
        // prints as #0000ff.
        lines << QStringLiteral("[%1] #%2 %3 '%4' %5")
                     .arg(text, QString::number(r.colour, 16).rightJustified(6, u'0'), styles, r.fontFamily,
                          QString::number(r.pointSize));
    }
    return lines.join(u'\n');
}

// RTF_FIXTURES has to be a string literal set by the build. A missing file ends the whole run
// through qFatal, since QVERIFY by default leaves with a bare return, which a function that gives
// back a value can't use.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(RTF_FIXTURES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}
} // namespace

// Has no fields and no init or cleanup slot, so the tests share nothing and can be run singly or
// in another order. Each "_data" slot must keep the name of its test, as Qt Test pairs them by
// name.
class TestRtf : public QObject {
    Q_OBJECT
private slots:
    void readBack_data();
    void readBack();
    void writerOutputIsPlainRtf();
    void wordProcessorsOpenWhatIsWritten_data();
    void wordProcessorsOpenWhatIsWritten();
    void otherWriters_data();
    void otherWriters();
    void controlWords_data();
    void controlWords();
    void colours_data();
    void colours();
    void malformed_data();
    void malformed();
    void tooLarge();
    void files();
    void failedWriteKeepsOldFile();
    void fullDiskKeepsOldFile();
    void specialFilesAreRefused_data();
    void specialFilesAreRefused();
    void textThatCouldNeverBeATicket_data();
    void textThatCouldNeverBeATicket();
    void tutorialOpens();
    void readLargeDocument();
};

void TestRtf::readBack_data()
{
    QTest::addColumn<RunList>("runs");
    QTest::newRow("empty document") << RunList{};
    QTest::newRow("every colour, line breaks in each") << RunList{
        run("Plain ÷", PlainColour),         run("¬\r\n", SeparatorColour), run("A065", AsciiTokenColour),
        run("C007\r\n", ControlTokenColour), run("P012", PrintTokenColour), run("x", 0x123456)};
    QTest::newRow("styles and their ends") << RunList{run("b", 0, "b"),
                                                      run("i", 0, "i"),
                                                      run("u", 0, "u"),
                                                      run("s", 0, "s"),
                                                      run("all", 0, "bius"),
                                                      run("none"),
                                                      run("bu", ControlTokenColour, "bu"),
                                                      run("end")};
    QTest::newRow("line breaks first, last, doubled and alone")
        << RunList{run("\r\n\r\nfirst\r\n\r\n"), run("\r\n", ControlTokenColour), run("last\r\n\r\n")};
    QTest::newRow("only a line break") << RunList{run("\r\n")};
    // U+0081 has no character assigned to it in Windows-1252 and must survive all the same.
    QTest::newRow("Windows-1252 above 127") << RunList{run("é ü € — ‚ ÿ ¬ ÷ \u00A0 \u0081 Ÿ")};
    QTest::newRow("beyond Windows-1252")
        << RunList{run(QStringLiteral("Ω 中 \U0001F600 \u8000 \uFFFD \u0080 \u7FFF"), PrintTokenColour)};
    // The text spells out escapes and control words; it has to come back letter for letter, not as
    // a line break or an accented letter.
    QTest::newRow("RTF's own characters")
        << RunList{run("{\\}\\par {x}\\'e9 ; \\u8364?", ControlTokenColour)};
    QTest::newRow("tabs and control characters") << RunList{run(QStringLiteral("a\tb\t\x01\x1f\x7f"))};
    // A control word swallows one blank after it and takes a following digit or minus sign as its
    // number. Without a delimiter, "7" after \cf1 would read as \cf17, and the first of two
    // leading blanks would be lost.
    QTest::newRow("text that looks like a delimiter")
        << RunList{run(" leading blank", ControlTokenColour), run("7 digit after word"), run("-", 0x00A000),
                   run("  two blanks  ")};
    // Runs without a font stand after runs with one: the reader must return to the empty family
    // and size 0, not report the font before or the one the writer falls back on.
    QTest::newRow("fonts and sizes") << RunList{
        run("arial 12", 0, "", "Arial", 12), run("own font"), run("times", 0, "b", "Times New Roman", 10.5),
        run("courier sized", 0xFF, "", "Courier New", 9), run("own again", 0xFF)};
    QTest::newRow("font names beyond ASCII and with RTF's characters") << RunList{
        run("a", 0, "", QStringLiteral("Ω Sans"), 10), run("b", 0, "", QStringLiteral("Café {\\} Mono"))};
    // A plain ";" ends an entry of the font table and would cut the name short. "Foo;Bar" and "Foo
    // Bar" must also stay two different fonts.
    QTest::newRow("font names with ';'")
        << RunList{run("a", 0, "", QStringLiteral("Foo;Bar"), 10), run("b", 0, "", QStringLiteral(";Lead;")),
                   run("c", 0, "", QStringLiteral("Foo Bar"))};
    QString longText;
    // Long enough to make the writer break its lines many times, among blanks, escapes and braces.
    // The reader ignores line breaks in the source, so a break must neither eat a blank nor split
    // an escape.
    for (int i = 0; i < 300; ++i)
        longText += QStringLiteral("word%1 é€{}\\ Ω ").arg(i);
    QTest::newRow("long lines") << RunList{run(longText), run(longText, ControlTokenColour, "b")};
}

void TestRtf::readBack()
{
    QFETCH(RunList, runs);
    const QByteArray rtf = WriteRtf(runs);
    const RtfReadResult read = ReadRtf(rtf);
    QVERIFY2(read.ok(), qPrintable(read.error));
    // Compared as text first, because a failure then shows the runs line by line. The comparison
    // of the runs themselves follows as the stricter one: the printed point size is rounded to six
    // digits.
    QCOMPARE(describe(read.runs), describe(normalised(runs)));
    QCOMPARE(read.runs, normalised(runs));
    QCOMPARE(WriteRtf(runs), rtf); // deterministic
}

void TestRtf::writerOutputIsPlainRtf()
{
    QString longText;
    for (int i = 0; i < 500; ++i)
        longText += QStringLiteral("é€Ω\\x");
    // The three colours are listed in the order in which the colour table below must number them,
    // so changing the order of these runs changes the expected table and the \cf numbers.
    const RunList runs{run("A065", AsciiTokenColour), run("café € Ω {\\}\t\r\n", PlainColour, "bius"),
                       run(longText, SeparatorColour)};
    const QByteArray rtf = WriteRtf(runs);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0"));
    // The lone ";" at the start is entry 0, the automatic colour. The runs' colours follow in
    // order of first use: 1 for the token, 2 for black, 3 for the separator.
    QVERIFY(rtf.contains(
        "{\\colortbl;\\red255\\green0\\blue255;\\red0\\green0\\blue0;\\red0\\green160\\blue0;}"));
    for (const char* piece :
         {"\\cf1 A065", "\\cf2\\b\\i\\ul\\strike caf\\'e9 \\'80 \\u937? \\{\\\\\\}\\tab\\par",
          "\\b0\\i0\\ulnone\\strike0"})
        QVERIFY2(rtf.contains(piece), piece);
    // The last run doesn't end in a line break, yet the document closes with \par. The reader
    // takes that final \par as the end of the last line and adds no line for it.
    QVERIFY(rtf.trimmed().endsWith("\\par\r\n}"));
    // Splitting at the line feed leaves the carriage return on the line, so it counts towards the
    // 120 bytes and has to be let through below. No other control character may appear, a raw tab
    // included.
    for (const QByteArray& line : rtf.split('\n')) {
        QVERIFY2(line.size() <= 120, line.constData());
        for (char c : line)
            QVERIFY(uchar(c) < 0x80 && (uchar(c) >= 0x20 || c == '\r'));
    }
}

// What the writer writes opens in AbiWord, as a user takes a ticket file there, and what
// AbiWord saves of it reads back with the same text and colours. An empty ticket was written
// without a paragraph and AbiWord refused it; an escaped ";" in a font name makes it refuse the
// whole file, so the writer does not give it one.
void TestRtf::wordProcessorsOpenWhatIsWritten_data()
{
    QTest::addColumn<RunList>("runs");
    QTest::addColumn<QByteArray>("written"); // a part of what the writer writes

    // Without runs there is still one paragraph, \pard\par, before the closing brace.
    QTest::newRow("empty ticket") << RunList{} << QByteArray("\\pard\\par\r\n}");
    QTest::newRow("a ticket") << RunList{run("Hi÷¬\r\n", PlainColour),
                                         run("C007", ControlTokenColour),
                                         run(" CUT THE PAPER", SeparatorColour),
                                         run("\r\n"),
                                         run("P010", PrintTokenColour),
                                         run("A013", AsciiTokenColour),
                                         run("\r\ncafé € {x}\\", PlainColour)}
                              << QByteArray("\\cf2 C007");
    // The writer gives the full name in a \fname group, with the ";" as the hex escape \'3b, and
    // then a plain name without it, FooBar, which ends at the real ";" of the entry.
    QTest::newRow("font name with ';'")
        << RunList{run("Foo", 0, "", QStringLiteral("Foo;Bar"), 12), run(" plain")}
        << QByteArray("\\'3bBar}FooBar;}"); // after "{\\*\\fname Foo", a line break perhaps between
}

void TestRtf::wordProcessorsOpenWhatIsWritten()
{
    QFETCH(RunList, runs);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString ticket = dir.filePath(QStringLiteral("Morning.K4T"));
    QString error;
    QVERIFY2(WriteRtfFile(ticket, runs, &error), qPrintable(error));

    ProgramRunOptions options;
    // Home and configuration point into the temporary folder, so the user's own AbiWord settings
    // neither affect the result nor get changed. Without DISPLAY the conversion can't depend on a
    // screen.
    options.environment.insert(QStringLiteral("HOME"), dir.path());
    options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    options.environment.remove(QStringLiteral("DISPLAY"));
    options.timeoutMs = 120000;
    const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
    const ProgramRun abiword =
        RunProgram(QStringLiteral("abiword"),
                   {QStringLiteral("--to=rtf"), QStringLiteral("--to-name=") + saved, ticket}, options);
    // A missing AbiWord fails the test instead of skipping it. It is checked before the exit
    // status, which means nothing for a program that never ran.
    QVERIFY2(abiword.started, "abiword is not installed (scripts/deps.sh installs it)");
    QVERIFY2(abiword.status == 0, abiword.err.constData());
    QVERIFY2(FileBytes(ticket).contains(written), FileBytes(ticket).constData());

    // AbiWord names its own fonts and sizes, and gives a line break the colour of the text before
    // it; what compiles is the text and the colours of all but the line breaks.
    const RtfReadResult read = ReadRtfFile(saved);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.warning, QString());
    // The text is compared with its line breaks still in; they are left out only for the
    // comparison of colours below.
    QCOMPARE(runsText(read.runs), runsText(runs));
    // Takes out what AbiWord may change: line breaks, font and size. appendRun then joins
    // neighbours that have become alike and drops runs left empty, such as the run that held only
    // a line break in the row "a ticket". Bold and the other styles stay and are compared.
    const auto colouredText = [](const RunList& from) {
        RunList plain;
        for (TextRun r : from) {
            r.text.remove(u'\r').remove(u'\n');
            r.fontFamily.clear();
            r.pointSize = 0;
            appendRun(plain, r);
        }
        return plain;
    };
    QCOMPARE(describe(colouredText(read.runs)), describe(colouredText(runs)));
}

void TestRtf::otherWriters_data()
{
    // The expected runs are compared as they stand, without normalised, so neighbours with equal
    // format must be written here as one run. A run can have a size while its family is empty.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<RunList>("expected");
    QTest::newRow("WordPad") << fixture("wordpad.rtf")
                             << RunList{
                                    run("C007", ControlTokenColour, "", "", 10), run("Hello", 0, "", "", 10),
                                    run("¬\r\n", SeparatorColour, "", "", 10),
                                    run("P012", PrintTokenColour, "", "", 10), run(" café €", 0, "", "", 10)};
    QTest::newRow("Word") << fixture("word.rtf") << RunList{run("C013", ControlTokenColour, "", "", 11),
                                                            run("Café ", 0, "", "", 11),
                                                            run("P001", PrintTokenColour, "b", "", 11),
                                                            run("€\r\n", 0, "", "", 11),
                                                            run("¬", SeparatorColour, "", "", 11),
                                                            run("link", PrintTokenColour, "u", "", 11)};
    QTest::newRow("LibreOffice") << fixture("libreoffice.rtf")
                                 << RunList{run("A065", ControlTokenColour, "", "", 12),
                                            run("÷", SeparatorColour, "", "", 12),
                                            run(" plain ", 0, "", "", 12),
                                            run("bold", 0, "bi", "", 12),
                                            run(" ", 0, "", "", 12),
                                            run("Да", 0, "", "DejaVu Sans", 12),
                                            run("\r\n", 0, "", "", 12),
                                            run("P014", PrintTokenColour, "s", "", 12),
                                            run("A010", AsciiTokenColour, "u", "", 12),
                                            run(" end", 0, "", "", 12)};
    QTest::newRow("rich-edit control")
        << fixture("richedit.rtf") << RunList{run("C007", ControlTokenColour, "", "Courier New", 10),
                                              run("x", 0, "", "Courier New", 10),
                                              run("÷", SeparatorColour, "", "Courier New", 10),
                                              run("P012", PrintTokenColour, "", "Courier New", 10),
                                              run("¬\r\n", SeparatorColour, "", "Courier New", 10),
                                              run("Line two{}\\", 0, "", "Courier New", 10)};
}

// An empty warning is part of the check: these files are complete, so the reader must find their
// last closing brace.
void TestRtf::otherWriters()
{
    QFETCH(QByteArray, rtf);
    QFETCH(RunList, expected);
    const RtfReadResult read = ReadRtf(rtf);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.warning, QString());
    QCOMPARE(describe(read.runs), describe(expected));
}

void TestRtf::controlWords_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    // The last \par of a document ends its last line; it adds no line of its own.
    QTest::newRow("final par") << QByteArray("{\\rtf1 a\\par}") << "a";
    // Paragraph resets, an ignored group, an empty group and source line breaks add no text, so
    // the \par before them still counts as the last one.
    QTest::newRow("final par, then blanks and empty groups")
        << QByteArray("{\\rtf1 a\\par\r\n\\pard\\plain{\\*\\x y}{}\r\n}") << "a";
    // The first \par ends the line "a" and stays as a line break; just the second is taken as the
    // end of the document.
    QTest::newRow("two final pars") << QByteArray("{\\rtf1 a\\par\\par }") << "a\r\n";
    QTest::newRow("par inside") << QByteArray("{\\rtf1 a\\par b}") << "a\r\nb";
    QTest::newRow("only par") << QByteArray("{\\rtf1 \\par}") << "";
    QTest::newRow("final line is kept") << QByteArray("{\\rtf1 a\\line}") << "a\r\n";
    QTest::newRow("backslash newline is a par") << QByteArray("{\\rtf1 a\\\nb}") << "a\r\nb";
    QTest::newRow("source line breaks ignored") << QByteArray("{\\rtf1 a\r\nb\nc\rd}") << "abcd";
    // Section and page breaks read as line breaks, and the end of a table cell as a tab.
    QTest::newRow("tab, sect, page, cell")
        << QByteArray("{\\rtf1 a\\tab b\\sect c\\page d\\cell e}") << "a\tb\r\nc\r\nd\te";
    // \~ is a no-break space and \_ a hyphen that doesn't break, read here as a plain one. The
    // optional hyphen \- and the symbols \| and \: leave nothing in the text.
    QTest::newRow("control symbols") << QByteArray("{\\rtf1 a\\~b\\-c\\_d\\{\\}\\\\\\|\\:}")
                                     << QStringLiteral("a\u00A0bc-d{}\\");
    QTest::newRow("named characters")
        << QByteArray("{\\rtf1 \\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\endash\\emdash}")
        << QStringLiteral("‘’“”•–—");
    QTest::newRow("unicode with one fallback") << QByteArray("{\\rtf1 \\u8364?x}") << "€x";
    // Negative numbers are 16-bit units less 65536: -10179 is 55357, or D83D, and -8704 is 56832,
    // or DE00. Together they make the one character U+1F600.
    QTest::newRow("negative unicode")
        << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QStringLiteral("\U0001F600");
    QTest::newRow("uc2, hex fallbacks count one each")
        << QByteArray("{\\rtf1\\uc2 \\u8364\\'80\\'80x}") << "€x";
    QTest::newRow("uc0") << QByteArray("{\\rtf1\\uc0 \\u8364 x}") << "€x";
    QTest::newRow("uc is per group") << QByteArray("{\\rtf1 {\\uc2 \\u937 ??}\\u937?y}") << "ΩΩy";
    // Three fallback characters are announced, but the brace stops the skipping, so the "x" in the
    // group is text.
    QTest::newRow("fallback ends at a group") << QByteArray("{\\rtf1\\uc3 \\u937{x}}") << "Ωx";
    QTest::newRow("ansicpg 1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'e0}") << "Да";
    // The font's charset decides over the document's code page: E9 is é in Windows-1252, while E1
    // in the Greek charset 161 is α.
    QTest::newRow("font charset")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 A;}{\\f1\\fcharset161 G;}}"
                      "\\'e9{\\f1 \\'e1}}")
        << "éα";
    // Two hex escapes make one character, so the bytes have to be gathered before they are
    // decoded.
    QTest::newRow("shift-jis pair") << QByteArray(
                                           "{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0}")
                                    << "あ";
    QTest::newRow("unknown code page reads as Latin-1")
        << QByteArray("{\\rtf1\\ansicpg99999 \\'e9\\'80}") << QStringLiteral("é\u0080");
    QTest::newRow("raw bytes above 127") << QByteArray("{\\rtf1 caf\xe9}") << "café";
    QTest::newRow("skipped destinations")
        << QByteArray(
               "{\\rtf1{\\stylesheet{\\s1 Heading;}}{\\info{\\title T}}{\\*\\generator G;}"
               "{\\header h}{\\footer f}{\\pict\\wmetafile8 0a0b}{\\object{\\objdata 00}}{\\*\\unknown u}"
               "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt shown}} text}")
        << "shown text";
    // The four bytes after the blank are "}", "{", a backslash and "{". Were they parsed, they
    // would upset the count of groups; the brace after them is the one that closes the picture.
    QTest::newRow("bin data skipped, braces in it too")
        << QByteArray("{\\rtf1 a{\\pict\\bin4 }{\\{}b}") << "ab";
    QTest::newRow("bin in text") << QByteArray("{\\rtf1 a\\bin3 xyzb}") << "ab";
    QTest::newRow("unknown words skipped") << QByteArray("{\\rtf1 \\foo\\barbaz-12 a\\qux1 b}") << "ab";
    QTest::newRow("huge numbers")
        << QByteArray("{\\rtf1 \\cf99999999999999999999 a\\fs-99999999999 b\\u999999999?c}") << "abc";
    QTest::newRow("text after the document") << QByteArray("{\\rtf1 a}b{c}") << "a";
    QTest::newRow("leading blanks and byte order mark") << QByteArray("\xEF\xBB\xBF \r\n{\\rtf1 a}") << "a";
}

// Compares the text alone; formats are left to the colour tests.
void TestRtf::controlWords()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    const RtfReadResult read = ReadRtf(rtf);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(runsText(read.runs), text);
}

void TestRtf::colours_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<RunList>("expected");
    const QByteArray table = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    QTest::newRow("cf0 is automatic, read as black")
        << "{\\rtf1" + table + "\\cf1 r\\cf0 k\\cf2 b}"
        << RunList{run("r", 0xFF0000), run("k"), run("b", 0x0000FF)};
    // Both indices fall back to black, so "x" and "y" have one format and are expected as a single
    // run.
    QTest::newRow("index beyond the table is black")
        << "{\\rtf1" + table + "\\cf3 x\\cf999 y}" << RunList{run("xy")};
    // No ";" comes before the first colour, so it is entry 0 itself and \cf0 gives 0x010203
    // instead of black.
    QTest::newRow("table without automatic entry")
        << QByteArray("{\\rtf1{\\colortbl\\red1\\green2\\blue3;\\red4\\green5\\blue6;}\\cf0 a\\cf1 b}")
        << RunList{run("a", 0x010203), run("b", 0x040506)};
    // Each closing brace brings back the format from before its opening brace: "d" is red, bold,
    // italic and underlined again although \plain cleared all of that for "c", and "e" keeps just
    // the bold of "a".
    QTest::newRow("group pops the format")
        << "{\\rtf1" + table + "\\b a{\\cf1\\i\\ul b{\\plain c}d}e\\b0 f}"
        << RunList{run("a", 0, "b"),          run("b", 0xFF0000, "biu"), run("c"),
                   run("d", 0xFF0000, "biu"), run("e", 0, "b"),          run("f")};
    QTest::newRow("underline forms and their ends")
        << QByteArray("{\\rtf1 \\uldb a\\ulnone b\\ulwave c\\ul0 d\\strike e\\strike0 f\\striked1 g}")
        << RunList{run("a", 0, "u"), run("b"), run("c", 0, "u"), run("d"),
                   run("e", 0, "s"), run("f"), run("g", 0, "s")};
    // Each component is held to 0 to 255: 999 and 300 become 255 and -5 becomes 0, giving
    // 0xFF00FF.
    QTest::newRow("colour components clamped")
        << QByteArray("{\\rtf1{\\colortbl;\\red999\\green-5\\blue300;}\\cf1 x}")
        << RunList{run("x", 0xFF00FF)};
}

void TestRtf::colours()
{
    QFETCH(QByteArray, rtf);
    QFETCH(RunList, expected);
    const RtfReadResult read = ReadRtf(rtf);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.warning, QString());
    QCOMPARE(describe(read.runs), describe(expected));
}

void TestRtf::malformed_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("error"); // empty: read, with the text below
    // A null QString() means the text isn't checked. The literal "" is empty but not null, so it
    // does demand an empty text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    const QString notRtf = QStringLiteral("not a Rich Text Format file");
    const QString cutShort =
        QStringLiteral("it ends without its closing brace: the file may have been cut short");
    const auto cutShortBy = [](int braces) {
        return QStringLiteral("it ends without its last %1 closing braces: the file may have been cut short")
            .arg(braces);
    };
    const QString tooDeep = QStringLiteral("groups are nested more than 1000 deep");
    QTest::newRow("empty") << QByteArray() << notRtf << "" << QString();
    QTest::newRow("plain text") << QByteArray("hello {\\rtf1 x}") << notRtf << "" << QString();
    QTest::newRow("rtf without brace") << QByteArray("\\rtf1 x}") << notRtf << "" << QString();
    QTest::newRow("only the start") << QByteArray("{\\rtf") << ""
                                    << "" << cutShort;
    // The closing \par is dropped here too, even though the end of the document is missing.
    QTest::newRow("missing final brace") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 A;}}a\\par b\\par") << ""
                                         << "a\r\nb" << cutShort;
    // Three groups are open at the end: the document, the bold one and the italic one.
    QTest::newRow("ends inside a group") << QByteArray("{\\rtf1 a{\\b b{\\i c") << ""
                                         << "abc" << cutShortBy(3);
    QTest::newRow("ends inside a control word") << QByteArray("{\\rtf1 a\\pa") << ""
                                                << "a" << cutShort;
    QTest::newRow("ends after a backslash") << QByteArray("{\\rtf1 a\\") << ""
                                            << "a" << cutShort;
    QTest::newRow("ends inside a hex escape") << QByteArray("{\\rtf1 a\\'e") << ""
                                              << "a" << cutShort;
    // The escape is dropped but the two characters after it are kept as text.
    QTest::newRow("bad hex escape") << QByteArray("{\\rtf1 a\\'zzb}") << ""
                                    << "azzb" << QString();
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}}") << ""
                                          << "a" << QString();
    // The count runs past the end of the data, so everything left is swallowed, the closing brace
    // with it. Hence the warning.
    QTest::newRow("bin longer than the file") << QByteArray("{\\rtf1 a\\bin99999999999999 b}") << ""
                                              << "a" << cutShort;
    QTest::newRow("negative bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << ""
                                  << "ab" << QString();
    QTest::newRow("very long control word")
        << "{\\rtf1 a\\" + QByteArray(100000, 'x') + "1" + QByteArray(100000, '9') + " b}"
        << ""
        << "ab" << QString();
    // The document's own group and 999 more make exactly 1000, the deepest nesting still read.
    QTest::newRow("1000 groups deep") << "{\\rtf1" + QByteArray(999, '{') + "x" + QByteArray(1000, '}') << ""
                                      << "x" << QString();
    QTest::newRow("100000 open braces") << "{\\rtf1" + QByteArray(100000, '{') << tooDeep << "" << QString();
    // What was read before the limit stays in the result: "a" is there beside the error.
    QTest::newRow("100000 nested groups")
        << "{\\rtf1 a" + QByteArray(100000, '{') + QByteArray(100000, '}') << tooDeep << "a" << QString();
    // 7919 is odd, so each stretch of 256 steps yields each byte value once, braces and
    // backslashes among them, and the same bytes on every run.
    QByteArray junk;
    for (int i = 0; i < 70000; ++i)
        junk += char((i * 7919) % 256);
    QTest::newRow("binary junk") << "{\\rtf1 " + junk << "" << QString() << QString("?");
    QTest::newRow("many colour and font entries")
        << "{\\rtf1{\\colortbl" + QByteArray(100000, ';') + "}{\\fonttbl" +
               QByteArray(50000, 'n').replace("n", "\\f1") + "}x}"
        << ""
        << "x" << QString();
}

void TestRtf::malformed()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, error);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    const RtfReadResult read = ReadRtf(rtf);
    QCOMPARE(read.error, error);
    if (!text.isNull())
        QCOMPARE(runsText(read.runs), text);
    if (warning != QLatin1String("?")) // junk may or may not end inside a group
        QCOMPARE(read.warning, warning);
}

void TestRtf::tooLarge()
{
    // One byte over the limit. The closing brace is missing as well, but the size is what must be
    // reported.
    QByteArray huge = "{\\rtf1 ";
    huge.resize(RtfMaxInputSize + 1, 'a');
    QCOMPARE(ReadRtf(huge).error, QStringLiteral("the file is larger than 64 MiB"));
}

void TestRtf::files()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Morning.K4T");
    const RunList runs{run("C007", ControlTokenColour), run(" café\r\n")};
    QString error;
    QVERIFY2(WriteRtfFile(path, runs, &error), qPrintable(error));
    const RtfReadResult read = ReadRtfFile(path);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.runs, runs);

    // "Cannot open" is for a path that can't be opened as a file, "Cannot read" below for one that
    // opens but holds no usable RTF.
    const QString missing = dir.filePath("missing.K4T");
    QCOMPARE(ReadRtfFile(missing).error, "Cannot open " + missing + ": No such file or directory");
    QCOMPARE(ReadRtfFile(dir.path()).error, "Cannot open " + dir.path() + ": it is a folder");

    const QString empty = dir.filePath("empty.K4T");
    // Opening for writing creates the file with nothing in it; the unnamed QFile closes it at the
    // end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    QCOMPARE(ReadRtfFile(empty).error, "Cannot read " + empty + ": the file is empty");

    const QString text = dir.filePath("notes.K4T");
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("just some notes\n");
    f.close();
    QCOMPARE(ReadRtfFile(text).error, "Cannot read " + text + ": not a Rich Text Format file");

    const QString noFolder = dir.filePath("no/such/folder/x.K4T");
    QVERIFY(!WriteRtfFile(noFolder, runs, &error));
    QVERIFY2(error.startsWith("Cannot write " + noFolder + ": "), qPrintable(error));
    // Some reason has to follow the prefix; its wording is left open.
    QVERIFY(error.size() > QString("Cannot write " + noFolder + ": ").size());
}

// The file is replaced only once the new content is complete. A file size limit makes the
// write fail part way, whoever runs the test.
void TestRtf::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.K4T");
    QString error;
    QVERIFY(WriteRtfFile(path, RunList{run("old")}, &error));

    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Lowers just the soft limit. The hard limit stays, so the old value can be put back without
    // special rights.
    rlimit small = saved;
    small.rlim_cur = 4096;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that WriteRtfFile can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool written = WriteRtfFile(path, RunList{run(QString(20000, u'x'))}, &error);
    // Limit and signal are restored before the first check on the result, because a failing
    // QVERIFY returns at once and would leave the limit on for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QVERIFY(!written);
    QVERIFY2(error.startsWith("Cannot write " + path + ": "), qPrintable(error));
    QCOMPARE(runsText(ReadRtfFile(path).runs), QStringLiteral("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"t.K4T"}); // no temporary left behind
}

// A small ticket is buffered whole; the disk is found full only when it is flushed.
void TestRtf::fullDiskKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.K4T");
    QString error;
    QVERIFY(WriteRtfFile(path, RunList{run("old")}, &error));
    const QByteArray before = FileBytes(path);
    const RunList ticket{run("C007", ControlTokenColour), run(QString(600, u'x'))};
    // Guards the test itself: with 512 bytes or less the limit below would never be reached.
    QVERIFY(WriteRtf(ticket).size() > 512);

    // The limit is set in a child process, so nothing has to be restored here. The child reports
    // its outcome as bytes, "no limit", "saved" or the error, and the comparison below shows which
    // one it was.
    const faulty::ChildResult child = faulty::RunInChild([&] {
        if (!faulty::LimitFileSize(512))
            return QByteArray("no limit");
        QString reason;
        return WriteRtfFile(path, ticket, &reason) ? QByteArray("saved") : reason.toUtf8();
    });
    QVERIFY2(child.exited, child.output.constData());
    QCOMPARE(QString::fromUtf8(child.output), "Cannot write " + path + ": File too large");
    QCOMPARE(FileBytes(path), before);
    // Hidden entries are listed as well, since a temporary file left behind could have a name that
    // starts with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"t.K4T"});
}

void TestRtf::specialFilesAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // "FIFO" is a marker, not a path: the pipe has to be made in the test's temporary folder,
    // which doesn't exist yet while the table is filled.
    QTest::newRow("FIFO") << "FIFO"
                          << "it is a FIFO (named pipe), not a file";
    // Reading this device to its end would never finish, and the one below would pass for an empty
    // file, so both have to be refused by their kind before any reading.
    QTest::newRow("endless device") << "/dev/zero"
                                    << "it is a device, not a file";
    QTest::newRow("empty device") << "/dev/null"
                                  << "it is a device, not a file";
}

// A reader that opens a FIFO waits for a writer for ever; the watchdog frees it, so that the
// test fails rather than hangs.
void TestRtf::specialFilesAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Filled for the FIFO row alone. It lives to the end of the test, so the watchdog covers the
    // write as well as the read.
    std::optional<faulty::FifoWithWatchdog> fifo;
    if (path == "FIFO") {
        path = dir.filePath("pipe.K4T");
        fifo.emplace(path);
        QVERIFY(fifo->ok());
    }
    QCOMPARE(ReadRtfFile(path).error, "Cannot open " + path + ": " + reason);
    // The right message isn't enough: if the watchdog had to step in, the reader did open the pipe
    // and wait.
    if (fifo)
        QVERIFY(!fifo->fired());
    QString error;
    QVERIFY(!WriteRtfFile(path, RunList{run("x")}, &error));
    QCOMPARE(error, "Cannot write " + path + ": " + reason);
}

void TestRtf::textThatCouldNeverBeATicket_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("error");
    const QByteArray head = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}";
    const QString tooLong = QStringLiteral("it holds more than %1 characters of text, far more than a ticket")
                                .arg(RtfMaxCharacters);
    const QString tooManyRuns =
        QStringLiteral("it holds more than %1 differently formatted runs of text, far more than a ticket")
            .arg(RtfMaxRuns);
    QTest::newRow("longest text") << head + QByteArray(RtfMaxCharacters, 'a') + "}"
                                  << "";
    QTest::newRow("one character more") << head + QByteArray(RtfMaxCharacters + 1, 'a') + "}" << tooLong;
    // An escape is four bytes but counts as one character, and the final \par adds none, so the
    // text stays within the limit although the file is much larger.
    QTest::newRow("longest text in escapes")
        << head + QByteArray(RtfMaxCharacters / 2, 'a') + QByteArray("\\'e9").repeated(RtfMaxCharacters / 2) +
               "\\par}"
        << "";
    // The euro signs alone reach the limit, their fallbacks not counted; the tab is the one
    // character too many.
    QTest::newRow("more in \\u escapes")
        << head + QByteArray("\\u8364?").repeated(RtfMaxCharacters) + "\\tab}" << tooLong;
    // Each repeat gives two runs, a red "a" and a black "b", so half as many repeats reach the
    // limit exactly. The next row adds one more run, which relies on RtfMaxRuns being even.
    QTest::newRow("most runs") << head + QByteArray("\\cf1 a\\cf0 b").repeated(RtfMaxRuns / 2) + "}"
                               << "";
    QTest::newRow("one run more") << head + QByteArray("\\cf1 a\\cf0 b").repeated(RtfMaxRuns / 2) + "\\cf1 a}"
                                  << tooManyRuns;
    QTest::newRow("runs of styles") << head + QByteArray("\\b a\\b0 b").repeated(RtfMaxRuns) + "}"
                                    << tooManyRuns;
}

// A file far larger than any ticket is refused with a reason rather than handed to the editor.
void TestRtf::textThatCouldNeverBeATicket()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, error);
    const RtfReadResult read = ReadRtf(rtf);
    QCOMPARE(read.error, error);
    // A refused text leaves no runs at all, unlike nesting that is too deep, where the part
    // already read is kept.
    QCOMPARE(read.runs.isEmpty(), !error.isEmpty());
    if (error.isEmpty())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.K4T");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(rtf) == rtf.size());
    file.close();
    // The file reader must give the same reason, with the path put before it.
    QCOMPARE(ReadRtfFile(path).error, "Cannot read " + path + ": " + error);
}

void TestRtf::tutorialOpens()
{
    const QString path = QStringLiteral(QUILLET_TUTORIAL);
    if (!QFile::exists(path))
        QSKIP("no tutorial in this tree");
    const RtfReadResult read = ReadRtfFile(path);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QVERIFY(runsText(read.runs).size() > 100);
    // A backslash in the text would point to a control word taken as text, so the tutorial itself
    // must not contain one.
    QVERIFY(!runsText(read.runs).contains(u'\\'));
}

void TestRtf::readLargeDocument()
{
    RunList runs;
    // The colour changes with each run, so no two neighbours merge and the count at the end can be
    // compared with the number of runs written.
    for (int i = 0; i < 20000; ++i)
        runs << run(QStringLiteral("C%1 é€Ω text\r\n").arg(i), i % 2 ? ControlTokenColour : PlainColour,
                    i % 3 ? "" : "b");
    const QByteArray rtf = WriteRtf(runs);
    // Declared outside the benchmark, whose body may run many times, so that the last result can
    // still be checked.
    RtfReadResult read;
    QBENCHMARK
    {
        read = ReadRtf(rtf);
    }
    QCOMPARE(read.runs.size(), runs.size());
}

// Starts a QCoreApplication without a window system, so these tests run on a machine with no
// display.
QTEST_GUILESS_MAIN(TestRtf)
#include "tst_Rtf.moc"

// The files Quillet ships: the tutorial document, the samples and the desktop integration.
#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "codec/CodeWords.h"
#include "codec/Colours.h"
#include "codec/Compile.h"
#include "codec/DescriptionFiles.h"
#include "codec/Render.h"
#include "files/DataFiles.h"
#include "rtf/Rtf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// Only joins the name to the compiled-in source folder. Nothing is checked for existence here, so
// a wrong name shows up when the calling test opens the file.
QString dataFile(const QString& name)
{
    return QDir(QStringLiteral(QUILLET_DATA_SOURCE_DIR)).filePath(name);
}

CodeDescriptionFiles shippedCodes()
{
    return CodeDescriptionFiles::inFolder(QStringLiteral(QUILLET_DATA_SOURCE_DIR));
}

// The text with the colour of every character, for finding coloured tokens.
struct ColouredText {
    // The two members run in parallel: colours[i] is the colour of text[i], and both have the same
    // length. Code that indexes one with a position found in the other relies on this.
    QString text;
    QList<Rgb> colours;
};

ColouredText colouredText(const RunList& runs)
{
    ColouredText c;
    for (const TextRun& r : runs) {
        c.text += r.text;
        // One colour is added per UTF-16 unit, the unit in which QString counts positions, so
        // results of indexOf and of regular expressions index the colour list directly.
        for (qsizetype i = 0; i < r.text.size(); ++i)
            c.colours.append(rgbOnly(r.colour));
    }
    return c;
}

// The green text that follows position `from`, up to the end of the line.
QString greenTextAt(const ColouredText& c, qsizetype from)
{
    QString green;
    // The bounds test comes first because the other two conditions index at i. The result is empty
    // when `from` is at the end of the text or the character there has another colour.
    for (qsizetype i = from; i < c.text.size() && c.colours[i] == SeparatorColour && c.text[i] != u'\r'; ++i)
        green += c.text[i];
    return green;
}

// The hex text of one ticket of a block image, start word to end word.
QString ticketHex(const QString& image, int number)
{
    // Positions in a block image count from 1, and 0 means that the ticket was not found.
    const int start = FindTicketStart(image, number);
    if (start == 0)
        return {};
    // A code word takes four characters, p to p + 3, so the bound keeps the last of them inside
    // the image. With start 2 and the end word at 10, the words at 2, 6 and 10 are returned:
    // mid(1, 12), where start - 1 turns the position into QString's count from 0.
    for (int p = start; p + 3 <= image.size(); p += 4)
        if (CodeWordKind(image, p) == KindTicketEnd)
            return image.mid(start - 1, p + 3 - start + 1);
    return {};
}
} // namespace

// Checks the shipped files by running them through the program's own readers, compiler and
// lookups, so that documents, samples and code cannot drift apart unnoticed. Qt Test calls
// initTestCase() first, which loads the tutorial and sets up the MIME folder that later tests
// share; a slot ending in _data supplies the rows for the slot of the same name without the
// suffix.
class TestDataFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void tutorialReads();
    void tutorialShowsNotationInEditorColours_data();
    void tutorialShowsNotationInEditorColours();
    void tutorialCodeCommentsMatchDescriptionFiles();
    void tutorialHasHeadingsAndFacts_data();
    void tutorialHasHeadingsAndFacts();

    void shippedListsSayTheyAreSamples_data();
    void shippedListsSayTheyAreSamples();

    void sampleBlockIsSealedAndListsItsTickets();
    void sampleBlockUsesDescribedCodes();
    void sampleTicketsAreTicketsOfTheBlock_data();
    void sampleTicketsAreTicketsOfTheBlock();

    void mimeTypesRecogniseBothCases_data();
    void mimeTypesRecogniseBothCases();
    void desktopEntryOpensBothTypesInQuillet();

    void tutorialLookedUpLikeTheLists();

private:
    // Filled once by initTestCase() and only read afterwards.
    RunList m_tutorial;
    // A member rather than a local, because QTemporaryDir deletes its folder when destroyed and
    // XDG_DATA_DIRS points there for the MIME tests.
    QTemporaryDir m_xdgData;
};

void TestDataFiles::initTestCase()
{
    const RtfReadResult read = ReadRtfFile(QStringLiteral(QUILLET_TUTORIAL));
    QVERIFY2(read.ok(), qPrintable(read.error));
    m_tutorial = read.runs;

    // Our MIME package alone ahead of the system's, before the MIME database is first used.
    QVERIFY(m_xdgData.isValid());
    // The folder has to exist before the copy, since QFile::copy() does not create missing
    // folders.
    QVERIFY(QDir(m_xdgData.path()).mkpath(QStringLiteral("mime/packages")));
    QVERIFY(QFile::copy(dataFile(QStringLiteral("org.quillet.Quillet.xml")),
                        m_xdgData.filePath(QStringLiteral("mime/packages/org.quillet.Quillet.xml"))));
    // This replaces the whole variable, so the usual system folders are named again after ours.
    qputenv("XDG_DATA_DIRS",
            (m_xdgData.path() + QStringLiteral(":/usr/local/share:/usr/share")).toLocal8Bit());
}

void TestDataFiles::tutorialReads()
{
    const QString text = runsText(m_tutorial);
    QVERIFY(text.startsWith(QStringLiteral("Quillet Tutorial\r\n")));
    // Guards against a reader that stops early: the first line alone would satisfy the check
    // above.
    QVERIFY(text.size() > 5000);
    // Nothing of the file's syntax leaks into the text.
    QVERIFY(!text.contains(u'\\'));
    // Braces only in the merge template's fields, which the tutorial writes escaped.
    QString withoutFields = text;
    // remove() takes out every occurrence, so any brace left over comes from something other than
    // these two fields.
    withoutFields.remove(QStringLiteral("{site}")).remove(QStringLiteral("{price}"));
    QVERIFY(!withoutFields.contains(u'{') && !withoutFields.contains(u'}'));
}

void TestDataFiles::tutorialShowsNotationInEditorColours_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<Rgb>("colour");
    QTest::newRow("space mark") << QStringLiteral("CITY\u00F7MUSEUM\u00AC") << PlainColour;
    QTest::newRow("ascii token") << QStringLiteral("A13") << AsciiTokenColour;
    QTest::newRow("control token") << QStringLiteral("C007") << ControlTokenColour;
    QTest::newRow("print token") << QStringLiteral("P012") << PrintTokenColour;
    // The leading space belongs to the comment and must be green as well, as the comment follows
    // its token directly.
    QTest::newRow("comment") << QStringLiteral(" FORM LENGTH 3 INCH") << SeparatorColour;
}

void TestDataFiles::tutorialShowsNotationInEditorColours()
{
    QFETCH(QString, sample);
    QFETCH(Rgb, colour);
    const ColouredText c = colouredText(m_tutorial);
    bool found = false;
    // Tries each occurrence until one is entirely in the expected colour. The same letters may
    // also stand in ordinary prose, so a first hit in another colour does not fail the test.
    for (qsizetype at = c.text.indexOf(sample); at >= 0 && !found; at = c.text.indexOf(sample, at + 1)) {
        // Assumed true for this occurrence and cleared by the first character of another colour.
        // If the sample is absent, the loop body never runs and found stays false.
        found = true;
        for (qsizetype i = at; i < at + sample.size(); ++i)
            found = found && c.colours[i] == colour;
    }
    QVERIFY2(found, qPrintable(sample + QStringLiteral(" in its colour")));
}

void TestDataFiles::tutorialCodeCommentsMatchDescriptionFiles()
{
    // Every coloured code example with a comment shows the comment the editor would show.
    const ColouredText c = colouredText(m_tutorial);
    const CodeDescriptionFiles codes = shippedCodes();
    // Also matches plain prose, so the colour of the leading letter decides below whether a match
    // is a token.
    const QRegularExpression token(QStringLiteral("([CP])(\\d{3})"));
    int checked = 0;
    for (auto it = token.globalMatch(c.text); it.hasNext();) {
        const auto m = it.next();
        const bool control = m.captured(1) == u'C';
        if (c.colours[m.capturedStart()] != (control ? ControlTokenColour : PrintTokenColour))
            continue;
        const QString comment = greenTextAt(c, m.capturedEnd());
        // A token with no green text after it is a mere mention and has no comment to compare.
        if (comment.isEmpty())
            continue;
        // The letter picks the list and the digits are the key, leading zeros included: C007 looks
        // up "007" among the control codes, P012 looks up "012" among the print codes.
        const auto expected =
            LookUpCodeComment(control ? codes.controlCodes : codes.printCodes, m.captured(2));
        // Must stay ahead of the comparison, which dereferences the optional; QVERIFY2 leaves the
        // function on failure.
        QVERIFY2(expected.has_value(), qPrintable(m.captured(0) + QStringLiteral(" is not described")));
        QCOMPARE(comment, *expected);
        ++checked;
    }
    // Without a minimum the test would pass with nothing checked, for example if the tokens lost
    // their colours and every match was skipped.
    QVERIFY(checked >= 5);
}

void TestDataFiles::tutorialHasHeadingsAndFacts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("heading");
    const char* headings[] = {"1. Tickets and ticket blocks",
                              "2. The editor's notation and colours",
                              "3. Typing rules",
                              "4. The code pickers",
                              "5. Putting and editing tickets",
                              "6. Tickets on the keys",
                              "7. Files",
                              "8. Downloading a block to the K4750",
                              "9. Uploading a block from the K4750",
                              "10. The terminal",
                              "11. Port settings",
                              "12. Trying everything with the simulator"};
    for (const char* h : headings)
        QTest::newRow(h) << QString::fromUtf8(h) << true;
    // The default line settings are joined in from the build's own macro, so changing that default
    // fails this row until the tutorial quotes the new value.
    const char* facts[] = {"parameter 78",
                           "parameter 77",
                           "1:" QUILLET_DEFAULT_LINE_SETTINGS,
                           "/dev/ttyUSB0:9600,n,8,1",
                           "dialout",
                           "Ports",
                           "k4750-sim --capture received.K4B --link /tmp/k4750",
                           "k4750-sim --transmit \"Sample Block.K4B\" --link /tmp/k4750",
                           "Enter a valid ticket number (200..999).",
                           "Overwrite Ticket #200?",
                           "Alt+A",
                           "Alt+C",
                           "Alt+P",
                           "Ctrl+Enter",
                           "Ctrl+Space",
                           "three digits",
                           "Sample Block.K4B",
                           "The code description files that come with Quillet are samples",
                           "~/.local/share/quillet",
                           "$XDG_DATA_DIRS",
                           "quillet-cli codes --print",
                           "rest the mouse on it",
                           "Replace in All Tickets…",
                           "Merge Table into Block…",
                           "250;North Gate;5,50;print"};
    // The text doubles as the row name, so a failure names the missing phrase. UTF-8 decoding
    // matters for the entries that contain an ellipsis character.
    for (const char* f : facts)
        QTest::newRow(f) << QString::fromUtf8(f) << false;
}

void TestDataFiles::tutorialHasHeadingsAndFacts()
{
    QFETCH(QString, text);
    QFETCH(bool, heading);
    // A fact may stand anywhere, even spread over several runs, because it is searched for in the
    // joined text.
    if (!heading) {
        QVERIFY(runsText(m_tutorial).contains(text));
        return;
    }
    // A heading is a bold run of its own, set larger than the body text.
    const auto isBody = [](const TextRun& r) { return !r.bold && r.text.size() > 200; };
    // The first long run that is not bold serves as the reference for the body size. More than 200
    // characters rules out short labels and tokens.
    const auto body = std::find_if(m_tutorial.begin(), m_tutorial.end(), isBody);
    QVERIFY(body != m_tutorial.end());
    // The whole run must equal the heading apart from surrounding white space such as line ends,
    // so a sentence that merely quotes the heading does not count.
    const auto run = std::find_if(m_tutorial.begin(), m_tutorial.end(),
                                  [&](const TextRun& r) { return r.text.trimmed() == text; });
    QVERIFY2(run != m_tutorial.end(), qPrintable(text));
    QVERIFY(run->bold);
    QVERIFY(run->pointSize > body->pointSize);
}

void TestDataFiles::shippedListsSayTheyAreSamples_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("control codes") << QString::fromLatin1(ControlCodesFileName);
    QTest::newRow("print codes") << QString::fromLatin1(PrintCodesFileName);
}

// A technician who trusts a sample comment programs a wrong ticket: the heading line, which the
// readers skip, says what the file is and where the printer's own list goes.
void TestDataFiles::shippedListsSayTheyAreSamples()
{
    QFETCH(QString, name);
    QFile file(dataFile(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString heading = QString::fromLatin1(file.readLine()).trimmed();
    QVERIFY2(heading.contains(QLatin1String("SAMPLE")), qPrintable(heading));
    QVERIFY2(heading.contains(QLatin1String("not the printer's own list")), qPrintable(heading));
    // The path must end in the file's own name, so a heading copied from the other list fails.
    QVERIFY2(heading.contains(QStringLiteral("~/.local/share/quillet/") + name), qPrintable(heading));

    const DescriptionListing listing = ListDescriptionFile(dataFile(name));
    // A file that could not be opened might give no lines, and the loop below would then pass
    // without checking anything.
    QVERIFY(listing.opened);
    for (const DescriptionLine& line : listing.lines)
        QVERIFY2(!line.line.contains(QLatin1String("SAMPLE")), qPrintable(line.line));
}

void TestDataFiles::sampleBlockIsSealedAndListsItsTickets()
{
    const BlockFileRead read = ReadBlockFile(dataFile(QStringLiteral("examples/Sample Block.K4B")));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.image.size(), BlockWire::ImageLength);
    QCOMPARE(BlockImageProblem(read.image), QString());
    // On a mismatch the message shows the stored check word followed by the computed one.
    const CheckWordReport check = CheckBlockImage(read.image);
    QVERIFY2(check.matches(), qPrintable(check.stored + u' ' + check.computed));

    const TicketListing listing = ScanBlockImage(read.image);
    // The order counts too: this is the sequence in which the scan reports the tickets. Ticket 400
    // is in the block but on none of the keys compared below.
    QCOMPARE(listing.numbers, QStringList({"400", "301", "300", "201", "200"}));
    QCOMPARE(listing.keyTickets, (KeyTicketArray{200, 201, 300, 301}));
}

void TestDataFiles::sampleBlockUsesDescribedCodes()
{
    const QString image = ReadBlockFile(dataFile(QStringLiteral("examples/Sample Block.K4B"))).image;
    const CodeDescriptionFiles codes = shippedCodes();
    const int end = FindEndMarker(image);
    QVERIFY(end > 0);
    QSet<int> kinds;
    // The first code word starts at position 2, counted from 1, and each following one four
    // characters later. The end marker itself is left out.
    for (int p = 2; p < end; p += 4) {
        const int kind = CodeWordKind(image, p);
        // Recorded before the filter below, so that words without a description count towards the
        // final comparison of kinds.
        kinds.insert(kind);
        if (kind != KindControlCode && kind != KindPrintCode)
            continue;
        // Pads the value to the three digits used as keys in the lists: 7 becomes "007".
        const QString key = QStringLiteral("%1").arg(CodeWordValue(image, p), 3, 10, QLatin1Char('0'));
        const DataFile& file = kind == KindControlCode ? codes.controlCodes : codes.printCodes;
        QVERIFY2(LookUpCodeComment(file, key).has_value(), qPrintable(image.mid(p - 1, 4)));
    }
    // Equality works both ways: the sample must contain each of these five kinds, and no word of
    // any other kind may come before the end marker.
    QCOMPARE(kinds,
             (QSet<int>{KindCharacter, KindTicketStart, KindTicketEnd, KindControlCode, KindPrintCode}));
}

void TestDataFiles::sampleTicketsAreTicketsOfTheBlock_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("number");
    QTest::newRow("museum") << QStringLiteral("examples/Museum Adult.K4T") << 200;
    QTest::newRow("parking") << QStringLiteral("examples/Parking Receipt.K4T") << 301;
}

// Compiles the ticket document and compares it with the same ticket cut from the block, start and
// end words included. Editing a sample ticket therefore means updating the sample block too, and
// the reverse.
void TestDataFiles::sampleTicketsAreTicketsOfTheBlock()
{
    QFETCH(QString, file);
    QFETCH(int, number);
    const RtfReadResult read = ReadRtfFile(dataFile(file));
    QVERIFY2(read.ok(), qPrintable(read.error));
    const CompileResult compiled = CompileTicket(read.runs, number);
    QVERIFY2(compiled.ok(), qPrintable(compiled.error));
    const QString image = ReadBlockFile(dataFile(QStringLiteral("examples/Sample Block.K4B"))).image;
    QCOMPARE(compiled.hex, ticketHex(image, number));
}

void TestDataFiles::mimeTypesRecogniseBothCases_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("type");
    const QString block = QStringLiteral("application/x-k4750-block");
    const QString ticket = QStringLiteral("application/x-k4750-ticket");
    QTest::newRow("K4B") << QStringLiteral("Sample Block.K4B") << block;
    QTest::newRow("k4b") << QStringLiteral("morning.k4b") << block;
    QTest::newRow("K4T") << QStringLiteral("Museum Adult.K4T") << ticket;
    QTest::newRow("k4t") << QStringLiteral("evening.k4t") << ticket;
    QTest::newRow("mixed") << QStringLiteral("noon.K4t") << ticket;
}

void TestDataFiles::mimeTypesRecogniseBothCases()
{
    QFETCH(QString, fileName);
    QFETCH(QString, type);
    // MatchExtension looks at the name alone, so the files in the rows need not exist.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QCOMPARE(mime.name(), type);
    QVERIFY(!mime.comment().isEmpty());
    // File managers offer RTF editors for tickets too.
    if (type.endsWith(QLatin1String("ticket")))
        QVERIFY(mime.inherits(QStringLiteral("text/rtf")));
}

void TestDataFiles::desktopEntryOpensBothTypesInQuillet()
{
    QFile file(dataFile(QStringLiteral("org.quillet.Quillet.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QString> entry;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips group headers, blank lines and lines with an empty key. Cutting at the first
        // equals sign keeps any later ones in the value.
        if (eq > 0)
            entry.insert(line.left(eq), line.mid(eq + 1));
    }
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("quillet %f"));
    QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("org.quillet.Quillet"));
    // Compared as a whole string, so the order of the types and the closing semicolon matter.
    QCOMPARE(entry.value(QStringLiteral("MimeType")),
             QStringLiteral("application/x-k4750-block;application/x-k4750-ticket;"));
}

// The tutorial comes from the same folders as the lists; one in the user's folder wins, and one
// that is not a regular file is refused by name rather than opened (a FIFO would block).
void TestDataFiles::tutorialLookedUpLikeTheLists()
{
    const QString name = QStringLiteral("Quillet Tutorial.rtf");
    QTemporaryDir home;
    // Saved before either variable is changed, to be put back at the end.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // A folder that does not exist, so no installed copy of the tutorial can be found through the
    // system folders.
    qputenv("XDG_DATA_DIRS", home.filePath(QStringLiteral("none")).toLocal8Bit());
    const QString userCopy = home.filePath(QStringLiteral("quillet/") + name);
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("quillet")));

    // With no copy in the user's folder or the system folders, the lookup ends at the program's
    // own folder.
    QCOMPARE(LocateDataFile(name).path, QDir(QCoreApplication::applicationDirPath()).filePath(name));
    QVERIFY(LocateDataFile(name).problem().isEmpty());

    QCOMPARE(::mkfifo(QFile::encodeName(userCopy).constData(), 0600), 0);
    const DataFile fifo = LocateDataFile(name);
    // The unusable entry still wins the lookup: the search does not quietly move on to the copy in
    // a later folder, and the problem text names the path at fault.
    QCOMPARE(fifo.path, userCopy);
    QVERIFY2(fifo.problem().contains(userCopy) && fifo.problem().contains(QLatin1String("FIFO")),
             qPrintable(fifo.problem()));

    // The FIFO has to go first, because QFile::copy() refuses to overwrite an existing name.
    QVERIFY(QFile::remove(userCopy));
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_TUTORIAL), userCopy));
    const DataFile copy = LocateDataFile(name);
    QCOMPARE(copy.path, userCopy);
    QVERIFY(copy.problem().isEmpty());
    QVERIFY(ReadRtfFile(copy.path).ok());

    // A null value means the variable was not set before, which differs from set but empty, so it
    // is unset again. XDG_DATA_DIRS needs no such case, as initTestCase() has set it.
    oldHome.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", oldHome);
    qputenv("XDG_DATA_DIRS", oldDirs);
}

// The guiless variant creates a QCoreApplication, which applicationDirPath() needs, and runs
// without a display.
QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_DataFiles.moc"

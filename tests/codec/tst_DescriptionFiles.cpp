/*
 * Checks how code description files are found, decoded, split into lines and refused. The listing
 * gives the code lines in upper case, the look-up gives one comment, and several tests ask both
 * about the same file so that the two must agree. Small inputs are written to numbered files in a
 * temporary folder. Tests of the folder order redirect the XDG variables and the current folder:
 * they put the folder back themselves, and cleanup() restores the variables after each test.
 */
#include "CodecTestSupport.h"
#include "TestFiles.h"
#include "codec/Cp1252.h"
#include "codec/DescriptionFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using codectest::fixture;

namespace {
// Opens a FIFO for writing if a reader is still waiting on it after a while, so that a reader
// that blocks in open() fails its test instead of hanging it; blocked() tells whether it had to.
class FifoRescue {
public:
    // m_thread must stay the last member. Members are built in the order of their declaration, and
    // the thread starts at once, using the mutex, the condition variable and both flags.
    explicit FifoRescue(const QString& fifo)
        : m_fifo(QFile::encodeName(fifo)), m_thread([this] {
              // Held until the thread ends, except while it waits, so m_finished is read and
              // m_blocked written under the mutex.
              std::unique_lock lock(m_mutex);
              // The predicate covers a finish() that came before the wait began, and wake-ups
              // without cause. True means that the reader was done within three seconds and needs
              // no help.
              if (m_done.wait_for(lock, std::chrono::seconds(3), [this] { return m_finished; }))
                  return;
              // Without O_NONBLOCK this call would itself wait for a reader. With it, it fails at
              // once when nobody has the other end open.
              const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) { // only succeeds while a reader has it open
                  // Opening the other end lets the waiting reader go on, and closing it gives that
                  // reader an end of file, so it returns and the test can fail in the ordinary
                  // way.
                  m_blocked = true;
                  ::close(fd);
              }
          })
    {
    }
    // A failed check returns early from the test, so the destructor has to stop the thread too;
    // destroying a thread that is still joinable would end the program.
    ~FifoRescue() { finish(); }
    // Ask this after the reads are over, as it ends the watch. The join in finish() makes the
    // thread's last write visible, so m_blocked is read without a lock.
    bool blocked()
    {
        finish();
        return m_blocked;
    }

private:
    void finish()
    {
        {
            // The flag is set under the mutex so that the change cannot fall between the thread's
            // test of it and its going to sleep, which would lose the notification.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        // finish() runs twice when blocked() is followed by the destructor; after the first join
        // the thread is no longer joinable.
        if (m_thread.joinable())
            m_thread.join();
    }
    QByteArray m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_blocked = false;
    std::thread m_thread;
};

// Sets the access and modification times to the same whole second. The file's status change time
// moves to the present all the same, a trace that remains when size and modification time are as
// before.
bool setModified(const QString& path, time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

class TestDescriptionFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void listing_data();
    void listing();
    void lookUp_data();
    void lookUp();
    void listingOfSmallFiles_data();
    void listingOfSmallFiles();
    void encodingsAndLineEnds_data();
    void encodingsAndLineEnds();
    void encodingOfValidUtf8_data();
    void encodingOfValidUtf8();
    void unreadableFiles();
    void editsShowAtOnce();
    void refusedFiles_data();
    void refusedFiles();
    void largestFileIsRead();
    void changesShowAtTheNextLookUp();
    void lookUpOrder_data();
    void lookUpOrder();
    void systemFoldersInTheirOrder_data();
    void systemFoldersInTheirOrder();
    void missingFileNamesEveryFolder();
    void shippedFiles_data();
    void shippedFiles();

private:
    QString writeFile(const QByteArray& bytes);
    // Points the XDG variables into a scratch tree (home, sys1, sys2, and a relative entry that
    // must be ignored) and returns the tree's folder of each name.
    QHash<QString, QString> scratchDataFolders(QTemporaryDir& root);
    QTemporaryDir m_dir;
    // Numbers the files of writeFile(), so that a test does not get a path whose content may still
    // be remembered from another.
    int m_files = 0;
    // The variables' values at the start, null where one was not set.
    QByteArray m_dataHome, m_dataDirs;
};

void TestDescriptionFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Saved once before the first test, while the variables still have the values the program was
    // started with.
    m_dataHome = qgetenv("XDG_DATA_HOME");
    m_dataDirs = qgetenv("XDG_DATA_DIRS");
}

void TestDescriptionFiles::cleanup()
{
    // Runs after each row, also a failed one, so a test that returns early leaves no scratch
    // folders in the environment. A null value stands for a variable that was not set; it is
    // removed again, since one set to nothing is not the same as none.
    for (const auto& [name, value] :
         {std::pair{"XDG_DATA_HOME", m_dataHome}, std::pair{"XDG_DATA_DIRS", m_dataDirs}})
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
}

QString TestDescriptionFiles::writeFile(const QByteArray& bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("codes%1.txt").arg(++m_files));
    QFile f(path);
    // A short write counts as a failure too. The program is stopped because a helper that returns
    // a path cannot end the calling test, which would go on with the wrong bytes.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // f closes on return, so the caller finds the bytes in the file.
    return path;
}

// The fixtures differ in their line ends, and one list of expected lines serves both.
void TestDescriptionFiles::listing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("CR LF line ends") << fixture("codes-crlf.txt");
    QTest::newRow("CR line ends") << fixture("codes-cr.txt");
}

void TestDescriptionFiles::listing()
{
    QFETCH(QString, path);
    const DescriptionListing listing = ListDescriptionFile(path);
    QVERIFY(listing.opened);
    QVERIFY(listing.error.isEmpty());

    QStringList lines, codes, comments;
    for (const DescriptionLine& l : listing.lines) {
        lines << l.line;
        codes << l.code;
        comments << l.comment;
    }
    // The heading, the blank line, 000, the tab line, "AB1" and the short "12" are skipped;
    // the duplicate 007 and the blank-padded "  7" are listed as they stand.
    const QStringList wantedLines = {
        "007 CUT THE PAPER", "012 ",      "  7 PADDED WITH BLANKS", "007 SECOND LINE FOR 007",
        "020 CAFÉ € PRICE",  "030 Ÿ ß µ", "100 LONE\nLINE FEED",    "999 LAST",
    };
    QCOMPARE(lines, wantedLines);
    QCOMPARE(codes, QStringList({"007", "012", "  7", "007", "020", "030", "100", "999"}));
    // The listing's comment starts behind the separator, while the look-up keeps it: here "CUT THE
    // PAPER", there " CUT THE PAPER".
    QCOMPARE(comments.at(0), QStringLiteral("CUT THE PAPER"));
    QCOMPARE(comments.at(1), QString());
    QCOMPARE(comments.at(4), QStringLiteral("CAFÉ € PRICE"));
}

void TestDescriptionFiles::lookUp_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("comment");

    for (const char* file : {"codes-crlf.txt", "codes-cr.txt"}) {
        const QString path = fixture(file);
        // Returns a reference so that the remaining columns can be streamed into the row just
        // added; without the written return type the lambda would try to return a copy. The path
        // goes in here as the first column.
        auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", file, name) << path;
        };
        row("first of two lines wins") << "007" << true << " CUT THE PAPER";
        row("empty comment is one space") << "012" << true << " ";
        // The listing leaves out 000 and the line with a tab behind 013, but the look-up finds
        // both: it goes by the first three characters and returns what follows.
        row("000 is found") << "000" << true << " ZERO CODE";
        row("tab as fourth character") << "013" << true << "\tTAB INSTEAD OF A SPACE";
        row("Windows-1252 upper case") << "020" << true << " CAFÉ € PRICE";
        // The Unicode capital of µ is a Greek letter that Windows-1252 lacks, so µ stays as it is,
        // and so does ß.
        row("no capital in the code page") << "030" << true << " Ÿ ß µ";
        row("lone LF is part of the line") << "100" << true << " LONE\nLINE FEED";
        row("last line") << "999" << true << " LAST";
        row("no such code") << "500" << false << "";
        // The key is compared as three characters and not as a number: "  7" finds the line padded
        // with blanks, while "007" finds another.
        row("blank padding never matches") << "  7" << true << " PADDED WITH BLANKS";
        row("four digits never match") << "1000" << false << "";
    }
}

void TestDescriptionFiles::lookUp()
{
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, comment);
    const std::optional<QString> got = LookUpCodeComment(path, key);
    // A missing code gives no value at all, which differs from a code without a comment, returned
    // as one space.
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, comment);
}

void TestDescriptionFiles::listingOfSmallFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("no line end after the last line")
        << QByteArray("001 a\r\n002 b") << QStringList({"001 A", "002 B"});
    QTest::newRow("CR then LF is one line end")
        << QByteArray("001 a\r\n\r\n002 b\r\n") << QStringList({"001 A", "002 B"});
    // The CR at the end matters: in a file that has one, an LF on its own stays inside the line.
    // Files with LF alone, in encodingsAndLineEnds(), are split at it.
    QTest::newRow("LF alone ends no line") << QByteArray("001 a\n002 b\r") << QStringList({"001 A\n002 B"});
    // The shortest line listed has four characters, a code and the one behind it.
    QTest::newRow("only three characters") << QByteArray("001\r001 \r") << QStringList({"001 "});
    // The first three characters are read as a number that must be above 0: " 1 " and "0.5" pass
    // as 1 and 0.5, "-01" does not.
    QTest::newRow("leading number above 0")
        << QByteArray(" 1  x\r-01 x\r0.5 x\r") << QStringList({" 1  X", "0.5 X"});
    // E9 80 9A alone would be one valid UTF-8 character, U+901A. FF cannot occur in UTF-8, so the
    // file is read as Windows-1252, where the bytes are é, €, š and ÿ before they are put in upper
    // case.
    QTest::newRow("Windows-1252 bytes")
        << QByteArray("001 \xe9\x80\x9a\xff\r") << QStringList({QStringLiteral("001 É€ŠŸ")});
}

void TestDescriptionFiles::listingOfSmallFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const DescriptionListing listing = ListDescriptionFile(writeFile(bytes));
    QVERIFY(listing.opened);
    QVERIFY(listing.error.isEmpty());
    QStringList got;
    for (const DescriptionLine& l : listing.lines)
        got << l.line;
    QCOMPARE(got, lines);
}

// The same list as each kind of editor saves it: Windows programs (Windows-1252, CR LF), Linux
// editors (UTF-8, LF), Notepad's "UTF-8 with BOM" and "Unicode" (UTF-16), old Macs (CR).
void TestDescriptionFiles::encodingsAndLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    // The second line is a heading without a code and so is missing from the expected list. The
    // 050 line holds Cyrillic, which a wrong choice of encoding would garble.
    const QString text = QStringLiteral("001 first code\nCodes of my printer\n007 cut the paper\n"
                                        "020 café € price\n050 выход\n999 last\n");
    // Takes the text by value because replace() works in place, so the caller's text is kept for
    // the next line end.
    const auto withEnds = [](QString t, const char* end) { return t.replace(u'\n', QLatin1String(end)); };
    const auto cp1252 = [](const QString& t) {
        QByteArray b;
        for (QChar c : t)
            b.append(char(Cp1252::fromUnicode(c).value_or('?')));
        return b;
    };
    // Writes the two bytes of a unit by hand, so the order does not depend on the machine: é, E9,
    // becomes 00 E9 big-endian and E9 00 little-endian. The text has no character beyond 16 bits,
    // so one QChar is one character.
    const auto utf16 = [](const QString& t, bool bigEndian, bool mark) {
        QByteArray b = mark ? (bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) : QByteArray();
        for (QChar c : t) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            b.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return b;
    };
    // Windows-1252 has no Cyrillic: its file names the exit in Latin letters.
    const QString latin = QString(text).replace(QStringLiteral("выход"), QStringLiteral("vyhod"));
    for (const auto& [endName, end] :
         {std::pair{"CR LF", "\r\n"}, std::pair{"LF", "\n"}, std::pair{"CR", "\r"}}) {
        QTest::addRow("Windows-1252, %s", endName) << cp1252(withEnds(latin, end)) << true;
        QTest::addRow("UTF-8, %s", endName) << withEnds(text, end).toUtf8() << true;
        QTest::addRow("UTF-8 with byte-order mark, %s", endName)
            << QByteArray("\xEF\xBB\xBF") + withEnds(text, end).toUtf8() << true;
    }
    // chopped(1) takes off the last LF, so the 999 line ends with the file.
    QTest::newRow("UTF-8, LF, no line end at the end") << text.chopped(1).toUtf8() << true;
    QTest::newRow("UTF-16 little-endian with mark") << utf16(withEnds(text, "\r\n"), false, true) << true;
    QTest::newRow("UTF-16 big-endian with mark") << utf16(withEnds(text, "\r\n"), true, true) << true;
    QTest::newRow("UTF-16 little-endian with mark, LF") << utf16(withEnds(text, "\n"), false, true) << true;
    // Without a mark the byte order is not stated. The file must be refused with a message that
    // names UTF-16, not listed as odd characters.
    QTest::newRow("UTF-16 without mark") << utf16(withEnds(text, "\n"), false, false) << false;
}

void TestDescriptionFiles::encodingsAndLineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const QString path = writeFile(bytes);
    const DescriptionListing listing = ListDescriptionFile(path);
    // A refusal has to show on both ways in: the listing is empty and says why, with the path, and
    // the look-up finds nothing.
    if (!readable) {
        QVERIFY(!listing.opened);
        QVERIFY2(listing.error.contains(QLatin1String("UTF-16")) && listing.error.contains(path),
                 qPrintable(listing.error));
        QVERIFY(listing.lines.isEmpty());
        QVERIFY(!LookUpCodeComment(path, QStringLiteral("007")));
        return;
    }
    QVERIFY2(listing.opened, qPrintable(listing.error));
    // Works out from the bytes which text was written. UTF-16 does not show its Cyrillic when read
    // as UTF-8, so those files are told by their marks; otherwise they would pass for the Latin
    // text.
    const bool latin = !QString::fromUtf8(bytes).contains(QStringLiteral("выход")) &&
                       !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF");
    const QString exit = latin ? QStringLiteral("050 VYHOD") : QStringLiteral("050 ВЫХОД");
    QStringList lines;
    for (const DescriptionLine& l : listing.lines)
        lines << l.line;
    QCOMPARE(lines, (QStringList{"001 FIRST CODE", "007 CUT THE PAPER", QStringLiteral("020 CAFÉ € PRICE"),
                                 exit, "999 LAST"}));
    // 001 is on the first line. A byte-order mark left in the text would stand before the code,
    // and this look-up would fail.
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("001")), std::optional<QString>(" FIRST CODE"));
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("007")), std::optional<QString>(" CUT THE PAPER"));
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("020")),
             std::optional<QString>(QStringLiteral(" CAFÉ € PRICE")));
    // mid(3) drops the code and keeps the separator, as the look-up does.
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("050")), std::optional<QString>(exit.mid(3)));
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("999")), std::optional<QString>(" LAST"));
}

// Bytes that are valid UTF-8 either way: Windows-1252 text whose accented letters happen to be
// followed by the bytes UTF-8 continues with, and UTF-8 text of other scripts.
void TestDescriptionFiles::encodingOfValidUtf8_data()
{
    QTest::addColumn<QByteArray>("line"); // the bytes of the 007 line, between others in ASCII
    QTest::addColumn<QString>("comment");

    // DF B5 is ß and µ in Windows-1252 but a single letter, U+07F5, in UTF-8. Such a letter inside
    // a Latin word has to speak for Windows-1252.
    QTest::newRow("Windows-1252 \"ßµ\" inside a word") << QByteArray("007 Gr\xdf\xb5") << " GRßµ";
    // In UTF-8 the bytes E9 85 94 would be the one character U+9154; directly behind "caf" they
    // must be read as é, … and ”.
    QTest::newRow("Windows-1252 \"é…”\" at a word's end")
        << QByteArray("007 caf\xe9\x85\x94 ok") << " CAFÉ…” OK";
    QTest::newRow("Windows-1252 \"ß…\" at a line's end") << QByteArray("007 Fu\xdf\x85") << " FUß…";
    QTest::newRow("UTF-8 Latin letters")
        << QStringLiteral("007 Grüße à la café").toUtf8() << " GRÜßE À LA CAFÉ";
    QTest::newRow("UTF-8 Cyrillic words") << QStringLiteral("007 выход бумаги").toUtf8() << " ВЫХОД БУМАГИ";
    QTest::newRow("UTF-8 Greek unit beside a number")
        << QStringLiteral("007 10 Ω load").toUtf8() << " 10 Ω LOAD";
    // A letter of another script beside Latin ones is not enough to reject UTF-8: units such as kΩ
    // mix the two and must survive.
    QTest::newRow("UTF-8 Greek letter inside a Latin word")
        << QStringLiteral("007 10 kΩ load").toUtf8() << " 10 KΩ LOAD";
    QTest::newRow("UTF-8 Greek letter before a Latin one")
        << QStringLiteral("007 Δt wait").toUtf8() << " ΔT WAIT";
    QTest::newRow("UTF-8 Japanese") << QStringLiteral("007 日本語のテキスト").toUtf8() << " 日本語のテキスト";
    // The odd letter of the first row again, but here the mark settles the encoding and the
    // letters around it do not count.
    QTest::newRow("UTF-8 with mark, odd letter kept")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("007 Grߵ").toUtf8() << " GRߵ";
}

void TestDescriptionFiles::encodingOfValidUtf8()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, comment);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    (void)utf8(line);
    QVERIFY2(!utf8.hasError(), "the line is no valid UTF-8");
    const bool mark = line.startsWith("\xEF\xBB\xBF");
    // A mark counts at the start of a file, so it is taken off the row's line and set before the
    // first one. The lines around are ASCII and read alike in both encodings, so the 007 line
    // alone decides.
    const QByteArray bytes = (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + "001 first\r\n" +
                             line.mid(mark ? 3 : 0) + "\r\n999 last\r\n";
    const QString path = writeFile(bytes);
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("007")), std::optional<QString>(comment));
    const DescriptionListing listing = ListDescriptionFile(path);
    // value(1) is the second line listed. If there is none, value() gives a default line and the
    // comparison fails, where at(1) would stop the program.
    QCOMPARE(listing.lines.value(1).line, QStringLiteral("007") + comment);
}

void TestDescriptionFiles::unreadableFiles()
{
    // The tests that make a file of this name put it into subfolders, so it is absent here.
    const QString missing = m_dir.filePath(QStringLiteral("K4750 Control Codes.txt"));
    DescriptionListing listing = ListDescriptionFile(missing);
    QVERIFY(!listing.opened);
    QVERIFY(listing.lines.isEmpty());
    QCOMPARE(listing.error, QStringLiteral("File not found: ") + missing);
    QVERIFY(!LookUpCodeComment(missing, QStringLiteral("007")));

    listing = ListDescriptionFile(m_dir.path());
    QVERIFY(!listing.opened);
    QVERIFY2(listing.error.contains(m_dir.path()) && listing.error.contains(QLatin1String("folder")),
             qPrintable(listing.error));
    QVERIFY(!LookUpCodeComment(m_dir.path(), QStringLiteral("007")));

    // An empty file is no error, it just holds no code.
    QVERIFY(!LookUpCodeComment(writeFile(QByteArray()), QStringLiteral("007")));
}

void TestDescriptionFiles::editsShowAtOnce()
{
    const QString path = writeFile("007 old\r\n");
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("007")), std::optional<QString>(QStringLiteral(" OLD")));
    QFile f(path);
    // The new text has the same length and is written right after the first look-up, so neither
    // the size nor a coarse file time can be relied on to show the change.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("007 new\r\n");
    f.close();
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("007")), std::optional<QString>(QStringLiteral(" NEW")));
}

void TestDescriptionFiles::refusedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("fifo");

    // The FIFO and the link bear the same name, so each needs a folder of its own.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo/K4750 Control Codes.txt"));
    QDir(m_dir.path()).mkpath(QStringLiteral("fifo"));
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        qFatal("cannot make a FIFO");
    const QString device = m_dir.filePath(QStringLiteral("zero/K4750 Control Codes.txt"));
    QDir(m_dir.path()).mkpath(QStringLiteral("zero"));
    // The link's own name and folder look ordinary; the refusal has to judge what it leads to.
    QFile::link(QStringLiteral("/dev/zero"), device);
    const QString large = m_dir.filePath(QStringLiteral("K4750 Print Codes.txt"));
    // The file starts with a good code line, so its size is the one reason to refuse it.
    WriteFile(large, QByteArray("007 large\r\n").append(QByteArray(2 * 1024 * 1024, 'x')));

    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << "a device" << false;
    QTest::newRow("link to /dev/zero") << device << "a device" << false;
    QTest::newRow("FIFO") << fifo << "FIFO" << true;
    QTest::newRow("2 MiB file") << large << "larger than 1 MiB" << false;
    QTest::newRow("folder") << m_dir.path() << "folder" << false;
}

// Files that are not description files are refused by name before they are read, and never
// block: /dev/zero once took all memory, and a FIFO froze the window.
void TestDescriptionFiles::refusedFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(bool, fifo);
    // Filled before the first read, so the watch is already running when a reader might block.
    // emplace() builds it in place, since its thread holds the object's address and it cannot be
    // moved.
    std::optional<FifoRescue> rescue;
    if (fifo)
        rescue.emplace(path);

    const DescriptionListing listing = ListDescriptionFile(path);
    QVERIFY(!listing.opened);
    QVERIFY(listing.lines.isEmpty());
    QVERIFY2(listing.error.contains(path) && listing.error.contains(reason), qPrintable(listing.error));
    QVERIFY(!LookUpCodeComment(path, QStringLiteral("007")));
    // Asked for on its own, the problem must be worded just as the listing words it.
    QCOMPARE(DescriptionFileProblem(DataFile(path)), listing.error);
    if (rescue)
        QVERIFY2(!rescue->blocked(), "a reader blocked on the FIFO");
}

void TestDescriptionFiles::largestFileIsRead()
{
    QByteArray bytes("007 at the limit\r\n");
    // 18 bytes are there already and 2 are kept for the line end, so 1,048,576 - 20 = 1,048,556
    // letters fill the file to the limit exactly, which is still allowed.
    bytes.append(QByteArray(DescriptionFileMaxBytes - bytes.size() - 2, 'x')).append("\r\n");
    // Ties the constant to the 1 MiB that the refusal message speaks of.
    QCOMPARE(bytes.size(), 1024 * 1024);
    const QString path = writeFile(bytes);
    QVERIFY(ListDescriptionFile(path).opened);
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("007")), std::optional<QString>(" AT THE LIMIT"));
}

// A file is read once per change, yet every kind of change shows at the next look-up, even
// one that leaves the size and the modification time as they were.
void TestDescriptionFiles::changesShowAtTheNextLookUp()
{
    // Far enough back that a file written now cannot get the same time by chance.
    const time_t anHourAgo = time(nullptr) - 3600;
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
        // What the look-up must give after the change; no value where the file can no longer be
        // read.
        std::optional<QString> comment;
    };
    const QList<Case> cases = {
        {"rewritten in place", [](const QString& p) { WriteFile(p, "007 new\r\n"); }, " NEW"},
        {"rewritten, time put back",
         [=](const QString& p) {
             // Writing gives the file a new modification time. Setting the old one back leaves the
             // size, 9 bytes, and the time as they were.
             WriteFile(p, "007 new\r\n");
             setModified(p, anHourAgo);
         },
         " NEW"},
        {"replaced by rename, same size and time",
         [=](const QString& p) {
             // The new file is written beside the old one because rename() works within one file
             // system. The path then leads to another file of the same size and time.
             WriteFile(p + ".new", "007 new\r\n");
             setModified(p + ".new", anHourAgo);
             // A failed QVERIFY returns from the lambda alone; the failure is recorded and the
             // look-up after it still runs.
             QVERIFY(::rename(QFile::encodeName(p + ".new").constData(), QFile::encodeName(p).constData()) ==
                     0);
         },
         " NEW"},
        {"grown past the limit",
         [](const QString& p) { WriteFile(p, QByteArray("007 new\r\n").append(QByteArray(2 << 20, 'x'))); },
         std::nullopt},
        {"removed", [](const QString& p) { QFile::remove(p); }, std::nullopt},
    };
    QStringList paths;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // The files are written together before the pause, so one wait serves them all.
        paths << writeFile("007 old\r\n");
        QVERIFY(setModified(paths.last(), anHourAgo));
    }
    // Past the file system's time step, so that what is read now is kept.
    QThread::msleep(2500);
    for (const QString& path : paths) {
        // The second look-up asks about an unchanged file, so it may be answered from what the
        // first one kept, and it has to give the same comment.
        QCOMPARE(LookUpCodeComment(path, QStringLiteral("007")), std::optional<QString>(" OLD"));
        QCOMPARE(LookUpCodeComment(path, QStringLiteral("007")), std::optional<QString>(" OLD"));
    }
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // The file has been read before it is changed, and the look-up follows at once, so a kept
        // copy that was not checked against the disk would still give OLD.
        cases[i].change(paths[i]);
        QVERIFY2(LookUpCodeComment(paths[i], QStringLiteral("007")) == cases[i].comment, cases[i].name);
        QCOMPARE(ListDescriptionFile(paths[i]).opened, cases[i].comment.has_value());
    }
}

// The caller must note the current folder before the call and return to it before root is deleted.
// The variables are left to cleanup().
QHash<QString, QString> TestDescriptionFiles::scratchDataFolders(QTemporaryDir& root)
{
    QHash<QString, QString> folders;
    for (const char* name : {"home", "sys1", "sys2"})
        folders.insert(QString::fromLatin1(name), root.filePath(QString::fromLatin1(name) + "/quillet"));
    // The program's own folder cannot be moved into the scratch tree, so the real one is handed
    // out.
    folders.insert(QStringLiteral("exe"), QCoreApplication::applicationDirPath());
    for (const QString& f : folders)
        QDir().mkpath(f);
    // A relative entry names a folder under the current directory; it must play no part.
    QDir().mkpath(root.filePath(QStringLiteral("relative/quillet")));
    WriteFile(root.filePath(QStringLiteral("relative/quillet/K4750 Control Codes.txt")), "001 relative\r\n");
    WriteFile(root.filePath(QStringLiteral("relative/quillet/K4750 Print Codes.txt")), "001 relative\r\n");
    // With the tree as current folder, the entry "relative" leads to a real folder that holds both
    // files. From anywhere else the entry would find nothing, and ignoring it would prove nothing.
    QDir::setCurrent(root.path());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
    // The relative entry stands before sys2, so a search that accepted it would find its files
    // ahead of those in sys2.
    qputenv("XDG_DATA_DIRS",
            (root.filePath(QStringLiteral("sys1")) + ":relative:" + root.filePath(QStringLiteral("sys2")))
                .toLocal8Bit());
    return folders;
}

void TestDescriptionFiles::lookUpOrder_data()
{
    QTest::addColumn<QStringList>("controlIn");
    QTest::addColumn<QStringList>("printIn");
    QTest::addColumn<QString>("controlFrom");
    QTest::addColumn<QString>("printFrom");

    // The program's own folder ("exe") holds both files, as a build tree and an install do.
    const QStringList all = {"home", "sys1", "sys2"};
    QTest::newRow("user folder over the program's own") << all << all << "home"
                                                        << "home";
    // The system folders hold both files here and still lose to the program's own.
    QTest::newRow("the program's own over the system folders")
        << QStringList{"sys1", "sys2"} << QStringList{"sys2"} << "exe"
        << "exe";
    QTest::newRow("the program's own") << QStringList() << QStringList() << "exe"
                                       << "exe";
    // The files are located one by one: a folder that holds just one of them must not decide the
    // other.
    QTest::newRow("control codes replaced on their own") << QStringList{"home"} << QStringList() << "home"
                                                         << "exe";
    QTest::newRow("print codes replaced on their own") << QStringList() << QStringList{"home"} << "exe"
                                                       << "home";
}

void TestDescriptionFiles::lookUpOrder()
{
    QFETCH(QStringList, controlIn);
    QFETCH(QStringList, printIn);
    QFETCH(QString, controlFrom);
    QFETCH(QString, printFrom);
    QTemporaryDir root;
    const QString cwd = QDir::currentPath();
    const QHash<QString, QString> folders = scratchDataFolders(root);
    const QString control = QString::fromLatin1(ControlCodesFileName);
    const QString print = QString::fromLatin1(PrintCodesFileName);
    // A file names its folder in its text, so the content also tells which one was read.
    for (const QString& in : controlIn)
        WriteFile(QDir(folders[in]).filePath(control), ("001 control from " + in + "\r\n").toLatin1());
    for (const QString& in : printIn)
        WriteFile(QDir(folders[in]).filePath(print), ("001 print from " + in + "\r\n").toLatin1());

    // The current folder matters while the files are located. It is restored right after, before
    // the first check that could return early and leave the program in a deleted folder.
    const CodeDescriptionFiles files = CodeDescriptionFiles::standard();
    QDir::setCurrent(cwd);
    QCOMPARE(files.controlCodes.path, QDir(folders[controlFrom]).filePath(control));
    QCOMPARE(files.printCodes.path, QDir(folders[printFrom]).filePath(print));
    // The text of the program's own files is not set by the test, so for them the path alone is
    // compared. Comments come back in upper case, hence toUpper().
    if (controlFrom != QLatin1String("exe"))
        QCOMPARE(LookUpCodeComment(files.controlCodes, "001"),
                 std::optional<QString>(" CONTROL FROM " + controlFrom.toUpper()));
    if (printFrom != QLatin1String("exe"))
        QCOMPARE(ListDescriptionFile(files.printCodes).lines.value(0).comment,
                 "PRINT FROM " + printFrom.toUpper());
}

// The system folders, for a file that the program's own folders do not hold.
void TestDescriptionFiles::systemFoldersInTheirOrder_data()
{
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QString>("from");
    QTest::newRow("user folder over system folders") << QStringList{"home", "sys1", "sys2"} << "home";
    // sys2 is written before sys1, so the result has to follow the order in XDG_DATA_DIRS and not
    // the order of writing.
    QTest::newRow("first system folder") << QStringList{"sys2", "sys1"} << "sys1";
    QTest::newRow("a later system folder") << QStringList{"sys2"} << "sys2";
}

void TestDescriptionFiles::systemFoldersInTheirOrder()
{
    QFETCH(QStringList, in);
    QFETCH(QString, from);
    QTemporaryDir root;
    const QString cwd = QDir::currentPath();
    const QHash<QString, QString> folders = scratchDataFolders(root);
    const QString name = QStringLiteral("K4750 Spare Codes.txt");
    for (const QString& folder : in)
        WriteFile(QDir(folders[folder]).filePath(name), ("001 spare from " + folder + "\r\n").toLatin1());
    const DataFile file = LocateDataFile(name);
    QDir::setCurrent(cwd);
    QCOMPARE(file.path, QDir(folders[from]).filePath(name));
    QCOMPARE(LookUpCodeComment(file, "001"), std::optional<QString>(" SPARE FROM " + from.toUpper()));
}

void TestDescriptionFiles::missingFileNamesEveryFolder()
{
    QTemporaryDir root;
    const QString cwd = QDir::currentPath();
    const QHash<QString, QString> folders = scratchDataFolders(root);
    const DataFile file = LocateDataFile(QStringLiteral("K4750 Spare Codes.txt"));
    QDir::setCurrent(cwd);
    // A file found nowhere has no path, yet its DataFile still carries enough for a message with
    // its name and the folders searched.
    QVERIFY(file.path.isEmpty());
    const QString message = ListDescriptionFile(file).error;
    QCOMPARE(DescriptionFileProblem(file), message);
    QVERIFY2(message.startsWith(QLatin1String("File not found: K4750 Spare Codes.txt")), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("relative")), qPrintable(message));
    const QString exe = QCoreApplication::applicationDirPath();
    // The user's folder comes first, then the two that go by the program's place, the system
    // folders in the order of XDG_DATA_DIRS, and last the folder fixed at build time.
    const QStringList order = {folders["home"],
                               exe,
                               QDir::cleanPath(exe + "/../share/quillet"),
                               folders["sys1"],
                               folders["sys2"],
                               QStringLiteral(QUILLET_DATA_DIR)};
    qsizetype at = 0;
    for (const QString& folder : order) {
        // The search goes on behind the folder found before. One that is missing or named too
        // early gives -1, which is below at, so the check fails.
        const qsizetype found = message.indexOf(folder, at);
        QVERIFY2(found >= at, qPrintable(folder + " in order in " + message));
        at = found + folder.size();
    }
}

void TestDescriptionFiles::shippedFiles_data()
{
    QTest::addColumn<QString>("path");
    // cleanup() has undone what earlier tests set, so the files are located with the variables the
    // program was started with.
    const CodeDescriptionFiles standard = CodeDescriptionFiles::standard();
    QTest::newRow("control codes") << standard.controlCodes.path;
    QTest::newRow("print codes") << standard.printCodes.path;
}

// The files shipped beside the program: every line after the heading and the blank line is
// a code line, each code once, with CR LF line ends.
void TestDescriptionFiles::shippedFiles()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    // Equal counts mean that no CR stands outside a CR LF pair; the next line says the same of LF.
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

    const DescriptionListing listing = ListDescriptionFile(path);
    QVERIFY(listing.opened);
    // The heading and the blank line account for the 2: a file with 34 line ends must list 32
    // codes. A line that the listing skips, such as one without a valid code, makes the count too
    // small.
    QCOMPARE(listing.lines.size(), bytes.count("\r\n") - 2);
    // The count above would also hold for a file with nothing but its first two lines, so a least
    // number of codes is asked for.
    QVERIFY(listing.lines.size() >= 30);
    QStringList codes;
    for (const DescriptionLine& l : listing.lines) {
        // With a code on two lines the look-up would return the first and hide the second.
        QVERIFY2(!codes.contains(l.code), qPrintable(l.line));
        QVERIFY2(!l.comment.trimmed().isEmpty(), qPrintable(l.line));
        codes << l.code;
    }
}

// applicationDirPath() needs an application object; this main function makes a QCoreApplication,
// which works without a display.
QTEST_GUILESS_MAIN(TestDescriptionFiles)
#include "tst_DescriptionFiles.moc"

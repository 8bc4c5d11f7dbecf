#include "CodecTestSupport.h"
#include "DescriptionFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using codectest::fixture;

class TestDescriptionFiles : public QObject {
    Q_OBJECT
private slots:
    void listing_data();
    void listing();
    void lookUp_data();
    void lookUp();
    void listingOfSmallFiles_data();
    void listingOfSmallFiles();
    void unreadableFiles();
    void editsShowAtOnce();
    void shippedFiles_data();
    void shippedFiles();

private:
    QString writeFile(const QByteArray& bytes);
    QTemporaryDir m_dir;
    int m_files = 0;
};

QString TestDescriptionFiles::writeFile(const QByteArray& bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("codes%1.txt").arg(++m_files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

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
        auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", file, name) << path;
        };
        row("first of two lines wins") << "007" << true << " CUT THE PAPER";
        row("empty comment is one space") << "012" << true << " ";
        row("000 is found") << "000" << true << " ZERO CODE";
        row("tab as fourth character") << "013" << true << "\tTAB INSTEAD OF A SPACE";
        row("Windows-1252 upper case") << "020" << true << " CAFÉ € PRICE";
        row("no capital in the code page") << "030" << true << " Ÿ ß µ";
        row("lone LF is part of the line") << "100" << true << " LONE\nLINE FEED";
        row("last line") << "999" << true << " LAST";
        row("no such code") << "500" << false << "";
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
    QTest::newRow("LF alone ends no line") << QByteArray("001 a\n002 b\r") << QStringList({"001 A\n002 B"});
    QTest::newRow("only three characters") << QByteArray("001\r001 \r") << QStringList({"001 "});
    QTest::newRow("leading number above 0")
        << QByteArray(" 1  x\r-01 x\r0.5 x\r") << QStringList({" 1  X", "0.5 X"});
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

void TestDescriptionFiles::unreadableFiles()
{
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

    QVERIFY(!LookUpCodeComment(writeFile(QByteArray()), QStringLiteral("007")));
}

void TestDescriptionFiles::editsShowAtOnce()
{
    const QString path = writeFile("007 old\r\n");
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("007")), std::optional<QString>(QStringLiteral(" OLD")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("007 new\r\n");
    f.close();
    QCOMPARE(LookUpCodeComment(path, QStringLiteral("007")), std::optional<QString>(QStringLiteral(" NEW")));
}

void TestDescriptionFiles::shippedFiles_data()
{
    QTest::addColumn<QString>("path");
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
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

    const DescriptionListing listing = ListDescriptionFile(path);
    QVERIFY(listing.opened);
    QCOMPARE(listing.lines.size(), bytes.count("\r\n") - 2);
    QVERIFY(listing.lines.size() >= 30);
    QStringList codes;
    for (const DescriptionLine& l : listing.lines) {
        QVERIFY2(!codes.contains(l.code), qPrintable(l.line));
        QVERIFY2(!l.comment.trimmed().isEmpty(), qPrintable(l.line));
        codes << l.code;
    }
}

QTEST_GUILESS_MAIN(TestDescriptionFiles)
#include "tst_DescriptionFiles.moc"

#include "BlockFile.h"
#include "BlockTestSupport.h"
#include "TicketBlock.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace blocktest;

class BlockFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheFirstField_data();
    void readsTheFirstField();
    void readErrors_data();
    void readErrors();
    void writeThenRead();
    void failedWriteKeepsWhatWasThere_data();
    void failedWriteKeepsWhatWasThere();
    void bareFileName_data();
    void bareFileName();
    void nameForLabel_data();
    void nameForLabel();

private:
    QTemporaryDir m_dir;
    QString writeTemp(const QString& name, const QByteArray& bytes);
};

namespace {
QString fixture(const char* name)
{
    return QStringLiteral(BLOCK_FIXTURES "/") + QLatin1String(name);
}
} // namespace

QString BlockFileTest::writeTemp(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void BlockFileTest::readsTheFirstField_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("image");
    const QString example = blockOf(ticketHex(200, "0041"), {0, 200, 0, 0});
    QTest::newRow("block file") << fixture("one-ticket.K4B") << example;
    QTest::newRow("quoted, more fields and lines") << fixture("quoted-with-more-lines.K4B") << example;
    QTest::newRow("leading blanks, comma, LF") << fixture("blanks-and-comma.K4B") << example;
    const QByteArray bytes = example.toLatin1();
    QTest::newRow("no line end") << writeTemp("bare.K4B", bytes) << example;
    QTest::newRow("LF only") << writeTemp("lf.K4B", bytes + "\n") << example;
    QTest::newRow("CR only") << writeTemp("cr.K4B", bytes + "\r") << example;
    QTest::newRow("lower case") << writeTemp("lower.K4B", bytes.toLower() + "\r\n") << example.toLower();
    QTest::newRow("bytes above 127 after the digits kept")
        << writeTemp("latin.K4B", bytes + "\xf7\r\n") << example + QChar(0xF7);
    QTest::newRow("unclosed quote ends at the line end")
        << writeTemp("quote.K4B", "\"" + bytes + "\r\nmore") << example;
    QTest::newRow("byte-order mark skipped") << writeTemp("bom.K4B", "\xEF\xBB\xBF" + bytes + "\r\n") << example;
}

void BlockFileTest::readsTheFirstField()
{
    QFETCH(QString, path);
    QFETCH(QString, image);
    const BlockFileRead read = ReadBlockFile(path);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.image, image);
}

void BlockFileTest::readErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    const QString missing = m_dir.filePath("missing.K4B");
    QTest::newRow("missing") << missing << "Cannot open " + missing + ": No such file or directory";
    const QString empty = writeTemp("empty.K4B", "");
    QTest::newRow("empty") << empty << empty + " is empty";
    const QString blankLine = writeTemp("blank.K4B", "\r\n:8000\r\n");
    QTest::newRow("empty first line") << blankLine << blankLine + " holds no ticket block in its first line";
    QTest::newRow("folder") << m_dir.path() << "Cannot open " + m_dir.path() + ": ";
    const QString huge = writeTemp("huge.K4B", QByteArray(3 << 20, '0'));
    QTest::newRow("endless first line") << huge << huge + " is not a ticket block file";
    // Garbage used to open as a block with a phantom ticket, ready to be sent to the printer.
    static const char junk[] = "garbage\0\377 not a block";
    const QString garbage = writeTemp("garbage.K4B", QByteArray(junk, sizeof junk - 1));
    QTest::newRow("not a block") << garbage << garbage + " is not a ticket block file: it does not begin with \":\"";
    const QString rtf = writeTemp("ticket.K4B", "{\\rtf1\\ansi 08C9 Hello}\r\n");
    QTest::newRow("a ticket file") << rtf << rtf + " is not a ticket block file: it does not begin";
    const QString cut = writeTemp("cut.K4B", ":8000\r\n");
    QTest::newRow("too short") << cut << cut + " is not a ticket block file: it holds 4 hexadecimal digits";
    QByteArray badDigit = blockOf(ticketHex(200)).toLatin1();
    badDigit[100] = 'G';
    const QString bad = writeTemp("digit.K4B", badDigit);
    QTest::newRow("a letter among the digits") << bad << bad + " is not a ticket block file: character 101 is 'G'";
}

void BlockFileTest::readErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    const BlockFileRead read = ReadBlockFile(path);
    QVERIFY(!read.ok());
    QVERIFY2(read.error.startsWith(error), qPrintable(read.error));
}

void BlockFileTest::writeThenRead()
{
    // Save a block whose entries took the two-blank key form, then open it again.
    TicketBlock block;
    block.StoreTicketInBlock(300, ticketHex(300, "0041"));
    block.StoreTicketInBlock(200, ticketHex(200, "0042"));
    block.AssignKey(1, 1, true);
    QCOMPARE(block.list()->entries(), (QStringList{"200", "300  S"}));

    const QString path = m_dir.filePath("saved.K4B");
    QString error;
    QVERIFY2(WriteBlockFile(path, block.image(), &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), block.image().toLatin1() + "\r\n");

    TicketBlock opened;
    opened.setImage(ReadBlockFile(path).image);
    opened.FillTicketList();
    QCOMPARE(opened.image(), block.image());
    QCOMPARE(opened.list()->entries(), (QStringList{"200", "300 S"}));

    // Saving again replaces the file.
    QVERIFY(WriteBlockFile(path, EmptyBlockImage(), &error));
    QCOMPARE(ReadBlockFile(path).image, EmptyBlockImage());
}

void BlockFileTest::failedWriteKeepsWhatWasThere_data()
{
    QTest::addColumn<QString>("path");
    // Tests may run as root, where permissions stop nothing: use paths no one can write.
    const QString regular = writeTemp("regular.K4B", "keep me\r\n");
    QTest::newRow("parent is a file") << regular + "/a.K4B";
    QVERIFY(QDir(m_dir.path()).mkpath("folder.K4B/inside"));
    QTest::newRow("a folder where the file goes") << m_dir.filePath("folder.K4B");
}

void BlockFileTest::failedWriteKeepsWhatWasThere()
{
    QFETCH(QString, path);
    QString error;
    QVERIFY(!WriteBlockFile(path, EmptyBlockImage(), &error));
    QVERIFY2(error.startsWith("Cannot write " + path + ": "), qPrintable(error));
    QVERIFY(error.size() > QString("Cannot write " + path + ": ").size());
    QFile kept(m_dir.filePath("regular.K4B"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me\r\n"));
    QVERIFY(QFileInfo(m_dir.filePath("folder.K4B/inside")).isDir());
}

void BlockFileTest::bareFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("bare");
    QTest::newRow("folders") << "/home/ann/Tickets/Morning.K4T"
                             << "Morning.K4T";
    QTest::newRow("no folder") << "Morning.K4T"
                               << "Morning.K4T";
    QTest::newRow("backslash and colon are name characters") << "/tmp/a\\b:c.K4B"
                                                             << "a\\b:c.K4B";
    QTest::newRow("folder only") << "/home/ann/"
                                 << "";
}

void BlockFileTest::bareFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, bare);
    QCOMPARE(BareFileName(path), bare);
}

void BlockFileTest::nameForLabel_data()
{
    QTest::addColumn<QString>("bare");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QString>("name");
    QTest::newRow("ticket") << "Morning.K4T"
                            << "K4T"
                            << "Morning";
    QTest::newRow("block, lower case") << "week.k4b"
                                       << "K4B"
                                       << "week";
    QTest::newRow("letters inside the name") << "XK4T.K4T"
                                             << "K4T"
                                             << "";
    QTest::newRow("letters at the start") << "K4T.K4T"
                                          << "K4T"
                                          << "";
    QTest::newRow("first occurrence counts") << "Day.K4T.K4T"
                                             << "K4T"
                                             << "Day";
    QTest::newRow("no letters: last suffix goes") << "notes.v2.txt"
                                                  << "K4B"
                                                  << "notes.v2";
    QTest::newRow("no letters, no suffix") << "notes"
                                           << "K4B"
                                           << "notes";
    QTest::newRow("hidden file") << ".tickets"
                                 << "K4B"
                                 << ".tickets";
}

void BlockFileTest::nameForLabel()
{
    QFETCH(QString, bare);
    QFETCH(QString, letters);
    QFETCH(QString, name);
    QCOMPARE(NameForLabel(bare, letters), name);
}

int runBlockFileTests(int argc, char** argv)
{
    BlockFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_BlockFile.moc"

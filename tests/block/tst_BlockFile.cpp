/*
 * Tests the reading and writing of ticket block files on real files in temporary folders, and the
 * helpers that shorten a file name or carry its bytes. The data functions mostly write their files
 * or build their names first, and the test functions then run once for each row. Saves that must
 * fail or die run in a child process, so that a lowered limit or a changed user does not stay with
 * the tests that follow. After a save the tests look at the folder as well as the file, since a
 * leftover temporary file counts as a failure too.
 */
#include "BlockTestSupport.h"
#include "FaultyWorld.h"
#include "TestFiles.h"
#include "block/BlockFile.h"
#include "block/TicketBlock.h"
#include "files/FileNames.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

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
    void fullDiskKeepsTheOldFile();
    void folderWithoutRightsKeepsTheOldFile();
    void longNames_data();
    void longNames();
    void killedSaveLeavesATemporaryTheNextSaveRemoves_data();
    void killedSaveLeavesATemporaryTheNextSaveRemoves();
    void specialFilesAreRefused_data();
    void specialFilesAreRefused();
    void bareFileName_data();
    void bareFileName();
    void nameForLabel_data();
    void nameForLabel();
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();

private:
    // One folder for the whole class, removed with the test object. Its files stay from one test
    // function to the next, so each test needs names of its own, and nothing may ever create
    // missing.K4B.
    QTemporaryDir m_dir;
    QString writeTemp(const QString& name, const QByteArray& bytes);
};

namespace {
QString fixture(const char* name)
{
    // BLOCK_FIXTURES has to be a string literal, as it is joined to the slash at compile time.
    return QStringLiteral(BLOCK_FIXTURES "/") + QLatin1String(name);
}
} // namespace

// Ends the program on failure, because QVERIFY returns without a value and so cannot stand in a
// function that returns one. The file is closed when the function returns, so its bytes are
// written out before a caller reads it.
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
    // The fixture files must hold exactly this image: one ticket, 200, with the single word 0041,
    // assigned to key 1. Whoever changes the example has to change the three fixtures with it.
    const QString example = blockOf(ticketHex(200, "0041"), {0, 200, 0, 0});
    QTest::newRow("block file") << fixture("one-ticket.K4B") << example;
    QTest::newRow("quoted, more fields and lines") << fixture("quoted-with-more-lines.K4B") << example;
    QTest::newRow("leading blanks, comma, LF") << fixture("blanks-and-comma.K4B") << example;
    const QByteArray bytes = example.toLatin1();
    QTest::newRow("no line end") << writeTemp("bare.K4B", bytes) << example;
    QTest::newRow("LF only") << writeTemp("lf.K4B", bytes + "\n") << example;
    QTest::newRow("CR only") << writeTemp("cr.K4B", bytes + "\r") << example;
    // The digits come back in the case they have in the file; reading does not turn them into
    // capitals.
    QTest::newRow("lower case") << writeTemp("lower.K4B", bytes.toLower() + "\r\n") << example.toLower();
    // The byte F7 comes back as the character U+00F7: what follows the digits on the first line is
    // neither dropped nor decoded as UTF-8.
    QTest::newRow("bytes above 127 after the digits kept")
        << writeTemp("latin.K4B", bytes + "\xf7\r\n") << example + QChar(0xF7);
    QTest::newRow("unclosed quote ends at the line end")
        << writeTemp("quote.K4B", "\"" + bytes + "\r\nmore") << example;
    QTest::newRow("byte-order mark skipped")
        << writeTemp("bom.K4B", "\xEF\xBB\xBF" + bytes + "\r\n") << example;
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
    // Only the first line counts: the digits on the second line do not make up for an empty first
    // one.
    const QString blankLine = writeTemp("blank.K4B", "\r\n:8000\r\n");
    QTest::newRow("empty first line") << blankLine << blankLine + " holds no ticket block in its first line";
    // The expected text is only the start of the message, so a row may stop early, here before the
    // reason.
    QTest::newRow("folder") << m_dir.path() << "Cannot open " + m_dir.path() + ": ";
    // 3 << 20 is 3145728 digits without a line end, so a reader looking for the end of the first
    // line has to give up on its own.
    const QString huge = writeTemp("huge.K4B", QByteArray(3 << 20, '0'));
    QTest::newRow("endless first line") << huge << huge + " is not a ticket block file";
    // Garbage used to open as a block with a phantom ticket, ready to be sent to the printer.
    static const char junk[] = "garbage\0\377 not a block";
    // The size is passed because the text has a zero byte in its middle, where a plain C string
    // would end; the 1 taken off is the literal's own terminator.
    const QString garbage = writeTemp("garbage.K4B", QByteArray(junk, sizeof junk - 1));
    QTest::newRow("not a block") << garbage
                                 << garbage + " is not a ticket block file: it does not begin with \":\"";
    const QString rtf = writeTemp("ticket.K4B", "{\\rtf1\\ansi 08C9 Hello}\r\n");
    QTest::newRow("a ticket file") << rtf << rtf + " is not a ticket block file: it does not begin";
    const QString cut = writeTemp("cut.K4B", ":8000\r\n");
    QTest::newRow("too short") << cut << cut + " is not a ticket block file: it holds 4 hexadecimal digits";
    QByteArray badDigit = blockOf(ticketHex(200)).toLatin1();
    // Index 100 is character 101 in the message, which counts from one and includes the leading
    // colon.
    badDigit[100] = 'G';
    const QString bad = writeTemp("digit.K4B", badDigit);
    QTest::newRow("a letter among the digits")
        << bad << bad + " is not a ticket block file: character 101 is 'G'";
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
    // In the block that assigned the key, the marked entry has two blanks before the S. The list
    // filled from the saved image further down has one, which is why the two expected lists
    // differ.
    QCOMPARE(block.list()->entries(), (QStringList{"200", "300  S"}));

    const QString path = m_dir.filePath("saved.K4B");
    QString error;
    QVERIFY2(WriteBlockFile(path, block.image(), &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is the image and one CR LF, with nothing before or between.
    QCOMPARE(file.readAll(), block.image().toLatin1() + "\r\n");

    TicketBlock opened;
    // The new block is given nothing but the image, so the mark on ticket 300 in its list must
    // come from the file.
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
    // The inner folder gives the test something to look for afterwards: a save that cleared the
    // folder away to make room for the file would lose it.
    QVERIFY(QDir(m_dir.path()).mkpath("folder.K4B/inside"));
    QTest::newRow("a folder where the file goes") << m_dir.filePath("folder.K4B");
}

void BlockFileTest::failedWriteKeepsWhatWasThere()
{
    QFETCH(QString, path);
    QString error;
    QVERIFY(!WriteBlockFile(path, EmptyBlockImage(), &error));
    QVERIFY2(error.startsWith("Cannot write " + path + ": "), qPrintable(error));
    // A longer message than the bare prefix means that a reason follows it.
    QVERIFY(error.size() > QString("Cannot write " + path + ": ").size());
    // Both things made by the data function are checked in every row, whichever path the save was
    // aimed at.
    QFile kept(m_dir.filePath("regular.K4B"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me\r\n"));
    QVERIFY(QFileInfo(m_dir.filePath("folder.K4B/inside")).isDir());
}

namespace {
// Everything in a folder, hidden entries too.
QStringList entriesOf(const QString& folder)
{
    // The temporary files of a save begin with a dot, so without QDir::Hidden the checks for
    // leftovers would miss them.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A block of the given size, whatever its content: the writer does not check it.
QString fullBlock()
{
    // The image has to be larger than 4096 bytes, the file size limit that the tests set to stop a
    // save halfway.
    return blockOf(ticketOfLength(200, 7000), {200, 0, 0, 0});
}
} // namespace

// A full disk: the block is buffered, so the failure only shows when it is flushed; the old
// file must survive that, and the save must say why it failed.
void BlockFileTest::fullDiskKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("full.K4B");
    QString error;
    QVERIFY(WriteBlockFile(path, EmptyBlockImage(), &error));
    const QByteArray before = FileBytes(path);

    const faulty::ChildResult child = faulty::RunInChild([&] {
        // The limit is set in the child only. The save there must fail with an error and let the
        // child exit, unlike the killed save further down, which ends by the signal.
        if (!faulty::LimitFileSize(4096))
            return QByteArray("no limit");
        QString reason;
        return WriteBlockFile(path, fullBlock(), &reason) ? QByteArray("saved") : reason.toUtf8();
    });
    QVERIFY2(child.exited, child.output.constData());
    // The child's output tells the outcomes apart: "no limit" if the limit could not be set,
    // "saved" if the write went through, otherwise the save's own message.
    QCOMPARE(QString::fromUtf8(child.output), "Cannot write " + path + ": File too large");
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(entriesOf(dir.path()), QStringList{"full.K4B"});
}

void BlockFileTest::folderWithoutRightsKeepsTheOldFile()
{
    // Root may write whatever the permission bits say, so as root the test needs another user for
    // the child to become.
    if (::geteuid() == 0 && !faulty::CanBecomeOrdinaryUser())
        QSKIP("running as root without an ordinary user to become");
    QTemporaryDir dir;
    const QString folder = dir.filePath("locked");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/kept.K4B";
    QString error;
    QVERIFY(WriteBlockFile(path, EmptyBlockImage(), &error));
    // Anyone may look in and even write the file, but no one but the owner may add a file.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    // As root the folder belongs to root and the child is someone else, so its usual rights will
    // do. Otherwise the child is the owner, and the owner's own right to write has to go.
    if (::geteuid() != 0)
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    const QByteArray before = FileBytes(path);

    const faulty::ChildResult child = faulty::RunInChild([&] {
        if (!faulty::BecomeOrdinaryUser())
            return QByteArray("still root");
        QString reason;
        return WriteBlockFile(path, fullBlock(), &reason) ? QByteArray("saved") : reason.toUtf8();
    });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QVERIFY2(child.exited, child.output.constData());
    // The file itself is writable, yet the save is refused rather than written over the old
    // content: a save needs the right to add a file to the folder.
    QCOMPARE(QString::fromUtf8(child.output), "Cannot write " + path + ": Permission denied; the folder " +
                                                  folder + " must be writable for a safe save");
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(entriesOf(folder), QStringList{"kept.K4B"});
}

void BlockFileTest::longNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error"); // empty: the save succeeds
    // The length includes the four bytes of ".K4B": named(255) is 251 letters and the suffix.
    const auto named = [](int bytes) { return QString(bytes - 4, u'n') + ".K4B"; };
    // A temporary name has at least a dot in front and ".quillet-" behind, ten bytes more than the
    // file's. Even 249 bytes would become 259, over the limit of 255, so every row that succeeds
    // needs a shortened temporary name.
    QTest::newRow("249 bytes") << named(249) << "";
    QTest::newRow("252 bytes") << named(252) << "";
    QTest::newRow("255 bytes") << named(255) << "";
    // Two bytes a character: the temporary name must not cut one in two.
    QTest::newRow("254 bytes in 129 characters") << QString(125, u'\u00e9') + ".K4B"
                                                 << "";
    QTest::newRow("256 bytes") << named(256)
                               << ": the name is 256 bytes long, more than the 255 that the folder allows";
}

void BlockFileTest::longNames()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QString reason;
    // Twice: the first save creates the file, the second replaces it.
    for (const QString& image : {EmptyBlockImage(), fullBlock()}) {
        const bool saved = WriteBlockFile(path, image, &reason);
        if (!error.isEmpty()) {
            QVERIFY(!saved);
            QCOMPARE(reason, "Cannot write " + path + error);
            // A name that is too long is refused without leaving anything in the folder. A second
            // save would only repeat this, so the row ends here.
            QCOMPARE(entriesOf(dir.path()), QStringList{});
            return;
        }
        QVERIFY2(saved, qPrintable(reason));
        QCOMPARE(ReadBlockFile(path).image, image);
        QCOMPARE(entriesOf(dir.path()), QStringList{name});
    }
}

void BlockFileTest::killedSaveLeavesATemporaryTheNextSaveRemoves_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("short name") << "Morning.K4B";
    // 248 letters and the suffix: the temporary name is shortened here and must still be
    // recognised by the next save.
    QTest::newRow("252 bytes") << QString(248, u'm') + ".K4B";
}

// A save killed in the middle (here by SIGXFSZ, as SIGKILL would) leaves its temporary file; it is
// recognisable by its name, and the next successful save of the same file removes it, but not
// the temporary file of another file nor one that a running save still holds.
void BlockFileTest::killedSaveLeavesATemporaryTheNextSaveRemoves()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY(WriteBlockFile(path, EmptyBlockImage(), &error));
    QVERIFY(WriteBlockFile(dir.filePath("Other.K4B"), EmptyBlockImage(), &error));

    const auto killedSave = [&](const QString& target) {
        return faulty::RunInChild([&] {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Lowering the soft limit is enough, as that is the one the kernel enforces.
            limit.rlim_cur = 4096;
            // An ignored SIGXFSZ would be inherited by the child, and the write would then fail
            // with an error instead of killing the process.
            std::signal(SIGXFSZ, SIG_DFL);
            setrlimit(RLIMIT_FSIZE, &limit);
            QString reason;
            WriteBlockFile(target, fullBlock(), &reason);
            // Reached only when the save returned; the check of the signal then fails.
            return QByteArray("not killed");
        });
    };
    for (const QString& target : {path, dir.filePath("Other.K4B")}) {
        const faulty::ChildResult child = killedSave(target);
        QCOMPARE(child.signal, SIGXFSZ);
    }
    const QStringList left = entriesOf(dir.path());
    // Two block files and one temporary file for each of them.
    QCOMPARE(left.size(), 4);
    QStringList temporaries = left.filter(".quillet-");
    QCOMPARE(temporaries.size(), 2);
    for (const QString& temporary : temporaries)
        QVERIFY2(temporary.startsWith('.'), qPrintable(temporary));
    // value(0) gives an empty string when nothing matches, which the checks below catch.
    const QString others = temporaries.filter(QRegularExpression("^\\.Other\\.K4B\\.")).value(0);
    temporaries.removeAll(others);
    QCOMPARE(temporaries.size(), 1);
    const QString ours = temporaries.first();
    QVERIFY(!others.isEmpty());
    QCOMPARE(FileBytes(path), EmptyBlockImage().toLatin1() + "\r\n");

    // A second temporary file of ours that a save in another process still writes and locks.
    const QString busy = ours.left(ours.size() - 6) + "Busy00";
    const int busyFd = ::open(QFile::encodeName(dir.filePath(busy)).constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(busyFd >= 0);
    // A flock lock belongs to the opened file, not to the process. A save in this same process
    // opens the file anew and meets the lock just as another process would.
    QVERIFY(::flock(busyFd, LOCK_EX) == 0);

    QVERIFY2(WriteBlockFile(path, fullBlock(), &error), qPrintable(error));
    ::close(busyFd);
    // Only the abandoned temporary file of this target is gone. Both lists are sorted the same
    // way, so the order of the folder listing does not matter.
    QStringList expected{busy, others, name, "Other.K4B"};
    expected.sort();
    QStringList now = entriesOf(dir.path());
    now.sort();
    QCOMPARE(now, expected);
    QCOMPARE(ReadBlockFile(path).image, fullBlock());
}

void BlockFileTest::specialFilesAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // A node of the test's own, like /dev/null: the machine's /dev is no place for a test's writes.
    QTest::newRow("device") << m_dir.filePath("null.K4B") << "it is a device, not a file";
    QTest::newRow("folder") << m_dir.path() << "it is a folder";
    QTest::newRow("FIFO") << m_dir.filePath("pipe.K4B") << "it is a FIFO (named pipe), not a file";
    QTest::newRow("socket") << m_dir.filePath("socket.K4B") << "it is a socket, not a file";
}

// Opening a FIFO for reading waits for a writer for ever; the watchdog frees a reader that
// does, so the test fails instead of hanging.
void BlockFileTest::specialFilesAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // Kept until the end of the function, so the watchdog covers the save as well as the read.
    std::optional<faulty::FifoWithWatchdog> fifo;
    int socketFd = -1;
    // The end of the name decides which node is made; the folder row matches none, as its folder
    // exists already.
    if (path.endsWith("pipe.K4B")) {
        fifo.emplace(path);
        QVERIFY(fifo->ok());
    } else if (path.endsWith("null.K4B")) {
        // mknod fails on a name that exists, which would look like missing rights and skip the
        // row.
        QFile::remove(path);
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
    } else if (path.endsWith("socket.K4B")) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        // bind() is what creates the socket's file. Closing the socket does not remove it, hence
        // the unlink at the end.
        QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    }
    const BlockFileRead read = ReadBlockFile(path);
    QCOMPARE(read.error, "Cannot open " + path + ": " + reason);
    if (fifo)
        QVERIFY(!fifo->fired());

    // Nor is such a file replaced by a save.
    QString error;
    QVERIFY(!WriteBlockFile(path, EmptyBlockImage(), &error));
    QCOMPARE(error, "Cannot write " + path + ": " + reason);
    // The path must still not be a regular file, which it would be if the save had put its new
    // file there.
    QVERIFY(!QFileInfo(path).isFile());
    if (socketFd >= 0) {
        ::close(socketFd);
        ::unlink(QFile::encodeName(path).constData());
    }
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
    // The name is what stands before the first occurrence of the letters, less the dot: in
    // "Morning.K4T" they begin at index 8, which leaves the first 7 characters.
    QTest::newRow("ticket") << "Morning.K4T"
                            << "K4T"
                            << "Morning";
    // The letters are found whatever their case.
    QTest::newRow("block, lower case") << "week.k4b"
                                       << "K4B"
                                       << "week";
    // The letters first occur at index 1, and the character ahead of them goes as if it were the
    // dot, so nothing is left.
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
    // A dot at the very start begins no suffix, so the name stays whole.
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

// Every byte string a name may be: the block written under it is the file of exactly those
// bytes, read back by them; a name that is UTF-8 is the text Qt makes of it, but for a
// byte-order mark first, which Qt drops.
void BlockFileTest::namesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("asQt"); // the text Qt reads it as
    QTest::newRow("ASCII") << QByteArray("Morning.K4B") << true;
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.K4B") << true;
    QTest::newRow("U+FFFD itself") << QByteArray("lat\xef\xbf\xbd.K4B") << true;
    // U+1F480 is the pair D83D DC80 in UTF-16. The low half must not be taken for a byte of its
    // own.
    QTest::newRow("outside the first plane, low half DC80") << QByteArray("\xf0\x9f\x92\x80.K4B") << true;
    QTest::newRow("Latin-1") << QByteArray("lat\xe9.K4B") << false;
    // UTF-8, but Qt drops the mark.
    QTest::newRow("a byte-order mark first") << QByteArray("\xef\xbb\xbfMorning.K4B") << false;
    QTest::newRow("a character, then a stray byte") << QByteArray("\xf0\x9f\x92\x80\x80.K4B") << false;
    QTest::newRow("stray continuation bytes") << QByteArray("\x80\xbf.K4B") << false;
    // The literal is split because the b would otherwise be read as another digit of the escape
    // before it.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                  "b.K4B")
                                    << false;
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xa0\x80.K4B") << false;
    QTest::newRow("cut short") << QByteArray("\xe2\x82.K4B") << false;
    // These bytes would decode to 110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80.K4B") << false;
    // 128 high bytes with the x and the suffix make 133 bytes, well within the length a folder
    // allows.
    QTest::newRow("every high byte") << [] {
        QByteArray all("x");
        for (int b = 0x80; b <= 0xFF; ++b)
            all += char(b);
        return all + ".K4B";
    }() << false;
}

void BlockFileTest::namesKeepTheirBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, asQt);
    const QString held = FileNameFromBytes(name);
    // The way back must give the same bytes for every row, also where the name is not valid UTF-8.
    QCOMPARE(FileNameBytes(held), name);
    if (asQt)
        QCOMPARE(held, QString::fromUtf8(name));
    else
        QVERIFY(held != QString::fromUtf8(name));

    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // The folder goes through the same conversion as the name, so the whole path is in one form.
    const QString path = FileNameFromBytes(folder) + held;
    const QString image = blockOf(ticketHex(200, "0041"));
    QString error;
    QVERIFY2(WriteBlockFile(path, image, &error), qPrintable(error));
    struct stat st;
    // Asks the system with the raw bytes, so a mistake made alike in both directions of the
    // conversion would still show.
    QVERIFY(::stat((folder + name).constData(), &st) == 0 && S_ISREG(st.st_mode));
    // The image has one byte for each character, and the line end adds two.
    QCOMPARE(qint64(st.st_size), qint64(image.size() + 2));
    QVERIFY(IsRegularFileName(path));
    QCOMPARE(ReadBlockFile(path).image, image);
    // Nothing else was made (QDir would not even list such a name).
    int entries = 0;
    // If the folder cannot be opened the count stays 0 and the check below fails.
    if (DIR* listing = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(listing))
            entries += qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0;
        ::closedir(listing);
    }
    QCOMPARE(entries, 1);
}

// The program's main file declares this function itself, without a header, so a change of name or
// type has to be made there too.
std::unique_ptr<QObject> makeBlockFileTests()
{
    return std::make_unique<BlockFileTest>();
}

#include "tst_BlockFile.moc"

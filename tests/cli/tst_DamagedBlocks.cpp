// Damaged block files, written as a file on disk would be damaged, through every verb that
// reads a block and goes on: each warns as `list` does, and `diff` never puts the damage down to
// the order of the tickets or the free area.
#include "ProgramRun.h"
#include "TestFiles.h"
#include "block/BlockImage.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Sample = QStringLiteral(QUILLET_DATA_SOURCE "/examples/Sample Block.K4B");

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run cli(const QString& folder, const QStringList& args)
{
    ProgramRunOptions options;
    options.folder = folder;
    options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
    const ProgramRun ran = RunProgram(QStringLiteral(QUILLET_CLI), args, options);
    return {ran.status, ran.outText(), ran.errText()};
}
} // namespace

class DamagedBlocksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        CopyFile(Sample, m_dir.filePath(QStringLiteral("sound.K4B")));
    }
    void throughEveryVerb_data();
    void throughEveryVerb();

private:
    QTemporaryDir m_dir;
};

void DamagedBlocksTest::throughEveryVerb_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("damage"); // what the warning says of it
    const QByteArray sample = FileBytes(Sample);
    QVERIFY(sample.endsWith("\r\n") && sample.size() == BlockWire::ImageLength + 2);
    const QString image = QString::fromLatin1(sample.left(BlockWire::ImageLength));

    QByteArray longer = sample;
    longer.insert(BlockWire::ImageLength, '0');
    QTest::newRow("a character too long") << longer << "the image has 8008 characters instead of 8007";

    QByteArray checkWord = sample;
    checkWord.replace(BlockWire::ImageLength - 4, 4, "1234");
    QTest::newRow("wrong check word")
        << checkWord
        << "check word mismatch: the file says 1234, the data gives " + CheckBlockImage(image).computed;

    // The end marker made an ordinary word and the block sealed again: the check word matches.
    QString unended = image.mid(1, BlockWire::DataAreaLength);
    unended.replace(FindEndMarker(image) - 2, 4, QStringLiteral("0000"));
    QTest::newRow("no end marker") << SealBlockImage(unended).toLatin1() + "\r\n"
                                   << "the data area has no end marker";

    QByteArray notZeros = sample;
    notZeros.replace(BlockWire::DataAreaLength + 1, 2, "07");
    QTest::newRow("not 00 before the check word")
        << notZeros << "characters 8002 and 8003 are '07', not '00'";
}

void DamagedBlocksTest::throughEveryVerb()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, damage);
    const QString folder = m_dir.path();
    WriteFile(m_dir.filePath(QStringLiteral("damaged.K4B")), bytes);

    // The warning list gives.
    const Run list = cli(folder, {QStringLiteral("list"), QStringLiteral("damaged.K4B")});
    QCOMPARE(list.status, 0);
    QVERIFY2(list.err.startsWith(QLatin1String("quillet-cli: warning: damaged.K4B")) &&
                 list.err.contains(damage),
             qPrintable(list.err));

    const Run show =
        cli(folder, {QStringLiteral("show"), QStringLiteral("damaged.K4B"), QStringLiteral("200")});
    QCOMPARE(show.err, list.err);
    const Run exported = cli(folder, {QStringLiteral("export"), QStringLiteral("damaged.K4B"),
                                      QStringLiteral("200"), QStringLiteral("out.K4T")});
    QCOMPARE(exported.err, list.err);

    // report: the same warning, and the document says so too.
    const Run report =
        cli(folder, {QStringLiteral("report"), QStringLiteral("damaged.K4B"), QStringLiteral("out.html")});
    QCOMPARE(report.status, 0);
    QCOMPARE(report.err, list.err);
    const QString html = FileText(m_dir.filePath(QStringLiteral("out.html")));
    QVERIFY2(html.contains(QLatin1String("the block may be damaged")) ||
                 html.contains(QStringLiteral("<b>Damaged</b></td><td>%1").arg(damage.toHtmlEscaped())),
             qPrintable(html.left(2000)));

    // diff, either way round: the same warning; the blocks are not the same, and the damage is
    // not called order or free area.
    for (const QStringList& sides :
         {QStringList{QStringLiteral("sound.K4B"), QStringLiteral("damaged.K4B")},
          QStringList{QStringLiteral("damaged.K4B"), QStringLiteral("sound.K4B")}}) {
        const Run diff = cli(folder, QStringList{QStringLiteral("diff")} + sides);
        QCOMPARE(diff.status, 1);
        QCOMPARE(diff.err, list.err);
        QVERIFY2(!diff.out.contains(QLatin1String("free area")), qPrintable(diff.out));
        if (diff.out.startsWith(QLatin1String("The blocks hold the same tickets and keys.")))
            QCOMPARE(diff.out,
                     QStringLiteral("The blocks hold the same tickets and keys. Their images differ, "
                                    "and damaged.K4B is damaged: the difference may lie anywhere.\n"));
    }
    // Against itself it is the same block, still with the warning for each side.
    const Run itself =
        cli(folder, {QStringLiteral("diff"), QStringLiteral("damaged.K4B"), QStringLiteral("damaged.K4B")});
    QCOMPARE(itself.status, 0);
    QCOMPARE(itself.err, list.err + list.err);
}

QTEST_GUILESS_MAIN(DamagedBlocksTest)
#include "tst_DamagedBlocks.moc"

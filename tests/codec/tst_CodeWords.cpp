/*
 * Checks the helpers that take four-digit hex words apart, write them and compute the check word
 * over them. A word's high five bits give its kind and the low eleven its value, so 0BE7 is kind 8
 * with 3 * 256 + 231 = 999. Many rows hold damaged or cut-off text, because the helpers must
 * return a defined result for it too.
 */
#include "codec/CodeWords.h"

#include <QTest>

class TestCodeWords : public QObject {
    Q_OBJECT
private slots:
    void kindAndValue_data();
    void kindAndValue();
    void checkWord_data();
    void checkWord();
    void wordHex_data();
    void wordHex();
};

void TestCodeWords::kindAndValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");

    QTest::newRow("ticket start 201") << "08C9" << 1 << 8 << 201;
    QTest::newRow("ticket start 999") << "0BE7" << 1 << 8 << 999;
    QTest::newRow("control 7") << "2007" << 1 << 32 << 7;
    QTest::newRow("print 12") << "400C" << 1 << 64 << 12;
    QTest::newRow("ticket end") << "1000" << 1 << 16 << 0;
    QTest::newRow("end of data") << "8000" << 1 << 128 << 0;
    QTest::newRow("carriage return") << "000D" << 1 << 0 << 13;
    QTest::newRow("bits 10..8 are value") << "0FFF" << 1 << 8 << 2047;
    // The kind keeps all five high bits, 255 - 7 = 248, even when they match no single kind.
    QTest::newRow("all ones") << "FFFF" << 1 << 248 << 2047;
    QTest::newRow("lower case") << "08c9" << 1 << 8 << 201;
    // Positions count from 1 and the colon takes the first, so the second word starts at 6.
    QTest::newRow("in a block image") << ":08C92007" << 6 << 32 << 7;
    // Missing digits count as zero: the high pair 0F still gives kind 8 and 7 * 256.
    QTest::newRow("low pair beyond the end") << "0F" << 1 << 8 << 7 * 256;
    QTest::newRow("single last digit") << "0F5" << 1 << 8 << 7 * 256 + 5;
    QTest::newRow("position beyond the end") << "08C9" << 5 << 0 << 0;
    // The two pairs are read separately. A bad first character makes the high pair 0, while the
    // low pair C9 still counts.
    QTest::newRow("non-hex first character") << "G8C9" << 1 << 0 << 0xC9;
    // Reading stops at the first non-hex character, so "3G" is 3, which lies wholly in the value
    // bits.
    QTest::newRow("non-hex second character") << "3GC9" << 1 << 0 << 3 * 256 + 0xC9;
    QTest::newRow("non-hex low pair") << "2007" << 1 << 32 << 7;
    QTest::newRow("empty text") << "" << 2 << 0 << 0;
}

void TestCodeWords::kindAndValue()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, kind);
    QFETCH(int, value);
    QCOMPARE(CodeWordKind(text, position), kind);
    QCOMPARE(CodeWordValue(text, position), value);
}

void TestCodeWords::checkWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("crc");

    // With no bytes the result is the CRC's starting value.
    QTest::newRow("empty") << ""
                           << "FFFF";
    QTest::newRow("two zero bytes") << "0000"
                                    << "B001";
    // These are the ASCII digits 1 to 9, the usual test input for CRC-16/MODBUS.
    QTest::newRow("published check value") << "313233343536373839"
                                           << "4B37";
    QTest::newRow("upper case") << "ABCDEF"
                                << "3C15";
    QTest::newRow("lower case") << "abcdef"
                                << "3C15";
    // The byte 00 turns FFFF into 40BF, and BF then cancels the low half, leaving 0040.
    QTest::newRow("leading zeros kept") << "00BF"
                                        << "0040";
    QTest::newRow("odd last digit is a byte") << "1"
                                              << "807E";
    QTest::newRow("worked example ticket") << "08C9004800690020000D000A2007400C1000"
                                           << "4492";
    QTest::newRow("pair read as far as hex") << "3G00"
                                             << "4001";
    QTest::newRow("non-hex pair reads 0") << "G300"
                                          << "B001";
}

void TestCodeWords::checkWord()
{
    QFETCH(QString, text);
    QFETCH(QString, crc);
    QCOMPARE(Crc16OfHex(text), crc);
}

void TestCodeWords::wordHex_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("hex");
    QTest::newRow("zero") << 0 << "0000";
    QTest::newRow("three digits padded") << 0xBE7 << "0BE7";
    QTest::newRow("upper case") << 0x400C << "400C";
    QTest::newRow("largest") << 0xFFFF << "FFFF";
}

void TestCodeWords::wordHex()
{
    QFETCH(int, word);
    QFETCH(QString, hex);
    QCOMPARE(WordHex(word), hex);
}

QTEST_GUILESS_MAIN(TestCodeWords)
#include "tst_CodeWords.moc"

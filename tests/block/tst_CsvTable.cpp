/*
 * Feeds whole CSV files as bytes to ReadCsvTable and compares what comes back: the header and
 * rows, the line each row begins on, and the separator and encoding, or the error text.
 * tables_data() lists the cases, and tables() turns each result into strings of the same form. As
 * '|' and '/' join the fields and rows there, a new case should not use them inside a value.
 */
#include "block/CsvTable.h"

#include <QtTest>
#include <memory>

// The table reader on the bytes spreadsheets write: one row of the table a case.
class CsvTableTest : public QObject {
    Q_OBJECT
private slots:
    void tables_data();
    void tables();
};

void CsvTableTest::tables_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("rows");  // the header and each row, fields joined by '|', rows by '/'
    QTest::addColumn<QString>("lines"); // the line each row begins on
    QTest::addColumn<QString>("how");   // separator and encoding, or the error
    QTest::newRow("LF, commas") << QByteArray("number,site\n250,North\n") << "number|site/250|North"
                                << "2"
                                << ", UTF-8";
    // The last row counts even though no line end closes it.
    QTest::newRow("CR LF, no line end at the end")
        << QByteArray("number,site\r\n250,North\r\n251,South") << "number|site/250|North/251|South"
        << "2 3"
        << ", UTF-8";
    QTest::newRow("quoted comma, doubled quotes, quoted CR LF")
        << QByteArray("number,site\r\n250,\"A, \"\"B\"\"\r\nC\"\r\n251,D\r\n")
        << "number|site/250|A, \"B\"\nC/251|D"
        << "2 4"
        << ", UTF-8";
    // The header has a ';' and no comma, which settles the separator; the comma in 5,50 is then
    // part of the value.
    QTest::newRow("';' detected from the header, commas in values")
        << QByteArray("number;price\r\n250;5,50\r\n") << "number|price/250|5,50"
        << "2"
        << "; UTF-8";
    // Two ';' stand inside quotes and one ',' outside, so a count that ignored the quotes would
    // choose ';'.
    QTest::newRow("a quoted ';' in the header does not count")
        << QByteArray("\"a;b;c\",number\n1,250\n") << "a;b;c|number/1|250"
        << "2"
        << ", UTF-8";
    // The mark must not end up in the first column's name. In the literal, the 'n' ends the hex
    // escape; a name beginning with a digit or a letter from a to f would be drawn into it.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFnumber,site\n250,Caf\xC3\xA9\n")
                                     << "number|site/250|Café"
                                     << "2"
                                     << ", UTF-8";
    // E9 followed by a space is not valid UTF-8, so the bytes are read as Windows-1252, where E9
    // is é and 80 is €.
    QTest::newRow("Windows-1252") << QByteArray("number;site\r\n250;Caf\xE9 \x80\r\n")
                                  << "number|site/250|Café €"
                                  << "2"
                                  << "; Windows-1252";
    QTest::newRow("empty rows at the end and between")
        << QByteArray("number;site\r\n250;A\r\n;\r\n\r\n251;B\r\n;\r\n") << "number|site/250|A/251|B"
        << "2 5"
        << "; UTF-8";
    QTest::newRow("header names trimmed, values not")
        << QByteArray(" number , site \n250, A \n") << "number|site/250| A "
        << "2"
        << ", UTF-8";
    QTest::newRow("too few fields") << QByteArray("number,site\n250\n") << ""
                                    << ""
                                    << "line 2: 1 field, but the first row names 2 columns";
    QTest::newRow("too many after a quoted line end")
        << QByteArray("number,site\n250,\"a\nb\"\n251,c,d\n") << ""
        << ""
        << "line 4: 3 fields, but the first row names 2 columns";
    QTest::newRow("a quote never closed") << QByteArray("number,site\n250,\"North\n251,South\n") << ""
                                          << ""
                                          << "line 2: a quoted field is not closed";
    // The table is read whole before its rows are judged: the fault named is the first of its kind.
    QTest::newRow("a short row, then a quote never closed") << QByteArray("number,site\n250\n251,\"x\n") << ""
                                                            << ""
                                                            << "line 3: a quoted field is not closed";
    QTest::newRow("the first of two wrong rows") << QByteArray("number,site\n250\n\n251,a,b\n") << ""
                                                 << ""
                                                 << "line 2: 1 field, but the first row names 2 columns";
    // Text after a closed quoted field is added to it as it stands, and a quote inside an unquoted
    // field is plain text. The last row holds two empty fields, one of them quoted, and is skipped
    // as empty.
    QTest::newRow("quotes after a quoted field and inside a field")
        << QByteArray("number,site\n250,\"\"x\"y\n251,a\"b\n,\"\"\n") << "number|site/250|x\"y/251|a\"b"
        << "2 3"
        << ", UTF-8";
    QTest::newRow("a header without rows") << QByteArray("number,site\n\n") << "number|site"
                                           << ""
                                           << ", UTF-8";
    QTest::newRow("a blank first row") << QByteArray(";\nnumber;site\n250;A\n") << ""
                                       << ""
                                       << "line 1: the first row must name the columns";
    QTest::newRow("no header") << QByteArray("\r\n") << ""
                               << ""
                               << "line 1: the first row must name the columns";
}

void CsvTableTest::tables()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, rows);
    QFETCH(QString, lines);
    QFETCH(QString, how);
    const CsvTable table = ReadCsvTable(bytes);
    // For an error case the rows and lines columns are not compared. An unexpected error also ends
    // here and fails against the expected separator and encoding, which shows its text.
    if (!table.ok()) {
        QCOMPARE(table.error, how);
        return;
    }
    QStringList shown{table.header.join(u'|')};
    for (const QStringList& row : table.rows)
        shown << row.join(u'|');
    QCOMPARE(shown.join(u'/'), rows);
    QStringList lineNumbers;
    for (int line : table.lines)
        lineNumbers << QString::number(line);
    QCOMPARE(lineNumbers.join(u' '), lines);
    QCOMPARE(table.separator + u' ' + table.encoding, how);
}

// Hands the test object to the caller, who owns it.
std::unique_ptr<QObject> makeCsvTableTests()
{
    return std::make_unique<CsvTableTest>();
}

#include "tst_CsvTable.moc"

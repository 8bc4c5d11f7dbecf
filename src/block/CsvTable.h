#pragma once
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// A table as a spreadsheet saves it for another program: comma-separated values (RFC 4180:
// quoted fields may hold separators, doubled quotes and line ends), CR LF or LF line ends,
// UTF-8 with or without a byte-order mark, or Windows-1252 when the bytes are not UTF-8, and
// ";" as the separator when the header row holds more of them than commas (the habit of
// spreadsheets where the comma is the decimal mark).
struct CsvTable {
    QStringList header;      // the first row, each name trimmed
    QList<QStringList> rows; // the rows after it, each with as many fields as the header
    QList<int> lines;        // the line (from 1) on which each row begins
    QChar separator = u',';
    QString encoding; // "UTF-8" or "Windows-1252"
    QString error;    // names the line and the fault; nothing else is set then
    bool ok() const { return error.isEmpty(); }
    // The column of that name, compared without regard to case; -1 when there is none.
    int column(const QString& name) const;
};

// Rows whose every field is empty (a spreadsheet's blank rows at the end) are left out. A
// row with more or fewer fields than the header, a quoted field never closed or an empty
// header is an error.
CsvTable ReadCsvTable(const QByteArray& bytes);

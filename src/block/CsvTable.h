#pragma once
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

struct CsvTable;
CsvTable ReadCsvTable(const QByteArray& bytes);

// A table as a spreadsheet saves it for another program: comma-separated values (RFC 4180:
// quoted fields may hold separators, doubled quotes and line ends), CR LF or LF line ends,
// UTF-8 with or without a byte-order mark, or Windows-1252 when the bytes are not UTF-8, and
// ";" as the separator when the header row holds more of them than commas (the habit of
// spreadsheets where the comma is the decimal mark).
// The rows after the header, their fields kept in one string: a table of many rows is then not
// a string and a list a row. A row as a list of strings is made on request.
class CsvRows {
public:
    qsizetype size() const { return m_columns ? qsizetype(m_starts.size()) / m_columns : 0; }
    bool isEmpty() const { return size() == 0; }
    QStringView field(qsizetype row, qsizetype column) const
    {
        const size_t at = size_t(row * m_columns + column);
        const qsizetype end = at + 1 < m_starts.size() ? m_starts[at + 1] : m_text.size();
        return QStringView(m_text).sliced(m_starts[at], end - m_starts[at]);
    }
    QStringList operator[](qsizetype row) const;

    class const_iterator {
    public:
        QStringList operator*() const { return (*m_rows)[m_row]; }
        const_iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_row != other.m_row; }

    private:
        friend class CsvRows;
        const_iterator(const CsvRows* rows, qsizetype row) : m_rows(rows), m_row(row) {}
        const CsvRows* m_rows;
        qsizetype m_row;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    friend CsvTable ReadCsvTable(const QByteArray& bytes);
    QString m_text;                  // every field, one after the other
    std::vector<qsizetype> m_starts; // where each field begins, row by row
    qsizetype m_columns = 0;
};

struct CsvTable {
    QStringList header; // the first row, each name trimmed
    CsvRows rows;       // the rows after it, each with as many fields as the header
    QList<int> lines;   // the line (from 1) on which each row begins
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

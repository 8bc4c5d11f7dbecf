#pragma once
#include <QSerialPort>
#include <QString>

// The line settings of a port, from a text such as "9600,n,8,1".
struct SerialSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // Start bit, data bits, parity bit and stop bits of one character on the line
    // (1.5 stop bits count as 1.5).
    double bitsPerCharacter() const;
    double charactersPerSecond() const { return baudRate / bitsPerCharacter(); }
};

inline const QString DefaultSerialSettings = QStringLiteral("9600,n,8,1");

// Parses "baud,parity,data,stop": a positive whole baud rate, a parity letter n, e, o, m or s
// (either case), 5 to 8 data bits and 1, 1.5 or 2 stop bits. Blanks around a field are
// allowed. On failure *error says what is wrong and *settings is untouched.
bool ParseSerialSettings(const QString& text, SerialSettings* settings, QString* error);

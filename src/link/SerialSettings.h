#pragma once
#include <QSerialPort>
#include <QString>

// The line settings of a port, from a text such as "9600,n,8,1" (ParseSerialSettings); a value
// made otherwise holds nothing meaningful until then.
struct SerialSettings {
    qint32 baudRate = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits{};
    QSerialPort::StopBits stopBits{};

    // Start bit, data bits, parity bit and stop bits of one character on the line
    // (1.5 stop bits count as 1.5).
    double bitsPerCharacter() const;
    double charactersPerSecond() const { return baudRate / bitsPerCharacter(); }
};

// The line settings of a first run and of a settings file that names none; the build sets them
// (CMakeLists.txt), so that the manual pages say the same.
inline const QString DefaultSerialSettings = QStringLiteral(QUILLET_DEFAULT_LINE_SETTINGS);
// DefaultSerialSettings, parsed.
SerialSettings DefaultLineSettings();

// Parses "baud,parity,data,stop": a positive whole baud rate, a parity letter n, e, o, m or s
// (either case), 5 to 8 data bits and 1, 1.5 or 2 stop bits. Blanks around a field are
// allowed. On failure *error says what is wrong and *settings is untouched.
bool ParseSerialSettings(const QString& text, SerialSettings* settings, QString* error);

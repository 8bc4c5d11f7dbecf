/*
 * Turns a text such as "9600,n,8,1" into the values QSerialPort takes, and works out from them how
 * long one character is on the line. The parser checks the fields from left to right and stops at
 * the first bad one, so a message names a single problem. It fills a local value and copies it out
 * only once all four fields have passed, which keeps the caller's settings intact on failure.
 */
#include "link/SerialSettings.h"

#include <QStringList>

#include <algorithm>
#include <limits>

double SerialSettings::bitsPerCharacter() const
{
    // Mark and space parity also take a bit. "9600,n,8,1" gives 1 + 8 + 0 + 1 = 10 bits, so 960
    // characters per second; "7,e" with 1.5 stop bits gives 10.5.
    const double parityBits = parity == QSerialPort::NoParity ? 0 : 1;
    const double stop = stopBits == QSerialPort::OneStop ? 1 : stopBits == QSerialPort::TwoStop ? 2 : 1.5;
    return 1 + int(dataBits) + parityBits + stop;
}

namespace {
bool parseParity(const QString& field, QSerialPort::Parity* parity)
{
    if (field.size() != 1)
        return false;
    switch (field.at(0).toLower().unicode()) {
    case 'n':
        *parity = QSerialPort::NoParity;
        return true;
    case 'e':
        *parity = QSerialPort::EvenParity;
        return true;
    case 'o':
        *parity = QSerialPort::OddParity;
        return true;
    case 'm':
        *parity = QSerialPort::MarkParity;
        return true;
    case 's':
        *parity = QSerialPort::SpaceParity;
        return true;
    default:
        return false;
    }
}

bool parseStopBits(const QString& field, QSerialPort::StopBits* stop)
{
    if (field == QLatin1String("1"))
        *stop = QSerialPort::OneStop;
    else if (field == QLatin1String("1.5"))
        *stop = QSerialPort::OneAndHalfStop;
    else if (field == QLatin1String("2"))
        *stop = QSerialPort::TwoStop;
    else
        return false;
    return true;
}

bool fail(QString* error, const QString& text)
{
    // Returns false in every case, so a caller can report and leave in one statement; a null error
    // is allowed.
    if (error)
        *error = text;
    return false;
}
} // namespace

bool ParseSerialSettings(const QString& text, SerialSettings* settings, QString* error)
{
    const QString shown = QLatin1Char('"') + text + QLatin1Char('"');
    // Empty fields are kept: "9600,,8,1" still has four and fails at its parity, not at the count.
    QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return fail(error,
                    QStringLiteral("Invalid port settings %1: expected baud rate, parity, data bits and "
                                   "stop bits separated by commas, as in %2.")
                        .arg(shown, DefaultSerialSettings));
    for (QString& f : fields)
        f = f.trimmed();
    SerialSettings parsed;
    bool ok = false;
    const qlonglong baud = fields[0].toLongLong(&ok, 10);
    // Tells a number too big for qlonglong, where ok is false as well, from text that is no
    // number: "99999999999999999999" is too large, "96x0" is not a whole number.
    const bool digitsOnly =
        !fields[0].isEmpty() &&
        std::all_of(fields[0].cbegin(), fields[0].cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digitsOnly && (!ok || baud > std::numeric_limits<qint32>::max()))
        return fail(
            error, QStringLiteral("Invalid port settings %1: the baud rate \"%2\" is too large (at most %3).")
                       .arg(shown, fields[0])
                       .arg(std::numeric_limits<qint32>::max()));
    // toLongLong accepts a leading plus, so that is refused separately.
    if (!ok || baud <= 0 || baud > std::numeric_limits<qint32>::max() ||
        fields[0].startsWith(QLatin1Char('+')))
        return fail(error,
                    QStringLiteral("Invalid port settings %1: the baud rate \"%2\" is not a positive whole "
                                   "number.")
                        .arg(shown, fields[0]));
    parsed.baudRate = qint32(baud);
    if (!parseParity(fields[1], &parsed.parity))
        return fail(error,
                    QStringLiteral("Invalid port settings %1: the parity \"%2\" is not one of n, e, o, m, s.")
                        .arg(shown, fields[1]));
    const int data = fields[2].toInt(&ok, 10);
    // The length check refuses spellings toInt accepts, such as "08" or "+8".
    if (!ok || data < 5 || data > 8 || fields[2].size() != 1)
        return fail(error,
                    QStringLiteral("Invalid port settings %1: the data bits \"%2\" are not 5, 6, 7 or 8.")
                        .arg(shown, fields[2]));
    // The enum's values are the bit counts themselves, so the checked number converts directly.
    parsed.dataBits = QSerialPort::DataBits(data);
    if (!parseStopBits(fields[3], &parsed.stopBits))
        return fail(error,
                    QStringLiteral("Invalid port settings %1: the stop bits \"%2\" are not 1, 1.5 or 2.")
                        .arg(shown, fields[3]));
    *settings = parsed;
    return true;
}

SerialSettings DefaultLineSettings()
{
    SerialSettings settings;
    QString error;
    // The result is not checked, so the default text must parse; otherwise the baud rate stays 0.
    ParseSerialSettings(DefaultSerialSettings, &settings, &error);
    return settings;
}

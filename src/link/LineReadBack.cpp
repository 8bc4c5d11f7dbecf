/*
 * Reads a serial line's settings back through termios and compares them with the wanted ones,
 * stopping at the first that differs. The small helpers translate termios codes and flag bits into
 * Qt's values, so that the comparison and its messages use one vocabulary. One check needs no
 * device and can run before a port is opened; the other needs an open descriptor whose settings
 * have already been made. Both return a sentence part for the caller to embed, and an empty string
 * means no objection.
 */
#include "link/LineReadBack.h"

#include <termios.h>

namespace {
struct Speed {
    speed_t code;
    qint32 rate;
};

// The rates termios names; others Qt sets its own way (a custom divisor), not readable here.
constexpr Speed Speeds[] = {
    {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},         {B150, 150},
    {B200, 200},         {B300, 300},         {B600, 600},         {B1200, 1200},       {B1800, 1800},
    {B2400, 2400},       {B4800, 4800},       {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
    {B57600, 57600},     {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
    {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
};

// Looks the code up because a speed_t is a code, not promised to equal the rate in baud. A code
// outside the table, B0 among them, gives 0.
qint32 rateOf(speed_t code)
{
    for (const Speed& speed : Speeds)
        if (speed.code == code)
            return speed.rate;
    return 0;
}

// Tells whether a wanted rate can be compared at all. 250000 is not in the table, so a difference
// there is not reported.
bool isNamedRate(qint32 rate)
{
    for (const Speed& speed : Speeds)
        if (speed.rate == rate)
            return true;
    return false;
}

QString parityName(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::EvenParity:
        return QStringLiteral("even parity");
    case QSerialPort::OddParity:
        return QStringLiteral("odd parity");
    case QSerialPort::MarkParity:
        return QStringLiteral("mark parity");
    case QSerialPort::SpaceParity:
        return QStringLiteral("space parity");
    default:
        return QStringLiteral("no parity");
    }
}

// PARODD counts only once PARENB is set. CMSPAR then changes its meaning: with CMSPAR, PARODD set
// is mark and clear is space; without it, odd and even.
QSerialPort::Parity parityOf(tcflag_t cflag)
{
    if (!(cflag & PARENB))
        return QSerialPort::NoParity;
    const bool odd = cflag & PARODD;
    if (cflag & CMSPAR)
        return odd ? QSerialPort::MarkParity : QSerialPort::SpaceParity;
    return odd ? QSerialPort::OddParity : QSerialPort::EvenParity;
}

int dataBitsOf(tcflag_t cflag)
{
    // CSIZE masks a field of several bits, so the field is compared whole; testing single bits
    // would confuse CS8 with CS6 or CS7.
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

QString stopBitsName(QSerialPort::StopBits stop)
{
    return stop == QSerialPort::OneStop   ? QStringLiteral("1 stop bit")
           : stop == QSerialPort::TwoStop ? QStringLiteral("2 stop bits")
                                          : QStringLiteral("1.5 stop bits");
}
} // namespace

QString LineSettingsImpossible(const SerialSettings& wanted)
{
    if (wanted.stopBits == QSerialPort::OneAndHalfStop && wanted.dataBits != QSerialPort::Data5)
        return QStringLiteral("1.5 stop bits exist only with 5 data bits on Linux");
    return {};
}

// The order is speed, data bits, parity, stop bits, and only the first difference is named: 7 bits
// with even parity wanted on a line running 8 without parity gives "it runs 8 data bits, not 7".
QString LineSettingsNotTaken(int fd, const SerialSettings& wanted)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return QStringLiteral("its settings cannot be read back");
    if (isNamedRate(wanted.baudRate)) {
        const qint32 runs = rateOf(::cfgetospeed(&t));
        if (runs != wanted.baudRate)
            return runs ? QStringLiteral("it runs at %1 baud, not %2").arg(runs).arg(wanted.baudRate)
                        : QStringLiteral("it does not run at %1 baud").arg(wanted.baudRate);
    }
    const int data = dataBitsOf(t.c_cflag);
    if (data != int(wanted.dataBits))
        return QStringLiteral("it runs %1 data bits, not %2").arg(data).arg(int(wanted.dataBits));
    const QSerialPort::Parity parity = parityOf(t.c_cflag);
    if (parity != wanted.parity)
        return QStringLiteral("it runs %1, not %2").arg(parityName(parity), parityName(wanted.parity));
    // Two stop bits and 1.5 are one flag: with 5 data bits a UART makes the second half a bit.
    const bool two = t.c_cflag & CSTOPB;
    // Compares only "more than one stop bit" on both sides, so a wanted 1.5 agrees with CSTOPB
    // set.
    if (two != (wanted.stopBits != QSerialPort::OneStop))
        return QStringLiteral("it runs %1, not %2")
            .arg(stopBitsName(two ? QSerialPort::TwoStop : QSerialPort::OneStop),
                 stopBitsName(wanted.stopBits));
    return {};
}

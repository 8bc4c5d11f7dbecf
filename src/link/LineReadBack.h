#pragma once
#include "link/SerialSettings.h"

#include <QString>

// Line settings as the device runs them. Qt sets them without asking the device what it kept:
// a pseudo-terminal keeps only 8 data bits without parity, an adapter may lack mark and space
// parity, and Linux has no 1.5 stop bits but with 5 data bits, where a UART's two stop bits
// are 1.5 long.

// What Linux cannot run on any device, as a sentence part; empty when nothing.
QString LineSettingsImpossible(const SerialSettings& wanted);
// The stop bits to set: Linux's 1.5 stop bits are its two with 5 data bits (Qt sets one).
inline QSerialPort::StopBits StopBitsToSet(const SerialSettings& wanted)
{
    return wanted.stopBits == QSerialPort::OneAndHalfStop ? QSerialPort::TwoStop : wanted.stopBits;
}
// Reads the settings back from fd and names the first that the device did not take, as a
// sentence part ("it runs 8 data bits, not 5"); empty when it runs them all.
QString LineSettingsNotTaken(int fd, const SerialSettings& wanted);

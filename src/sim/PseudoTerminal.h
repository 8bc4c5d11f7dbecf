#pragma once
#include <QString>

// The simulator's end of the line: a pseudo-terminal master. A slave descriptor is held open
// too, so the device stays usable while the program on the other side opens and closes it.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool open(QString* error);
    QString devicePath() const { return m_path; }
    int master() const { return m_master; }

    // True once the far end has opened the device and set it up as a serial port (raw mode).
    bool farEndConfigured() const;
    // Lets go of our own hold on the device, so that the line stays up exactly as long as the
    // far end keeps the device open. Characters on their way to it are not lost.
    void releaseDevice();
    // After releaseDevice: whether the far end has closed the device, waiting up to waitMs.
    bool farEndClosed(int waitMs) const;

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

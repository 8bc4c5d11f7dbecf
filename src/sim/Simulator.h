#pragma once
#include "link/SerialSettings.h"
#include "sim/PseudoTerminal.h"

#include <QString>

// The printer's two ticket-buffer modes on the simulator's line, paced at the line rate.
// Each returns the exit status and says what happens on standard output.
int RunCapture(const PseudoTerminal& line, const SerialSettings& settings, const QString& blockFile);
int RunTransmit(PseudoTerminal& line, const SerialSettings& settings, const QString& blockFile);

// Set by SIGINT/SIGTERM; the loops stop when they see it.
bool StopRequested();
void InstallStopHandlers();
// Prints "k4750-sim: MESSAGE" on standard output.
void Say(const QString& message);

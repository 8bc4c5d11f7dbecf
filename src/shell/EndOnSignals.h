#pragma once

class MainWindow;

// From now on SIGINT, SIGTERM and SIGHUP end the window's transfer as Abort does and close its
// ports and keep the run's settings before the program ends with the signal's status; unsaved
// work is not asked about.
void EndOnSignals(MainWindow& window);

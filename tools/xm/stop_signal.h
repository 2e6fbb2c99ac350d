#pragma once
// The signals that stop qorvelint-xm, one set for every mode: a render, a play, the terminal
// player. The handlers only note the signal; whoever is running sees it, stops cleanly (the
// terminal put back, nothing half-written left) and exits with 128 + the signal's number.
#include <atomic>

// The signal that asked the program to stop (SIGINT, SIGTERM, SIGHUP), or 0.
extern std::atomic<int> stopSignal;

// Installs the handlers; before the sound device is opened (SDL leaves handlers it finds).
void watchStopSignals();

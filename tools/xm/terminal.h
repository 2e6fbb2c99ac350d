#pragma once
// The terminal for the interactive player: keys one at a time without echo, the cursor
// hidden, the width, and the terminal put back as it was on every way out.
#include <string>

enum class Key { none, space, left, right, escape, other };

struct KeyPress {
    Key key;
    char character; // for Key::other: the byte typed
};

// True when the player can take keys: standard input and standard error are terminals.
bool terminalInteractive();
// Raw keys and a hidden cursor until terminalRestore. Installs handlers so that Ctrl-Z and a
// crash put the terminal back too; Ctrl-C, SIGTERM and SIGHUP only set stopSignal
// (stop_signal.h), and the player puts it back on its way out. False when stdin cannot be
// set up.
bool terminalStart();
// Puts back the settings and the cursor terminalStart found; safe to call more than once.
void terminalRestore();
// Waits up to the milliseconds for a key; Key::none when none came.
KeyPress terminalReadKey(int milliseconds);
// Columns of the terminal on standard error (80 when it does not say).
int terminalColumns();
// True once after the window has changed size.
bool terminalResized();
// Whether the terminal takes UTF-8 (from the locale's variables).
bool terminalUtf8();

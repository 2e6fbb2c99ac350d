#pragma once
// qorvelint-xm's render: the song to a WAV file or standard output, whole or not at all.
#include "music/music.h"
#include "options.h"
#include "stop_signal.h"

// Renders the loaded song as the options say, from row 0 of options.start when it is given
// (the song then ends where a pass from its start ends; --loops and --fade count from there);
// the exit code.
int renderWav(const Options& options, Module* module);

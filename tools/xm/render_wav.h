#pragma once
// qorvelint-xm's render: the song to a WAV file or standard output, whole or not at all.
#include "music/music.h"
#include "options.h"

#include <atomic>

// The signal that asked the program to stop (SIGINT, SIGTERM), or 0.
extern std::atomic<int> stopSignal;

// Renders the loaded song as the options say; the exit code.
int renderWav(const Options& options, Module* module);

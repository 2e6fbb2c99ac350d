#pragma once
// Playing through the sound device, one file after another: with keys and a status line when
// standard input and standard error are terminals, without either otherwise.
#include "music/music.h"

#include <cstdint>
#include <string>
#include <vector>

struct PlayOptions {
    uint32_t rate = 44100;
    double seconds = -1;     // each file stops after this much played; -1: at its end
    int32_t startOrder = -1; // where each file starts; -1: at its beginning
    int32_t loops = 1;       // passes through each song before it ends
    PlayRules rules = PlayRules::tracker;
    uint32_t muted = 0; // bit c: channel c (from 0) starts muted
};

// Plays the files in turn. 0 when all played, 1 when any could not be loaded (or the device
// could not be opened), 128 + the signal when stopped by one (stop_signal.h: SIGINT 130,
// SIGTERM 143, SIGHUP 129); the terminal is put back on every way out.
int playFiles(const std::vector<std::string>& files, const PlayOptions& options);

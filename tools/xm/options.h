#pragma once
// qorvelint-xm's command line: what was asked for, and the usage text.
#include "music/music.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SampleFormat { s16, s24, f32 };

struct Options {
    std::vector<std::string> files; // played in turn; --wav and --info take one
    std::string file;               // the first of them
    std::string wav;                // "-" is standard output
    bool info = false;
    double seconds = -1; // -1: to the song's end
    double rate = 44100;
    SampleFormat format = SampleFormat::s16;
    double gainDb = 0;
    int loops = 1;
    double fadeSeconds = 0;
    int32_t start = -1;       // --start: the order position to start at; -1: the song's start
    bool formatGiven = false; // --format was given (the stems then take it; else f32)
    PlayRules rules = PlayRules::tracker;
    uint32_t mute = 0; // --mute: bit c is channel c + 1 as the user numbers them
    uint32_t solo = 0; // --solo: the same; 0 for none
    std::string stems; // --stems: the directory, or empty
};

extern const char* const usageText;

// Fills options from the arguments. Returns -1 to go on, or the exit code when there is
// nothing more to do (--help, --version) or the arguments are refused (a message said why).
int parseOptions(int argc, char** argv, Options& options);

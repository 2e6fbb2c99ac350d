#pragma once
// qorvelint-xm's command line: what was asked for, and the usage text.
#include <string>

enum class SampleFormat { s16, s24, f32 };

struct Options {
    std::string file;
    std::string wav; // "-" is standard output
    bool info = false;
    double seconds = -1; // -1: to the song's end
    double rate = 44100;
    SampleFormat format = SampleFormat::s16;
    double gainDb = 0;
    int loops = 1;
    double fadeSeconds = 0;
};

extern const char* const usageText;

// Fills options from the arguments. Returns -1 to go on, or the exit code when there is
// nothing more to do (--help, --version) or the arguments are refused (a message said why).
int parseOptions(int argc, char** argv, Options& options);

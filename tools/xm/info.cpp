// --info: the header's values, the duration the render would have, and the names the file
// carries.
#include "info.h"

#include <cstdio>

namespace {
// Splits the frame count into whole minutes and the seconds left over: 2,646,000 frames at 44100
// Hz are 60 s, so minutes is 1 and the text is "1:00.00 (60.00 s)". The %05.2f format keeps the
// seconds two digits wide.
std::string durationText(const SongLength& length, uint32_t rate)
{
    const double seconds = double(length.frames) / rate;
    char text[96];
    const int minutes = static_cast<int>(seconds / 60);
    std::snprintf(text, sizeof text, "%d:%05.2f (%.2f s)", minutes, seconds - 60.0 * minutes, seconds);
    std::string s = text;
    // When no end was found, the length is only what was scanned, so it is shown as a lower bound.
    if (length.neverEnds)
        s += ", where it first repeats: its pattern loops never end";
    else if (!length.ended)
        s = "over " + s + ": no end found";
    return s;
}
}

int printInfo(const std::string& path, const std::vector<uint8_t>& bytes, Module* m)
{
    const ModuleInfo info = moduleInfo(m);
    const ModuleNames names = moduleNames(bytes.data(), bytes.size());
    // The render's length at the rate the render uses by default: one pass, an hour at most.
    constexpr uint32_t rate = 44100;
    const SongLength length = scanSongLength(m, rate, 1, int64_t(3600) * rate);
    std::printf("file:        %s\n", path.c_str());
    std::printf("title:       %s\n", names.title.c_str());
    std::printf("tracker:     %s\n", names.tracker.c_str());
    // A negative frame count leaves the duration line out.
    if (length.frames >= 0)
        std::printf("duration:    %s\n", durationText(length, rate).c_str());
    std::printf("channels:    %d\n", info.channels);
    std::printf("orders:      %d (restart at %d)\n", info.orders, info.restartPosition);
    std::printf("patterns:    %d\n", info.patterns);
    std::printf("instruments: %d\n", info.instruments);
    std::printf("samples:     %d\n", info.samples);
    std::printf("speed:       %d\n", info.speed);
    std::printf("tempo:       %d\n", info.tempo);
    std::printf("frequencies: %s\n", info.linearFrequencies ? "linear" : "amiga");
    // Instruments are numbered from 1 and their samples from 0. names.samples is read at each
    // instrument's index, so it needs an entry for every instrument.
    for (size_t i = 0; i < names.instruments.size(); ++i) {
        std::printf("instrument %3zu: %s\n", i + 1, names.instruments[i].c_str());
        for (size_t j = 0; j < names.samples[i].size(); ++j)
            std::printf("  sample %5zu: %s\n", j, names.samples[i][j].c_str());
    }
    // Nothing here can fail, so the exit code is always 0.
    return 0;
}

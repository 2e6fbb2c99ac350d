// qorvelint-xm: plays any XM file through the sound device, renders it to a WAV file, or
// prints what it holds, on the show's own music player.
#include "info.h"
#include "mix_options.h"
#include "options.h"
#include "output_file.h"
#include "platform/platform.h"
#include "render_wav.h"
#include "song_render.h"
#include "stop_signal.h"
#include "terminal.h"
#include "terminal_player.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {
int fail(const std::string& message, int code = 1)
{
    std::fprintf(stderr, "qorvelint-xm: %s\n", message.c_str());
    return code;
}

int playLive(Module* m, const Options& o)
{
    const auto rate = static_cast<uint32_t>(o.rate);
    if (!openOutput(rate))
        return fail("cannot open the sound device");
    watchSongEnd(m, o.loops);
    if (!play(m)) {
        freeModule(m);
        closeOutput();
        return fail("cannot start playback (out of memory, or no thread for the sound)");
    }
    const int64_t limit = o.seconds < 0 ? -1 : static_cast<int64_t>(o.seconds * rate);
    const int32_t orders = moduleInfo(m).orders;
    // The progress line is for a person watching; a log or a pipe gets none.
    const bool progress = isatty(fileno(stderr)) != 0;
    // What is rendered is heard about a ring later; the end is where the device gets to it.
    while (!stopSignal.load()) {
        const PlaybackPosition p = playbackPosition();
        const int64_t end = songEndFrame();
        const double at = double(p.framesPlayed) / rate;
        if (progress)
            std::fprintf(stderr, "\r  %3d:%05.2f  order %3d/%-3d  row %3d ", int(at / 60), at - 60 * int(at / 60),
                         p.order, orders, p.row);
        if ((end >= 0 && int64_t(p.framesPlayed) >= end) || (limit >= 0 && int64_t(p.framesPlayed) >= limit))
            break;
        platformSleep(50);
    }
    if (progress)
        std::fprintf(stderr, "\n");
    const bool neverEnds = limit < 0 && songNeverEnds() && !stopSignal.load();
    freeModule(m);
    closeOutput();
    if (neverEnds)
        std::fprintf(
            stderr,
            "qorvelint-xm: %s: the song never ends (its pattern loops repeat); stopped where it first repeats\n",
            o.file.c_str());
    return stopSignal.load() ? 128 + stopSignal.load() : 0;
}
}

int main(int argc, char** argv)
{
    Options options;
    if (const int code = parseOptions(argc, argv, options); code >= 0)
        return code;
    // Ctrl-C, SIGTERM and SIGHUP end a render or a play cleanly, with 128 + the signal's number;
    // installed before the sound device is opened, so SDL keeps its hands off them.
    watchStopSignals();
    // Several files, a start position or a terminal to take keys from: the player.
    if (!options.info && options.wav.empty() && options.stems.empty() &&
        (options.files.size() > 1 || options.start >= 0 || terminalInteractive()))
        return playFiles(options.files, {static_cast<uint32_t>(options.rate), options.seconds, options.start,
                                         options.loops, options.rules, mutedChannelMask(options)});
    // The song is read before anything is written, and never written over.
    if (!options.wav.empty() && sameFile(options.file, options.wav))
        return fail(options.file + " is the song itself: refusing to write the render over it", 2);

    if (options.wav == "-" && isatty(fileno(stdout)))
        return fail("standard output is a terminal: send the WAV to a file or a pipe", 2);

    std::vector<uint8_t> bytes;
    std::string error;
    if (!readSongFile(options.file, bytes, error))
        return fail(error);
    Module* m = loadModuleFromMemory(bytes.data(), bytes.size());
    if (!m) {
        // What the loader found wrong, for the person who has to find another file or mend it.
        std::fprintf(stderr, "%s: %s\n", options.file.c_str(), xmStatusText(lastLoadStatus()).c_str());
        return 1;
    }
    // A file cut inside its sample data plays; the person hearing gaps should know why.
    if (const std::string shortfall = xmShortSampleText(lastShortSample()); !shortfall.empty())
        std::fprintf(stderr, "%s: %s\n", options.file.c_str(), shortfall.c_str());
    if (options.start >= moduleInfo(m).orders) {
        const int32_t orders = moduleInfo(m).orders;
        freeModule(m);
        return fail("--start " + std::to_string(options.start) + " is beyond the song, whose " +
                        std::to_string(orders) + " orders are 0 to " + std::to_string(orders - 1),
                    2);
    }
    if (std::string reason; !applyMixOptions(m, options, reason)) {
        freeModule(m);
        return fail(reason, 2);
    }
    int result;
    if (options.info)
        result = printInfo(options.file, bytes, m);
    else if (!options.wav.empty() || !options.stems.empty())
        result = renderWav(options, m);
    else
        return playLive(m, options);
    freeModule(m);
    return result;
}

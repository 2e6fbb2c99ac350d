// qorvelint-xm's options, parsed and checked before any file is opened.
#include "options.h"

#include "mix_options.h"

#include "qv_version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Printed whole for --help, and appended by badArguments after every refusal message.
const char* const usageText =
    "usage: qorvelint-xm FILE... [--start ORDER] [--loops N] [--seconds N] [--rate HZ]\n"
    "                    [--rules R] [--mute LIST] [--solo LIST]\n"
    "       qorvelint-xm FILE --wav OUT.wav|- [--stems DIR] [--format s16|s24|f32] [--gain DB]\n"
    "                    [--start ORDER] [--loops N] [--fade S] [--seconds N] [--rate HZ]\n"
    "                    [--rules R] [--mute LIST] [--solo LIST]\n"
    "       qorvelint-xm FILE --stems DIR [the render's options]\n"
    "       qorvelint-xm --info FILE\n"
    "       qorvelint-xm --help | --version\n"
    "\n"
    "Plays XM modules through the sound device, one after another, each until it ends (one\n"
    "pass through its order list), Ctrl-C or SIGTERM; or renders one as fast as possible to a\n"
    "stereo WAV file; or prints what the module holds. A song whose pattern loops never let it\n"
    "end stops where it first repeats itself, with a warning.\n"
    "In a terminal the player takes keys and shows a status line: Space pause, Left/Right\n"
    "previous/next order, 1-9 and 0 mute channels 1-10, ! unmute all, l loop the song, n/p\n"
    "next/previous file, q or Escape quit.\n"
    "  --wav OUT.wav  render to OUT.wav instead of playing; '-' writes the WAV to standard\n"
    "                 output, its length in the header. The file appears whole or not at all:\n"
    "                 on an error or a signal nothing is left under OUT.wav. A WAV over 4 GiB\n"
    "                 is refused before rendering (shorten it, or lower --rate)\n"
    "  --format F     s16 (16-bit, the default), s24 (24-bit) or f32 (32-bit float, never\n"
    "                 clipped)\n"
    "  --gain DB      scale the music by DB decibels (-60 to 40) before it is clipped\n"
    "  --start ORDER  start at that position of the order list (from 0); the song still ends\n"
    "                 where a pass from its start ends\n"
    "  --loops N      play the song N times through (default 1)\n"
    "  --fade S       then S seconds more, fading to silence\n"
    "  --seconds N    stop after N seconds (default: the song's end, as above)\n"
    "  --rate HZ      output rate, 8000 to 192000 (default 44100)\n"
    "  --rules R      tracker (the default): play as the trackers do where xmp and\n"
    "                 openmpt123 agree and the show's replayer differs (a volume after a\n"
    "                 key-off without envelope, delayed key-offs, ED0, Kxx, global volume);\n"
    "                 show: exactly as the show plays\n"
    "  --mute LIST    leave out channels (from 1): 3, 1,4 or 2-5; while playing, 1-9 and 0\n"
    "                 bring them back\n"
    "  --solo LIST    play only these channels\n"
    "  --stems DIR    render each channel to DIR/01.wav, DIR/02.wav, ... in the same pass as\n"
    "                 the mix (with --wav, the mix too), in --format (default f32): read as\n"
    "                 floats they add up exactly to the f32 mix of the same options (with\n"
    "                 --gain or --fade, to within rounding); whole or not at all, as --wav\n"
    "  --info         print the module's values, its duration, title, tracker and the\n"
    "                 instruments' and samples' names\n"
    "  --help         this text\n"
    "  --version      the version and licence\n"
    "Without keys, a progress line goes to standard error while playing when that is a\n"
    "terminal. Exit status: 0 done, 1 a file could not be read or written (the reason is\n"
    "given), 2 bad arguments, 128 + the signal when stopped by one (130 Ctrl-C, 143 SIGTERM,\n"
    "129 SIGHUP).\n";

namespace {
// 2 is the exit status for bad arguments that the usage text gives.
int badArguments(const std::string& message)
{
    std::fprintf(stderr, "qorvelint-xm: %s\n%s", message.c_str(), usageText);
    return 2;
}

// The whole text must be a number: end must have moved and must sit on the terminator. So "" and
// "12x" are refused while "1e3" passes as 1000, and a NaN fails both range comparisons. The bounds
// are inclusive, and value is written even when false is returned.
bool parseNumber(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= low && value <= high;
}
}

// One pass over argv fills o and refuses a bad value at once. The checks that tie options together
// run after the loop, so the order in which the options come does not matter to them.
int parseOptions(int argc, char** argv, Options& o)
{
    // With no argument at all there is no file, the same refusal as the one after the loop.
    if (argc < 2)
        return badArguments("no file given");
    bool renderOnly = false; // an option that only a render uses was given
    std::string renderOption;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The next argument is taken as the value whatever it looks like, so in "--wav --info" the
        // output file is named --info.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // i moves past the value only when there is one. A null return lets each option report its
        // own missing value.
        auto takesValue = [&] {
            if (v)
                ++i;
            return v;
        };
        // Returns 0 at once, so the arguments after it are never checked.
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("qorvelint-xm %s\n%s", qvVersion, qvVersionNotice);
            return 0;
        } else if (arg == "--info") {
            o.info = true;
        } else if (arg == "--wav") {
            if (!takesValue())
                return badArguments("--wav needs an output file, or - for standard output");
            o.wav = v;
        } else if (arg == "--seconds") {
            if (!takesValue() || !parseNumber(v, 0.001, 86400, o.seconds))
                return badArguments("--seconds needs a number of seconds above 0");
        } else if (arg == "--rate") {
            // The cast to unsigned drops any fraction, so 44100.5 differs from its truncation and
            // is refused.
            if (!takesValue() || !parseNumber(v, 8000, 192000, o.rate) || o.rate != double(unsigned(o.rate)))
                return badArguments("--rate needs a whole number from 8000 to 192000");
        } else if (arg == "--format") {
            const char* f = takesValue();
            if (f && std::strcmp(f, "s16") == 0)
                o.format = SampleFormat::s16;
            else if (f && std::strcmp(f, "s24") == 0)
                o.format = SampleFormat::s24;
            else if (f && std::strcmp(f, "f32") == 0)
                o.format = SampleFormat::f32;
            else
                return badArguments("--format needs s16, s24 or f32");
            // Recorded apart from format itself, whose default s16 cannot show whether it was
            // asked for.
            o.formatGiven = true;
            // renderOption keeps the last render-only option seen, for the message after the loop.
            renderOnly = true;
            renderOption = arg;
        } else if (arg == "--gain") {
            if (!takesValue() || !parseNumber(v, -60, 40, o.gainDb))
                return badArguments("--gain needs a number of decibels from -60 to 40");
            renderOnly = true;
            renderOption = arg;
        } else if (arg == "--loops") {
            double loops = 0;
            // Within 1 to 1000 the cast to int is exact, so a value such as 2.5 differs from its
            // truncation and is refused.
            if (!takesValue() || !parseNumber(v, 1, 1000, loops) || loops != double(int(loops)))
                return badArguments("--loops needs a whole number from 1 to 1000");
            o.loops = int(loops);
        } else if (arg == "--fade") {
            if (!takesValue() || !parseNumber(v, 0, 3600, o.fadeSeconds))
                return badArguments("--fade needs a number of seconds from 0 to 3600");
            renderOnly = true;
            renderOption = arg;
        } else if (arg == "--start") {
            double start = 0;
            // The upper bound here is fixed at 255; the song's own order count is checked only
            // after the song is loaded.
            if (!takesValue() || !parseNumber(v, 0, 255, start) || start != double(int(start)))
                return badArguments("--start needs an order position, a whole number from 0");
            o.start = int32_t(start);
        } else if (std::string error; const int taken = takeMixOption(argc, argv, i, o, error)) {
            if (taken < 0)
                return badArguments(error);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return badArguments("unknown option " + arg);
        } else {
            o.files.push_back(arg);
        }
    }
    if (o.files.empty())
        return badArguments("no file given");
    // files is not empty here, so front() is valid.
    o.file = o.files.front();
    const bool render = !o.wav.empty() || !o.stems.empty();
    // Only the player takes several files; --info and a render use o.file alone.
    if (o.files.size() > 1 && (o.info || render))
        return badArguments("more than one file given");
    if (o.info && render)
        return badArguments("--info and --wav or --stems do not go together");
    // With --format, --gain or --fade but neither --wav nor --stems, the option named last is the
    // one reported.
    if (renderOnly && !render)
        return badArguments(renderOption + " is for a render: give --wav or --stems too");
    // -1 tells main to go on with o filled.
    return -1;
}

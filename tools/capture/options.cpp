// The capture's command line (options.h): every option read and checked (numbers in their
// ranges, the presets x264 knows, the sizes, combinations that cannot work), the output's kind
// from its name, and the usage. A bad command line is a message and exit code 2, never a guess.
#include "capture/options.h"

#include "qv_version.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// x264's presets, fastest first.
const char* const presets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                               "medium",    "slow",      "slower",   "veryslow", "placebo"};
// Printed to standard output for --help, and to standard error after "no output given" and after
// an unknown option; the defaults it names are those set in Options.
const char* const usage =
    "usage: qorvelint-capture [OPTIONS] OUTPUT\n"
    "Renders the show off-screen, frame by frame, with its music.\n"
    "  OUTPUT          a .mp4 or .mkv file (H.264 video, AAC or FLAC audio, made by ffmpeg),\n"
    "                  or a directory for numbered PNG frames and audio.wav\n"
    "  --width N       picture width in pixels (default 1280)\n"
    "  --height N      picture height in pixels (default 720)\n"
    "  --fps N         frames a second (default 60)\n"
    "  --from S        first second of show time to write (default 0); earlier frames are still\n"
    "                  rendered, so the trails are right, but not written\n"
    "  --to S          last second of show time (default 142, the end of the show)\n"
    "  --no-audio      picture only\n"
    "  --preset NAME   x264's trade of speed for file size: ultrafast, superfast, veryfast, faster,\n"
    "                  fast, medium, slow, slower, veryslow, placebo (default ultrafast)\n"
    "  --crf N         x264's quality, 0 to 51, lower is better and larger (default 12, which\n"
    "                  looks the same as the rendered picture)\n"
    "  --lossless      every pixel exactly as rendered, for editing: FFV1 in a .mkv OUTPUT\n"
    "  --supersample K draw each frame at K times the width and height (K = 1 to 4, default 1)\n"
    "                  and average each K x K block down to a pixel: smoother edges and fine\n"
    "                  lines, for K x K the rendering time\n"
    "  --bench         first render the range without any output, then capture it, and print\n"
    "                  both speeds and their ratio\n"
    "  --help          this text\n"
    "  --version       the version and licence\n";

// The whole word must be the number: strtod leaves `end` at the first character it could not read,
// so "60fps" stops at 'f' and is refused, an empty word leaves `end` at `text`, and a value out of
// range sets errno.
bool parseNumber(const char* text, double* out)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno || end == text || *end || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// The command line read word by word.
struct Words {
    int argc;
    char** argv;
    // Starts at 1 to pass over the program's name; parseArguments' loop and the readers share this
    // index, each reader stepping past the value it takes.
    int i = 1;

    // The value after option `name`, which must be a number in [lo, hi].
    bool number(const std::string& name, double lo, double hi, double* out)
    {
        // The option is the last word, so there is no value after it.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "qorvelint-capture: %s needs a value\n", name.c_str());
            return false;
        }
        // The ++i takes the value even when it is refused, and the message quotes it; both bounds
        // are allowed, so --crf 51 passes and 51.5 does not.
        if (!parseNumber(argv[++i], out) || *out < lo || *out > hi) {
            std::fprintf(stderr, "qorvelint-capture: bad value for %s: '%s' (from %g to %g)\n", name.c_str(), argv[i],
                         lo, hi);
            return false;
        }
        return true;
    }
};

// An exact, case-sensitive match: "Medium" is unknown.
bool knownPreset(const std::string& name)
{
    return std::find_if(std::begin(presets), std::end(presets), [&](const char* p) { return name == p; }) !=
           std::end(presets);
}

bool readPreset(Words* w, Options* o)
{
    if (w->i + 1 >= w->argc) {
        std::fprintf(stderr, "qorvelint-capture: --preset needs a value\n");
        return false;
    }
    // The name is kept and marked given before it is checked; an unknown one ends the parse with
    // the list of presets.
    o->preset = w->argv[++w->i];
    o->presetGiven = true;
    if (knownPreset(o->preset))
        return true;
    std::fprintf(stderr, "qorvelint-capture: unknown preset '%s'; x264 has:", o->preset.c_str());
    for (const char* p : presets)
        std::fprintf(stderr, " %s", p);
    std::fprintf(stderr, "\n");
    return false;
}

bool readWhole(Words* w, const std::string& arg, double lo, double hi, int* out)
{
    double v = 0;
    // The range comes first and then the fraction: --width 100.5 passes 16 to 8192 but is refused
    // here, and the cast cannot overflow because of the bounds.
    if (!w->number(arg, lo, hi, &v))
        return false;
    if (v != std::floor(v)) {
        std::fprintf(stderr, "qorvelint-capture: %s must be a whole number\n", arg.c_str());
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

// Both bounds allowed: --width 16 passes, --width 8 is refused.
bool readSize(Words* w, const std::string& arg, int* out) { return readWhole(w, arg, 16, 8192, out); }

// The options that go together, and the output's kind from its name.
bool checkCombination(Options* o)
{
    if (o->output.empty()) {
        std::fprintf(stderr, "qorvelint-capture: no output given\n%s", usage);
        return false;
    }
    if (o->to <= o->from) {
        std::fprintf(stderr, "qorvelint-capture: --to must come after --from\n");
        return false;
    }
    const std::string ext = fs::path(o->output).extension().string();
    // Only a named file needs even sizes: a directory of PNG frames takes --width 1281.
    if ((o->width % 2 || o->height % 2) && !ext.empty()) {
        std::fprintf(stderr, "qorvelint-capture: a video needs an even width and height\n");
        return false;
    }
    // Giving is what counts, not the value: --lossless --crf 12 is refused although 12 is the
    // default.
    if (o->lossless && (o->presetGiven || o->crfGiven)) {
        std::fprintf(stderr, "qorvelint-capture: --lossless takes no --preset or --crf\n");
        return false;
    }
    if (o->lossless && ext == ".mp4") {
        std::fprintf(stderr, "qorvelint-capture: --lossless writes FFV1, which needs a .mkv output\n");
        return false;
    }
    // The comparison is case-sensitive, so "out.MP4" is refused here.
    if (ext != ".mp4" && ext != ".mkv" && !ext.empty()) {
        std::fprintf(stderr, "qorvelint-capture: the output must end in .mp4 or .mkv, or be a directory\n");
        return false;
    }
    // A name with no extension, such as "shots" or "shots/", is a directory of frames.
    o->sink = ext.empty() ? Sink::frames : Sink::video;
    o->mp4 = ext == ".mp4";
    return true;
}

} // namespace

bool parseArguments(int argc, char** argv, Options* o, int* exitCode)
{
    *exitCode = 2;
    // `w` outlives no single word: when a reader consumes a value the loop's ++w.i then lands on
    // the word after it.
    for (Words w{argc, argv}; w.i < argc; ++w.i) {
        const std::string arg = argv[w.i];
        bool ok = true;
        // Answered at once, whatever came before; words after it are not read.
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            *exitCode = 0;
            return false;
        } else if (arg == "--version") {
            std::printf("qorvelint-capture %s\n%s", qvVersion, qvVersionNotice);
            *exitCode = 0;
            return false;
        } else if (arg == "--width") {
            ok = readSize(&w, arg, &o->width);
        } else if (arg == "--height") {
            ok = readSize(&w, arg, &o->height);
        } else if (arg == "--fps") {
            ok = w.number(arg, 1, 1000, &o->fps);
        } else if (arg == "--from") {
            // Each end is checked only against the show's length here; that --to comes after
            // --from is checked once every word is read, so the two may be given in either order.
            ok = w.number(arg, 0, showLength, &o->from);
        } else if (arg == "--to") {
            ok = w.number(arg, 0, showLength, &o->to);
        } else if (arg == "--no-audio") {
            o->audio = false;
        } else if (arg == "--preset") {
            ok = readPreset(&w, o);
        } else if (arg == "--crf") {
            ok = w.number(arg, 0, 51, &o->crf);
            // Marked given even when the value was refused, which ends the parse anyway.
            o->crfGiven = true;
        } else if (arg == "--lossless") {
            o->lossless = true;
        } else if (arg == "--supersample") {
            ok = readWhole(&w, arg, 1, 4, &o->supersample);
        } else if (arg == "--bench") {
            o->bench = true;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "qorvelint-capture: unknown option %s\n%s", arg.c_str(), usage);
            return false;
        } else if (o->output.empty()) {
            o->output = arg;
        } else {
            std::fprintf(stderr, "qorvelint-capture: more than one output given\n");
            return false;
        }
        if (!ok)
            return false;
    }
    // Reached only when every word was read without error; the output's kind is set here.
    return checkCombination(o);
}

// qorvelint-xm: plays any XM file through the sound device, renders it to a WAV file, or
// prints what it holds, on the show's own music player.
#include "common/wav.h"
#include "mix_options.h"
#include "platform/platform.h"
#include "qv_version.h"
#include "song_render.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char* const usage = "usage: qorvelint-xm FILE [--seconds N] [--rate HZ]\n"
                          "       qorvelint-xm FILE --wav OUT.wav [--seconds N] [--rate HZ]\n"
                          "       qorvelint-xm FILE --stems DIR [--wav OUT.wav] [--seconds N] [--rate HZ]\n"
                          "       qorvelint-xm --info FILE\n"
                          "       qorvelint-xm --help | --version\n"
                          "\n"
                          "Plays an XM module through the sound device with a progress line until it ends\n"
                          "(one pass through its order list) or Ctrl-C; or renders it as fast as possible\n"
                          "to a 16-bit stereo WAV file; or prints the module's header values.\n"
                          "  --wav OUT.wav  render to OUT.wav instead of playing\n"
                          "  --seconds N    stop after N seconds (default: where the song would loop)\n"
                          "  --rate HZ      output rate, 8000 to 192000 (default 44100)\n"
                          "  --rules R      tracker (the default): play as FastTracker 2, xmp and openmpt123\n"
                          "                 agree where the show's replayer differs (a volume after a key-off\n"
                          "                 without envelope, delayed key-offs, ED0, Kxx, global volume);\n"
                          "                 show: exactly as the show plays\n"
                          "  --mute LIST    leave out channels (from 1): 3, 1,4 or 2-5\n"
                          "  --solo LIST    play only these channels\n"
                          "  --stems DIR    render each channel to DIR/01.wav, DIR/02.wav, ... (32-bit\n"
                          "                 float; they add up to the mix), with --wav the mix too\n"
                          "  --info         print the module's header values\n"
                          "  --help         this text\n"
                          "  --version      the version and licence\n";

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted.store(true); }

int fail(const std::string& message, int code = 1)
{
    std::fprintf(stderr, "qorvelint-xm: %s\n", message.c_str());
    return code;
}

int badArguments(const std::string& message)
{
    std::fprintf(stderr, "qorvelint-xm: %s\n%s", message.c_str(), usage);
    return 2;
}

bool parseNumber(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= low && value <= high;
}

std::string titleOf(const std::vector<uint8_t>& bytes)
{
    std::string title;
    for (size_t i = 17; i < 37 && i < bytes.size(); ++i)
        title.push_back(bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : ' ');
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    return title;
}

int printInfo(const std::string& path, const std::vector<uint8_t>& bytes, Module* m)
{
    const ModuleInfo info = moduleInfo(m);
    std::printf("file:        %s\n", path.c_str());
    std::printf("title:       %s\n", titleOf(bytes).c_str());
    std::printf("channels:    %d\n", info.channels);
    std::printf("orders:      %d (restart at %d)\n", info.orders, info.restartPosition);
    std::printf("patterns:    %d\n", info.patterns);
    std::printf("instruments: %d\n", info.instruments);
    std::printf("samples:     %d\n", info.samples);
    std::printf("speed:       %d\n", info.speed);
    std::printf("tempo:       %d\n", info.tempo);
    std::printf("frequencies: %s\n", info.linearFrequencies ? "linear" : "amiga");
    return 0;
}

int renderWav(const std::string& out, Module* m, uint32_t rate, double seconds)
{
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f)
        return fail("cannot write " + out + ": " + std::strerror(errno));
    // A block is 3.5 KB: with the default buffer nearly every block is a system call of its own.
    // (The buffer must be given: without one, the C library keeps its own size.)
    std::vector<char> buffer(size_t(1) << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    // Without --seconds the song ends where it would loop; an hour bounds songs that never do.
    const bool untilEnd = seconds < 0;
    const int64_t maxFrames = static_cast<int64_t>((untilEnd ? 3600.0 : seconds) * rate);
    std::vector<uint8_t> header = wavHeader(rate, 0);
    std::fwrite(header.data(), 1, header.size(), f);
    bool writeFailed = false;
    const int64_t frames = renderSong(m, rate, maxFrames, untilEnd, [&](const int16_t* pcm, int32_t n) {
        if constexpr (std::endian::native == std::endian::little) {
            writeFailed |= std::fwrite(pcm, 4, size_t(n), f) != size_t(n);
            return;
        }
        uint8_t bytes[4 * 4096];
        for (int32_t k = 0; k < n;) {
            const int32_t piece = std::min(n - k, 4096);
            for (int32_t i = 0; i < 2 * piece; ++i) {
                const auto v = static_cast<uint16_t>(pcm[2 * k + i]);
                bytes[2 * i] = static_cast<uint8_t>(v);
                bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
            }
            writeFailed |= std::fwrite(bytes, 4, size_t(piece), f) != size_t(piece);
            k += piece;
        }
    });
    const uint64_t dataBytes = uint64_t(std::max<int64_t>(frames, 0)) * 4;
    if (dataBytes > 0xFFFFFFFFull - 36)
        writeFailed = true;
    header = wavHeader(rate, static_cast<uint32_t>(dataBytes));
    std::fseek(f, 0, SEEK_SET);
    writeFailed |= std::fwrite(header.data(), 1, header.size(), f) != header.size();
    writeFailed |= std::fclose(f) != 0;
    if (writeFailed)
        return fail("cannot write " + out);
    std::printf("%s: %.2f s at %u Hz\n", out.c_str(), double(frames) / rate, rate);
    return 0;
}

int playLive(Module* m, uint32_t rate, double seconds)
{
    if (!openOutput(rate))
        return fail("cannot open the sound device");
    std::signal(SIGINT, onInterrupt);
    watchSongEnd(m);
    if (!play(m)) {
        freeModule(m);
        closeOutput();
        return fail("cannot start playback (out of memory, or no thread for the sound)");
    }
    const int64_t limit = seconds < 0 ? -1 : static_cast<int64_t>(seconds * rate);
    const int32_t orders = moduleInfo(m).orders;
    // What is rendered is heard about a ring later; the end is where the device gets to it.
    while (!interrupted.load()) {
        const PlaybackPosition p = playbackPosition();
        const int64_t end = songEndFrame();
        const double at = double(p.framesPlayed) / rate;
        std::printf("\r  %3d:%05.2f  order %3d/%-3d  row %3d ", int(at / 60), at - 60 * int(at / 60), p.order, orders,
                    p.row);
        std::fflush(stdout);
        if ((end >= 0 && int64_t(p.framesPlayed) >= end) || (limit >= 0 && int64_t(p.framesPlayed) >= limit))
            break;
        platformSleep(50);
    }
    std::printf("\n");
    freeModule(m);
    closeOutput();
    return interrupted.load() ? 130 : 0;
}
}

int main(int argc, char** argv)
{
    std::string file;
    std::string wav;
    bool info = false;
    double seconds = -1;
    double rate = 44100;
    MixOptions mix;
    std::string mixError;
    if (argc < 2)
        return badArguments("no file given");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc)
                return nullptr;
            (void)name;
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("qorvelint-xm %s\n%s", qvVersion, qvVersionNotice);
            return 0;
        } else if (arg == "--info") {
            info = true;
        } else if (arg == "--wav") {
            const char* v = value("--wav");
            if (!v)
                return badArguments("--wav needs an output file");
            wav = v;
        } else if (arg == "--seconds") {
            const char* v = value("--seconds");
            if (!v || !parseNumber(v, 0.001, 86400, seconds))
                return badArguments("--seconds needs a number of seconds above 0");
        } else if (arg == "--rate") {
            const char* v = value("--rate");
            if (!v || !parseNumber(v, 8000, 192000, rate) || rate != double(uint32_t(rate)))
                return badArguments("--rate needs a whole number from 8000 to 192000");
        } else if (const int taken = takeMixOption(argc, argv, i, mix, mixError); taken != 0) {
            if (taken < 0)
                return badArguments(mixError);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return badArguments("unknown option " + arg);
        } else if (file.empty()) {
            file = arg;
        } else {
            return badArguments("more than one file given");
        }
    }
    if (file.empty())
        return badArguments("no file given");
    if (info && (!wav.empty() || !mix.stems.empty()))
        return badArguments("--info and --wav or --stems do not go together");

    std::vector<uint8_t> bytes;
    std::string error;
    if (!readSongFile(file, bytes, error))
        return fail(error);
    Module* m = loadModuleFromMemory(bytes.data(), bytes.size());
    if (!m) {
        // What the loader found wrong, for the person who has to find another file or mend it.
        std::fprintf(stderr, "%s: %s\n", file.c_str(), xmStatusText(lastLoadStatus()).c_str());
        return 1;
    }
    // A file cut inside its sample data plays; the person hearing gaps should know why.
    if (const std::string shortfall = xmShortSampleText(lastShortSample()); !shortfall.empty())
        std::fprintf(stderr, "%s: %s\n", file.c_str(), shortfall.c_str());
    if (!applyMixOptions(m, mix, mixError)) {
        freeModule(m);
        return badArguments(mixError);
    }
    int result;
    if (info)
        result = printInfo(file, bytes, m);
    else if (!mix.stems.empty())
        result = renderStems(mix.stems, wav, m, static_cast<uint32_t>(rate), seconds);
    else if (!wav.empty())
        result = renderWav(wav, m, static_cast<uint32_t>(rate), seconds);
    else
        return playLive(m, static_cast<uint32_t>(rate), seconds);
    freeModule(m);
    return result;
}

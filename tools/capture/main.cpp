// qorvelint-capture: the show rendered off-screen, frame-exact, to a video with its music
// (through the ffmpeg program) or to numbered PNG frames and a WAV file.
#include "common/wav.h"
#include "music/music.h"
#include "offscreen/offscreen.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"

#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const usage = "usage: qorvelint-capture [OPTIONS] OUTPUT\n"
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
                          "  --help          this text\n";

struct Options {
    int width = 1280;
    int height = 720;
    double fps = 60;
    double from = 0;
    double to = showLength;
    bool audio = true;
    std::string output;
};

enum class Sink { video, frames };

struct Capture {
    Options options;
    Sink sink = Sink::video;
    FILE* ffmpeg = nullptr;
    std::vector<uint8_t> pixels;
    int64_t written = 0;
    int64_t rendered = 0; // show frames rendered, written or not
    int64_t firstFrame = 0;
    int64_t lastFrame = 0; // inclusive
    std::chrono::steady_clock::time_point started;
    bool failed = false;

    // Sound: the show plays into the headless device; each frame moves the device on by the
    // frame's share of audio, and what it "plays" is what we keep.
    FILE* wav = nullptr;
    std::string wavPath;
    std::string videoPath;    // picture-only video, muxed with the sound at the end
    uint64_t audioFrames = 0; // audio frames the device has played
    uint64_t audioFramesWritten = 0;
};

constexpr uint32_t audioRate = 44100;

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted.store(true); }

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

// Parses the command line; on a bad one prints why and returns false.
bool parseArguments(int argc, char** argv, Options* o, int* exitCode)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](double* out, double lo, double hi) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qorvelint-capture: %s needs a value\n", arg.c_str());
                return false;
            }
            if (!parseNumber(argv[++i], out) || *out < lo || *out > hi) {
                std::fprintf(stderr, "qorvelint-capture: bad value for %s: '%s' (from %g to %g)\n", arg.c_str(),
                             argv[i], lo, hi);
                return false;
            }
            return true;
        };
        double v = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            *exitCode = 0;
            return false;
        } else if (arg == "--width" || arg == "--height") {
            if (!value(&v, 16, 8192)) {
                *exitCode = 2;
                return false;
            }
            if (v != std::floor(v)) {
                std::fprintf(stderr, "qorvelint-capture: %s must be a whole number\n", arg.c_str());
                *exitCode = 2;
                return false;
            }
            (arg == "--width" ? o->width : o->height) = static_cast<int>(v);
        } else if (arg == "--fps") {
            if (!value(&o->fps, 1, 1000)) {
                *exitCode = 2;
                return false;
            }
        } else if (arg == "--from") {
            if (!value(&o->from, 0, showLength)) {
                *exitCode = 2;
                return false;
            }
        } else if (arg == "--to") {
            if (!value(&o->to, 0, showLength)) {
                *exitCode = 2;
                return false;
            }
        } else if (arg == "--no-audio") {
            o->audio = false;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "qorvelint-capture: unknown option %s\n%s", arg.c_str(), usage);
            *exitCode = 2;
            return false;
        } else if (o->output.empty()) {
            o->output = arg;
        } else {
            std::fprintf(stderr, "qorvelint-capture: more than one output given\n");
            *exitCode = 2;
            return false;
        }
    }
    if (o->output.empty()) {
        std::fprintf(stderr, "qorvelint-capture: no output given\n%s", usage);
        *exitCode = 2;
        return false;
    }
    if (o->to <= o->from) {
        std::fprintf(stderr, "qorvelint-capture: --to must come after --from\n");
        *exitCode = 2;
        return false;
    }
    if ((o->width % 2 || o->height % 2) && fs::path(o->output).has_extension()) {
        std::fprintf(stderr, "qorvelint-capture: a video needs an even width and height\n");
        *exitCode = 2;
        return false;
    }
    return true;
}

bool programOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool writePngFile(const std::string& path, const uint8_t* rgba, int width, int height)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&img, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

void progress(const Capture& c, int64_t frame, float t, bool done)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - c.started).count();
    const double rate = elapsed > 0 ? (frame + 1) / elapsed : 0;
    const int64_t total = c.lastFrame + 1;
    const double left = rate > 0 ? (total - frame - 1) / rate : 0;
    const int width = 30;
    const int filled = static_cast<int>(width * double(frame + 1) / double(total));
    std::fprintf(stderr, "\r[%-*s] frame %lld/%lld  %6.2f s  %5.1f fps  %4.0f s left%s", width,
                 std::string(static_cast<size_t>(std::clamp(filled, 0, width)), '#').c_str(),
                 static_cast<long long>(frame + 1), static_cast<long long>(total), t, rate, left, done ? "\n" : "");
}

bool finishWav(Capture* c)
{
    if (!c->wav)
        return true;
    const auto header = wavHeader(audioRate, static_cast<uint32_t>(c->audioFramesWritten * 4));
    const bool ok =
        std::fseek(c->wav, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), c->wav) == header.size();
    const bool closed = std::fclose(c->wav) == 0;
    c->wav = nullptr;
    return ok && closed;
}

// Moves the device on to the end of this frame, keeping what it plays. Before the position
// moves, the bytes ahead of it are the ones the device is about to play; afterwards the
// streaming thread re-renders the blocks left behind, and we wait for it so that it never
// falls a ring behind, however fast or slow the frames come.
bool playFrameAudio(Capture* c, int64_t frame, bool keep)
{
    uint32_t ringBytes = 0;
    const auto* ring = static_cast<const uint8_t*>(headlessAudioRing(&ringBytes));
    if (!ring || ringBytes == 0 || blockFrames <= 0)
        return true; // no sound playing (yet)
    const auto target = static_cast<uint64_t>(std::llround(double(frame + 1) * audioRate / c->options.fps));
    uint64_t n = target - c->audioFrames;
    uint64_t offset = (c->audioFrames * 4) % ringBytes;
    uint64_t left = n * 4;
    while (left > 0) {
        const uint64_t chunk = std::min<uint64_t>(left, ringBytes - offset);
        if (keep && c->wav && std::fwrite(ring + offset, 1, chunk, c->wav) != chunk) {
            std::fprintf(stderr, "\nqorvelint-capture: cannot write %s\n", c->wavPath.c_str());
            return false;
        }
        offset = (offset + chunk) % ringBytes;
        left -= chunk;
    }
    if (keep)
        c->audioFramesWritten += n;
    c->audioFrames = target;
    headlessAdvanceAudio(static_cast<uint32_t>(n * 4));
    const uint64_t wanted = blockCount + target / static_cast<uint64_t>(blockFrames);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (blocksRendered.load(std::memory_order_acquire) < wanted) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "\nqorvelint-capture: the music player stopped rendering\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool onFrame(int64_t frame, float t, void* user)
{
    auto* c = static_cast<Capture*>(user);
    c->rendered = frame + 1;
    if (c->options.audio && !playFrameAudio(c, frame, frame >= c->firstFrame)) {
        c->failed = true;
        return false;
    }
    if (frame >= c->firstFrame) {
        int w = 0, h = 0;
        c->pixels = headlessReadPixels(&w, &h);
        if (c->sink == Sink::video) {
            if (std::fwrite(c->pixels.data(), 1, c->pixels.size(), c->ffmpeg) != c->pixels.size()) {
                std::fprintf(stderr, "\nqorvelint-capture: ffmpeg stopped taking frames\n");
                c->failed = true;
                return false;
            }
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(c->written));
            const std::string path = (fs::path(c->options.output) / name).string();
            if (!writePngFile(path, c->pixels.data(), w, h)) {
                std::fprintf(stderr, "\nqorvelint-capture: cannot write %s\n", path.c_str());
                c->failed = true;
                return false;
            }
        }
        ++c->written;
    }
    const bool last = frame >= c->lastFrame || interrupted.load();
    if (frame % 15 == 0 || last)
        progress(*c, frame, t, last);
    return !last;
}

} // namespace

int main(int argc, char** argv)
{
    Capture c;
    int code = 0;
    if (!parseArguments(argc, argv, &c.options, &code))
        return code;
    const Options& o = c.options;
    const std::string ext = fs::path(o.output).extension().string();
    if (ext == ".mp4" || ext == ".mkv") {
        c.sink = Sink::video;
        if (!programOnPath("ffmpeg")) {
            std::fprintf(stderr, "qorvelint-capture: the ffmpeg program is missing; install it with "
                                 "'apt-get install ffmpeg'\n");
            return 1;
        }
    } else if (ext.empty()) {
        c.sink = Sink::frames;
        std::error_code ec;
        fs::create_directories(o.output, ec);
        if (ec || !fs::is_directory(o.output)) {
            std::fprintf(stderr, "qorvelint-capture: cannot make the directory %s\n", o.output.c_str());
            return 1;
        }
    } else {
        std::fprintf(stderr, "qorvelint-capture: the output must end in .mp4 or .mkv, or be a directory\n");
        return 2;
    }

    // Frame k shows time k / fps; the show's last frame is the first at or after its end.
    // Frames whose time lies in [from, to); the show's own last frame ends it at its length.
    c.firstFrame = static_cast<int64_t>(std::ceil(o.from * o.fps - 1e-9));
    c.lastFrame = static_cast<int64_t>(std::ceil(o.to * o.fps - 1e-9)) - 1;

    if (c.sink == Sink::video) {
        // Check the output can be written before ffmpeg and the show are started.
        FILE* probe = std::fopen(o.output.c_str(), "ab");
        if (!probe) {
            std::fprintf(stderr, "qorvelint-capture: cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
            return 1;
        }
        std::fclose(probe);
        // With sound the picture goes to a side file first and is muxed with the sound at the end.
        c.videoPath = o.audio ? o.output + ".picture.mkv" : o.output;
        char size[32], rate[32];
        std::snprintf(size, sizeof size, "%dx%d", o.width, o.height);
        std::snprintf(rate, sizeof rate, "%.6g", o.fps);
        std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgba -s " + std::string(size) +
                          " -r " + rate +
                          " -i - -c:v libx264 -preset veryfast -crf 18 "
                          "-pix_fmt yuv420p " +
                          std::string(o.audio ? "" : "-movflags +faststart ") + shellQuote(c.videoPath);
        c.ffmpeg = popen(cmd.c_str(), "w");
        if (!c.ffmpeg) {
            std::fprintf(stderr, "qorvelint-capture: cannot start ffmpeg\n");
            return 1;
        }
    }
    if (o.audio) {
        c.wavPath = c.sink == Sink::frames ? (fs::path(o.output) / "audio.wav").string() : o.output + ".sound.wav";
        c.wav = std::fopen(c.wavPath.c_str(), "wb");
        const auto header = wavHeader(audioRate, 0);
        if (!c.wav || std::fwrite(header.data(), 1, header.size(), c.wav) != header.size()) {
            std::fprintf(stderr, "qorvelint-capture: cannot write %s\n", c.wavPath.c_str());
            return 1;
        }
    }

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGPIPE, SIG_IGN);
    c.started = std::chrono::steady_clock::now();
    OffscreenOptions show;
    show.width = o.width;
    show.height = o.height;
    show.fps = o.fps;
    show.sound = o.audio;
    if (o.audio)
        headlessSetAudioAvailable(true);
    const int showCode = renderShowOffscreen(show, onFrame, &c);

    bool ok = !c.failed && showCode == 0;
    if (c.ffmpeg && pclose(c.ffmpeg) != 0 && ok) {
        std::fprintf(stderr, "qorvelint-capture: ffmpeg failed to write %s\n", c.videoPath.c_str());
        ok = false;
    }
    if (!finishWav(&c) && ok) {
        std::fprintf(stderr, "qorvelint-capture: cannot finish %s\n", c.wavPath.c_str());
        ok = false;
    }
    if (ok && c.sink == Sink::video && o.audio) {
        // The sound starts with the picture, at show time 0 (or --from); AAC for MP4, FLAC for Matroska.
        const std::string codec = ext == ".mp4" ? "-c:a aac -b:a 192k" : "-c:a flac";
        const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i " + shellQuote(c.videoPath) +
                                " -i " + shellQuote(c.wavPath) + " -map 0:v -map 1:a -c:v copy " + codec +
                                " -movflags +faststart " + shellQuote(o.output);
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "qorvelint-capture: ffmpeg failed to add the sound to %s\n", o.output.c_str());
            ok = false;
        }
    }
    if (c.sink == Sink::video && o.audio) {
        std::error_code ec;
        fs::remove(c.videoPath, ec);
        fs::remove(c.wavPath, ec);
    }
    if (!ok)
        return 1;
    // What the run cost, and how much of it went to ffmpeg's encoding.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - c.started).count();
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto seconds = [](const rusage& r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
    };
    std::fprintf(stderr,
                 "qorvelint-capture: %lld frames written to %s%s\n"
                 "  %.1f s, %.1f frames a second; CPU: %.1f s rendering and writing, %.1f s in ffmpeg\n",
                 static_cast<long long>(c.written), o.output.c_str(), interrupted.load() ? " (interrupted)" : "", wall,
                 wall > 0 ? double(c.rendered) / wall : 0.0, seconds(self), seconds(children));
    return interrupted.load() ? 130 : 0;
}

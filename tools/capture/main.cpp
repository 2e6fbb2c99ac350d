// qorvelint-capture: the show rendered off-screen, frame-exact, to a video with its music
// (through the ffmpeg program) or to numbered PNG frames and a WAV file.
//
// The output stays off the renderer's path: frames leave GL through the headless backend's
// read-back (pixel buffer objects, handed over mapped a frame later), and a writer thread turns
// them into what is written (x264's planes, PNG) and hands them and the sound to ffmpeg or the
// files. The renderer waits only when every read-back buffer is still with the writer.
#include "capture/child.h"
#include "capture/frame_queue.h"
#include "capture/yuv.h"
#include "common/wav.h"
#include "music/music.h"
#include "offscreen/offscreen.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "window/window.h"

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>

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

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// x264's presets, fastest first.
const char* const presets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                               "medium",    "slow",      "slower",   "veryslow", "placebo"};
// The fastest setting that keeps this show's fine trails and dark gradients as they were
// rendered, to the eye (compared at 20, 65 and 126 s against a lossless capture).
const char* const defaultPreset = "ultrafast";
constexpr double defaultCrf = 12;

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
    "  --bench         first render the range without any output, then capture it, and print\n"
    "                  both speeds and their ratio\n"
    "  --help          this text\n";

struct Options {
    int width = 1280;
    int height = 720;
    double fps = 60;
    double from = 0;
    double to = showLength;
    bool audio = true;
    std::string preset = defaultPreset;
    double crf = defaultCrf;
    bool presetGiven = false;
    bool crfGiven = false;
    bool lossless = false;
    bool bench = false;
    std::string output;
};

enum class Sink { video, frames };

constexpr uint32_t audioRate = 44100;
// Read-back buffers: one being copied into, three with the writer (the summary names it).
constexpr int readbackBuffers = 4;

// The headless device's play position, moved on by each frame's share of sound.
struct Sound {
    uint64_t framesPlayed = 0;
    uint64_t keepFrom = 0; // the sound kept: [keepFrom, keepTo) in sound frames
    uint64_t keepTo = 0;
    uint64_t kept = 0; // kept up to here
};

struct Capture {
    Options options;
    Sink sink = Sink::video;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0; // inclusive
    int64_t rendered = 0;  // show frames rendered, written or not
    int64_t delivered = 0; // frames handed to the writer
    std::chrono::steady_clock::time_point started;
    bool failed = false;
    std::string error; // why the renderer stopped
    HeadlessReadback readback = HeadlessReadback::off;

    Sound audio;
    std::vector<uint8_t> audioPending; // sound kept since the last frame handed over

    // A video: ffmpeg encodes the picture and another the sound, each into a file of its own
    // (one input each, so neither ever waits for the other); at the end they are copied into
    // the output. Without sound the picture goes straight to the output.
    Child picture;
    Child sound;
    std::string picturePath;
    std::string soundPath;
    FILE* wav = nullptr; // the sound beside PNG frames
    std::string wavPath;
    double ffmpegSeconds = 0; // CPU time of the ffmpeg processes

    FrameQueue queue;
    std::thread writer;
    // Written by the writer thread; read after it has been joined.
    int64_t written = 0;
    uint64_t audioBytesWritten = 0;
    std::string writeError;
};

std::atomic<bool> interrupted{false};
std::atomic<pid_t> renderOnlyChild{0}; // the --bench pass, which a kill -INT of ours alone must stop too

void onInterrupt(int)
{
    interrupted.store(true);
    const pid_t child = renderOnlyChild.load();
    if (child > 0)
        kill(child, SIGINT);
}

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
    *exitCode = 2;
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
            if (!value(&v, 16, 8192))
                return false;
            if (v != std::floor(v)) {
                std::fprintf(stderr, "qorvelint-capture: %s must be a whole number\n", arg.c_str());
                return false;
            }
            (arg == "--width" ? o->width : o->height) = static_cast<int>(v);
        } else if (arg == "--fps") {
            if (!value(&o->fps, 1, 1000))
                return false;
        } else if (arg == "--from") {
            if (!value(&o->from, 0, showLength))
                return false;
        } else if (arg == "--to") {
            if (!value(&o->to, 0, showLength))
                return false;
        } else if (arg == "--no-audio") {
            o->audio = false;
        } else if (arg == "--preset") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qorvelint-capture: --preset needs a value\n");
                return false;
            }
            o->preset = argv[++i];
            o->presetGiven = true;
            if (std::find_if(std::begin(presets), std::end(presets), [&](const char* p) { return o->preset == p; }) ==
                std::end(presets)) {
                std::fprintf(stderr, "qorvelint-capture: unknown preset '%s'; x264 has:", o->preset.c_str());
                for (const char* p : presets)
                    std::fprintf(stderr, " %s", p);
                std::fprintf(stderr, "\n");
                return false;
            }
        } else if (arg == "--crf") {
            if (!value(&o->crf, 0, 51))
                return false;
            o->crfGiven = true;
        } else if (arg == "--lossless") {
            o->lossless = true;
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
    }
    if (o->output.empty()) {
        std::fprintf(stderr, "qorvelint-capture: no output given\n%s", usage);
        return false;
    }
    if (o->to <= o->from) {
        std::fprintf(stderr, "qorvelint-capture: --to must come after --from\n");
        return false;
    }
    if ((o->width % 2 || o->height % 2) && fs::path(o->output).has_extension()) {
        std::fprintf(stderr, "qorvelint-capture: a video needs an even width and height\n");
        return false;
    }
    if (o->lossless && (o->presetGiven || o->crfGiven)) {
        std::fprintf(stderr, "qorvelint-capture: --lossless takes no --preset or --crf\n");
        return false;
    }
    if (o->lossless && fs::path(o->output).extension() == ".mp4") {
        std::fprintf(stderr, "qorvelint-capture: --lossless writes FFV1, which needs a .mkv output\n");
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

bool writePngFile(const std::string& path, const uint8_t* rgba, int width, int height)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&img, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void progress(const char* what, std::chrono::steady_clock::time_point started, int64_t frame, int64_t total, float t,
              bool done)
{
    const double elapsed = secondsSince(started);
    const double rate = elapsed > 0 ? double(frame + 1) / elapsed : 0;
    const double left = rate > 0 ? double(total - frame - 1) / rate : 0;
    const int width = 30;
    const int filled = static_cast<int>(width * double(frame + 1) / double(total));
    std::fprintf(stderr, "\r%s[%-*s] frame %lld/%lld  %6.2f s  %5.1f fps  %4.0f s left%s", what, width,
                 std::string(static_cast<size_t>(std::clamp(filled, 0, width)), '#').c_str(),
                 static_cast<long long>(frame + 1), static_cast<long long>(total), t, rate, left, done ? "\n" : "");
}

// Sound frame at the end of picture frame `frame`.
uint64_t soundFrameAfter(int64_t frame, double fps)
{
    return static_cast<uint64_t>(std::llround(double(frame + 1) * audioRate / fps));
}

// Waits until the streaming thread has rendered sound frame `end - 1`.
bool waitForSound(uint64_t end)
{
    // Blocks count from the start of play, the ring's first filling included.
    const uint64_t needed = (end - 1) / static_cast<uint64_t>(outputBlockFrames()) + 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (renderedBlockCount() < needed) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Moves the device on to the end of this frame and, when keep is given, appends the sound kept
// up to there. The streaming thread keeps the ring (two seconds) rendered ahead of the play
// position, so what the device is about to play is already there and we wait for the thread
// only when it has fallen that far behind; the position never runs past what it rendered, so
// it cannot lose a ring.
bool playFrameAudio(Sound* sound, double fps, int64_t frame, std::vector<uint8_t>* keep)
{
    uint32_t ringBytes = 0;
    const auto* ring = static_cast<const uint8_t*>(headlessAudioRing(&ringBytes));
    if (!ring || ringBytes == 0 || outputBlockFrames() <= 0)
        return true; // no sound playing (yet)
    const uint64_t target = soundFrameAfter(frame, fps);
    if (keep) {
        const uint64_t from = std::max(sound->kept, sound->keepFrom);
        const uint64_t to = std::min(target, sound->keepTo);
        if (to > from) {
            if (!waitForSound(to))
                return false;
            uint64_t offset = (from * 4) % ringBytes;
            uint64_t left = (to - from) * 4;
            while (left > 0) {
                const uint64_t chunk = std::min<uint64_t>(left, ringBytes - offset);
                keep->insert(keep->end(), ring + offset, ring + offset + chunk);
                offset = (offset + chunk) % ringBytes;
                left -= chunk;
            }
            sound->kept = to;
        }
    }
    if (target <= sound->framesPlayed)
        return true;
    if (!waitForSound(target))
        return false;
    headlessAdvanceAudio(static_cast<uint32_t>((target - sound->framesPlayed) * 4));
    sound->framesPlayed = target;
    return true;
}

// Read-back, on the GL thread: the frame, still in its read-back buffer, goes to the writer with
// the sound kept since the last one.
bool onPixels(const HeadlessFrame& frame, void* user)
{
    auto* c = static_cast<Capture*>(user);
    FrameSlot* s = takeFreeSlot(&c->queue);
    if (!s)
        return false;
    s->bottomUpBgra = frame.bottomUpBgra;
    s->buffer = frame.buffer;
    s->audio.swap(c->audioPending);
    c->audioPending.clear();
    s->number = c->delivered++;
    submitSlot(&c->queue, s);
    return true;
}

bool onFrame(int64_t frame, float t, void* user)
{
    auto* c = static_cast<Capture*>(user);
    c->rendered = frame + 1;
    const bool keep = frame >= c->firstFrame;
    if (c->options.audio && !playFrameAudio(&c->audio, c->options.fps, frame, keep ? &c->audioPending : nullptr)) {
        c->error = "the music player stopped rendering";
        c->failed = true;
        return false;
    }
    const bool last = frame >= c->lastFrame || interrupted.load();
    if (keep) {
        if (c->readback == HeadlessReadback::off)
            c->readback = headlessStartReadback(readbackBuffers, onPixels, c);
        if (!headlessQueueReadback() || (last && !headlessFinishReadback())) {
            c->error = "the frames could not be read back";
            c->failed = true;
            return false;
        }
    }
    if (frame % 15 == 0 || last)
        progress(c->options.bench ? "capture " : "", c->started, frame, c->lastFrame + 1, t, last);
    return !last;
}

// The picture as it is written, made from the read-back buffer, which then goes back: x264's
// planes, or BGRA (FFV1) or RGBA (PNG) top row first.
void takePicture(const Capture& c, FrameSlot* s, std::vector<uint8_t>* picture)
{
    const Options& o = c.options;
    const ptrdiff_t stride = ptrdiff_t(o.width) * 4;
    const uint8_t* top = s->bottomUpBgra + (o.height - 1) * stride;
    if (c.sink == Sink::video && !o.lossless) {
        bgraToI420(top, -stride, o.width, o.height, picture->data());
    } else if (c.sink == Sink::video) {
        for (int y = 0; y < o.height; ++y)
            std::memcpy(picture->data() + y * stride, top - y * stride, size_t(stride));
    } else {
        // The alpha channel carries nothing the viewer sees.
        for (int y = 0; y < o.height; ++y) {
            const uint8_t* in = top - y * stride;
            uint8_t* out = picture->data() + y * stride;
            for (int x = 0; x < o.width; ++x) {
                out[4 * x] = in[4 * x + 2];
                out[4 * x + 1] = in[4 * x + 1];
                out[4 * x + 2] = in[4 * x];
                out[4 * x + 3] = 255;
            }
        }
    }
    headlessReleaseReadback(s->buffer);
    s->buffer = -1;
}

bool writeSlot(Capture* c, FrameSlot* s, std::vector<uint8_t>* picture)
{
    const Options& o = c->options;
    takePicture(*c, s, picture);
    if (c->sink == Sink::video) {
        if (c->sound.pid > 0 && !writeToChild(c->sound, s->audio.data(), s->audio.size())) {
            c->writeError = std::string("ffmpeg stopped taking the sound (") + std::strerror(errno) + ")";
            return false;
        }
        if (!writeToChild(c->picture, picture->data(), picture->size())) {
            c->writeError = std::string("ffmpeg stopped taking frames (") + std::strerror(errno) + ")";
            return false;
        }
        c->written = s->number + 1;
        return true;
    }
    if (c->wav && !s->audio.empty()) {
        if (std::fwrite(s->audio.data(), 1, s->audio.size(), c->wav) != s->audio.size()) {
            c->writeError = "cannot write " + c->wavPath + ": " + std::strerror(errno);
            return false;
        }
        c->audioBytesWritten += s->audio.size();
    }
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(s->number));
    const std::string path = (fs::path(o.output) / name).string();
    errno = 0;
    if (!writePngFile(path, picture->data(), o.width, o.height)) {
        c->writeError = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    c->written = s->number + 1;
    return true;
}

// The writer thread: every frame in order; after a failure the rest are only given back, so the
// renderer, told by the queue, stops instead of waiting.
void writeFrames(Capture* c)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), encoderNice);
    const Options& o = c->options;
    std::vector<uint8_t> picture(c->sink == Sink::video && !o.lossless ? i420Bytes(o.width, o.height)
                                                                       : size_t(o.width) * size_t(o.height) * 4);
    bool ok = true;
    while (FrameSlot* s = takeFullSlot(&c->queue)) {
        if (ok && !writeSlot(c, s, &picture)) {
            ok = false;
            failFrameQueue(&c->queue);
        }
        if (s->buffer >= 0)
            headlessReleaseReadback(s->buffer);
        s->buffer = -1;
        releaseSlot(&c->queue, s);
    }
}

bool finishWav(Capture* c)
{
    if (!c->wav)
        return true;
    const auto header = wavHeader(audioRate, static_cast<uint32_t>(c->audioBytesWritten));
    const bool ok = std::fflush(c->wav) == 0 && std::fseek(c->wav, 0, SEEK_SET) == 0 &&
                    std::fwrite(header.data(), 1, header.size(), c->wav) == header.size() && std::fflush(c->wav) == 0;
    const int err = errno;
    const bool closed = std::fclose(c->wav) == 0;
    c->wav = nullptr;
    if (!ok)
        errno = err;
    return ok && closed;
}

// ---- the render-only pass of --bench ------------------------------------------------------
struct RenderOnly {
    const Capture* capture;
    Sound sound;
    std::chrono::steady_clock::time_point started;
    bool failed = false;
};

bool onRenderOnlyFrame(int64_t frame, float t, void* user)
{
    auto* r = static_cast<RenderOnly*>(user);
    const Capture& c = *r->capture;
    if (c.options.audio && !playFrameAudio(&r->sound, c.options.fps, frame, nullptr)) {
        r->failed = true;
        return false;
    }
    const bool last = frame >= c.lastFrame || interrupted.load();
    if (frame % 15 == 0 || last)
        progress("render  ", r->started, frame, c.lastFrame + 1, t, last);
    return !last;
}

struct PassFigures {
    int64_t frames = 0;
    double seconds = 0;
    double cpuSeconds = 0;
};

double cpuSecondsOf(const rusage& r)
{
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

// The same show, the same range and the same sound, with no read-back and no output. It runs
// in a child process because the show runs once per process; the child starts before this one
// touches GL, so it forks a process without driver threads.
bool renderOnlyPass(const Capture& c, const OffscreenOptions& show, PassFigures* figures)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(fds[0]);
        if (!headlessInitGl(16, 16))
            fatalError("Failed to Create OpenGL Rendering Context.");
        RenderOnly r;
        r.capture = &c;
        r.started = std::chrono::steady_clock::now();
        if (c.options.audio)
            headlessSetAudioAvailable(true);
        const int code = renderShowOffscreen(show, onRenderOnlyFrame, &r);
        PassFigures f{c.lastFrame + 1, secondsSince(r.started)};
        const bool ok = code == 0 && !r.failed && !interrupted.load();
        if (!ok && !interrupted.load())
            std::fprintf(stderr, "\nqorvelint-capture: the render-only pass failed%s\n",
                         r.failed ? ": the music player stopped rendering" : "");
        if (ok && write(fds[1], &f, sizeof f) != sizeof f)
            _exit(1);
        _exit(ok ? 0 : 1);
    }
    renderOnlyChild.store(pid);
    close(fds[1]);
    PassFigures f;
    ssize_t got;
    do
        got = read(fds[0], &f, sizeof f);
    while (got < 0 && errno == EINTR);
    close(fds[0]);
    int status = 0;
    rusage childUsage{};
    while (wait4(pid, &status, 0, &childUsage) < 0 && errno == EINTR) { }
    f.cpuSeconds = cpuSecondsOf(childUsage);
    renderOnlyChild.store(0);
    if (got != sizeof f || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    *figures = f;
    return true;
}

void removeQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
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
    c.audio.keepFrom = soundFrameAfter(c.firstFrame - 1, o.fps);
    c.audio.keepTo = soundFrameAfter(c.lastFrame, o.fps);

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGPIPE, SIG_IGN);
    OffscreenOptions show;
    show.width = o.width;
    show.height = o.height;
    show.fps = o.fps;
    show.sound = o.audio;

    PassFigures renderOnly;
    if (o.bench && !renderOnlyPass(c, show, &renderOnly))
        return interrupted.load() ? 130 : 1; // the pass said why
    // Without GL nothing is started and no file is made: the show's own message says what is missing.
    if (!headlessInitGl(16, 16))
        fatalError("Failed to Create OpenGL Rendering Context.");

    bool createdOutput = false;
    if (c.sink == Sink::video) {
        // Check the output can be written before ffmpeg and the show are started.
        std::error_code ec;
        createdOutput = !fs::exists(o.output, ec);
        FILE* probe = std::fopen(o.output.c_str(), "ab");
        if (!probe) {
            std::fprintf(stderr, "qorvelint-capture: cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
            return 1;
        }
        std::fclose(probe);
        char size[32], rate[32], crf[32];
        std::snprintf(size, sizeof size, "%dx%d", o.width, o.height);
        std::snprintf(rate, sizeof rate, "%.6g", o.fps);
        std::snprintf(crf, sizeof crf, "%g", o.crf);
        c.picturePath = o.audio ? o.output + ".picture.mkv" : o.output;
        std::vector<std::string> args = {"ffmpeg",   "-hide_banner", "-loglevel",
                                         "error",    "-y",           "-f",
                                         "rawvideo", "-pix_fmt",     o.lossless ? "bgr0" : "yuv420p",
                                         "-s",       size,           "-r",
                                         rate,       "-i",           "-"};
        if (o.lossless)
            args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-slices", "4"});
        else
            args.insert(args.end(), {"-c:v", "libx264", "-preset", o.preset, "-crf", crf, "-colorspace", "smpte170m",
                                     "-color_range", "tv"});
        // ultrafast keeps up with the renderer on one thread, where x264's frame threads would
        // only cost more; slower presets get the threads x264 wants.
        if (!o.lossless && o.preset == "ultrafast")
            args.insert(args.end(), {"-threads", "1"});
        if (!o.audio && ext == ".mp4")
            args.insert(args.end(), {"-movflags", "+faststart"});
        args.push_back(c.picturePath);
        if (!startChild(args, true, &c.picture)) {
            std::fprintf(stderr, "qorvelint-capture: cannot start ffmpeg: %s\n", std::strerror(errno));
            return 1;
        }
        if (o.audio) {
            // AAC for MP4, FLAC for Matroska.
            c.soundPath = o.output + (ext == ".mp4" ? ".sound.m4a" : ".sound.mka");
            args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "s16le",
                    "-ar",    "44100",        "-ac",       "2",     "-i", "-"};
            if (ext == ".mp4")
                args.insert(args.end(), {"-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k"});
            else
                args.insert(args.end(), {"-c:a", "flac"});
            args.push_back(c.soundPath);
            if (!startChild(args, true, &c.sound)) {
                std::fprintf(stderr, "qorvelint-capture: cannot start ffmpeg: %s\n", std::strerror(errno));
                finishChild(&c.picture, nullptr);
                removeQuietly(c.picturePath);
                return 1;
            }
        }
    }
    if (o.audio && c.sink == Sink::frames) {
        c.wavPath = (fs::path(o.output) / "audio.wav").string();
        c.wav = std::fopen(c.wavPath.c_str(), "wbe");
        const auto header = wavHeader(audioRate, 0);
        if (!c.wav || std::fwrite(header.data(), 1, header.size(), c.wav) != header.size()) {
            std::fprintf(stderr, "qorvelint-capture: cannot write %s: %s\n", c.wavPath.c_str(), std::strerror(errno));
            return 1;
        }
    }

    // Sound kept between two frames handed over: a frame's share, and one more while the first
    // frame's copy is under way. One slot more than read-back buffers: a buffer can come back
    // before its slot does.
    const size_t audioBytes = o.audio ? (size_t(std::ceil(audioRate / o.fps)) + 1) * 4 * 3 : 0;
    initFrameQueue(&c.queue, readbackBuffers + 1, audioBytes);
    c.audioPending.reserve(audioBytes);
    c.writer = std::thread(writeFrames, &c);

    c.started = std::chrono::steady_clock::now();
    if (o.audio)
        headlessSetAudioAvailable(true);
    const int showCode = renderShowOffscreen(show, onFrame, &c);
    const double renderedAfter = secondsSince(c.started);

    closeFrameQueue(&c.queue);
    c.writer.join();
    bool ok = !c.failed && c.writeError.empty() && showCode == 0;
    if (!c.writeError.empty())
        std::fprintf(stderr, "\nqorvelint-capture: %s\n", c.writeError.c_str());
    else if (c.failed)
        std::fprintf(stderr, "\nqorvelint-capture: %s\n", c.error.c_str());
    for (Child* child : {&c.picture, &c.sound}) {
        if (child->pid <= 0)
            continue;
        const std::string& path = child == &c.picture ? c.picturePath : c.soundPath;
        const std::string how = finishChild(child, &c.ffmpegSeconds);
        if (!how.empty()) {
            std::fprintf(stderr, "qorvelint-capture: ffmpeg %s; %s is not complete\n", how.c_str(), path.c_str());
            ok = false;
        }
    }
    if (!finishWav(&c) && ok) {
        std::fprintf(stderr, "qorvelint-capture: cannot finish %s: %s\n", c.wavPath.c_str(), std::strerror(errno));
        ok = false;
    }
    if (ok && c.sink == Sink::video && o.audio) {
        // Both are coded already: this only copies them into one file.
        std::vector<std::string> args = {"ffmpeg", "-nostdin",    "-hide_banner", "-loglevel", "error", "-y",
                                         "-i",     c.picturePath, "-i",           c.soundPath, "-map",  "0:v",
                                         "-map",   "1:a",         "-c",           "copy"};
        if (ext == ".mp4")
            args.insert(args.end(), {"-movflags", "+faststart"});
        args.push_back(o.output);
        Child mux;
        const std::string how = startChild(args, false, &mux)
                                    ? finishChild(&mux, &c.ffmpegSeconds)
                                    : std::string("could not be started: ") + std::strerror(errno);
        if (!how.empty()) {
            std::fprintf(stderr, "qorvelint-capture: ffmpeg %s while putting the picture and the sound into %s\n",
                         how.c_str(), o.output.c_str());
            ok = false;
        }
    }
    if (c.sink == Sink::video && o.audio) {
        removeQuietly(c.picturePath);
        removeQuietly(c.soundPath);
    }
    if (!ok) {
        // Leave no empty file behind where there was none.
        std::error_code ec;
        if (createdOutput && fs::exists(o.output, ec) && fs::file_size(o.output, ec) == 0)
            removeQuietly(o.output);
        return 1;
    }
    // What the run cost, and how much of it went to ffmpeg.
    const double wall = secondsSince(c.started);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double cpu = cpuSecondsOf(self);
    const double rate = wall > 0 ? double(c.rendered) / wall : 0.0;
    std::fprintf(stderr,
                 "qorvelint-capture: %lld frames written to %s%s\n"
                 "  %.1f s (the last frame drawn after %.1f s), %.1f frames a second;\n"
                 "  CPU: %.1f s rendering and writing, %.1f s in ffmpeg\n"
                 "  read-back: %s\n",
                 static_cast<long long>(c.written), o.output.c_str(), interrupted.load() ? " (interrupted)" : "", wall,
                 renderedAfter, rate, cpu, c.ffmpegSeconds,
                 c.readback == HeadlessReadback::pixelBuffers
                     ? "pixel buffer objects (4, each mapped a frame after its copy)"
                 : c.readback == HeadlessReadback::plain ? "glReadPixels (this GL has no pixel buffer objects)"
                                                         : "none");
    if (o.bench && !interrupted.load()) {
        const double renderRate = renderOnly.seconds > 0 ? double(renderOnly.frames) / renderOnly.seconds : 0.0;
        std::fprintf(stderr,
                     "  render only: %lld frames in %.1f s, %.1f frames a second (CPU %.1f s)\n"
                     "  capture:     %lld frames in %.1f s, %.1f frames a second (CPU %.1f s with ffmpeg)\n"
                     "  capture / render only: %.3f\n",
                     static_cast<long long>(renderOnly.frames), renderOnly.seconds, renderRate, renderOnly.cpuSeconds,
                     static_cast<long long>(c.rendered), wall, rate, cpu + c.ffmpegSeconds,
                     renderRate > 0 ? rate / renderRate : 0.0);
    }
    return interrupted.load() ? 130 : 0;
}

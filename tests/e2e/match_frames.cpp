// qv-match-frames: is each picture taken of a real run's window a frame the show drew, and
// one that was on the screen when the picture was taken?
//
//   qv-match-frames FRAME_LOG WIDTH HEIGHT SLACK PICTURE@FROM:UNTIL...
//
// FRAME_LOG is the show times of every frame the real show drew (QV_FRAME_LOG), one a line.
// The show is drawn again off-screen at WIDTH x HEIGHT with those same frame times, so the
// trails are those of the real run whatever its frame rate was. Each PICTURE is a PNG of the
// window taken between FROM and UNTIL seconds of show time (by an outside clock, to within
// SLACK seconds; "PICTURE@SECONDS" is a picture taken at SECONDS). The
// show reads the clock, draws, presents, and reads the clock for the next frame, so a frame
// is on the screen at some time between its own clock read and that of the frame after the
// next (by then the next one has been presented): the frames for which that holds at some time
// between FROM and UNTIL, give or take SLACK, are the ones the picture may show. One line per
// picture, in the order given:
//
//   PICTURE FROM UNTIL FRAME_TIME REPLACED PSNR NEAREST NEAREST_PSNR
//
// FRAME_TIME is the nearest of those frames, REPLACED the clock read by which it was gone,
// PSNR the picture's against it over the colour channels in dB (99 for equal pictures,
// ImageMagick's "inf" in the scripts); NEAREST and NEAREST_PSNR the same for the nearest
// frame within 3 s either way, to say what the picture shows when it is none of them. The
// frame is written beside the picture as PICTURE-replay.png. Exit code 0 once every picture
// is judged; 1 on bad input.
//
// Every frame up to the last picture's is drawn again, none left out: a frame fades the last
// to half, but where a scene adds the same light frame after frame the rounded halving has
// more than one resting level (with 10 added, 19 and 20 both stay), so a pixel can keep some
// of its history for seconds. Drawn after the mirror floor's frames at 20 s and then only the
// last second before it, the column at 42.8 s came out 35 to 50 dB from the picture, and the
// tentacles at 95 s 64 dB after one second; drawn from the first frame, both equal it. The
// real run's first frame is drawn at 0 s here (the clock starts with it).
#include "offscreen/offscreen.h"
#include "platform/headless/headless.h"
#include "support/png_io.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Picture {
    std::string path;
    double seconds = 0; // taken from then
    double until = 0;   // to then
    Image image;
    double bestPsnr = -1; // among the frames on the screen at the time
    int64_t bestFrame = -1;
    Image best;
    double nearestPsnr = -1; // among all within nearSpan
    int64_t nearestFrame = -1;
};

constexpr double nearSpan = 3;

struct Replay {
    std::vector<uint32_t> ticks; // each logged frame's clock, whole milliseconds
    size_t last = 0;             // the last frame drawn again
    double slack = 0;
    std::vector<Picture>* pictures = nullptr;
};

double psnr(const Image& a, const Image& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) {
            const double d = static_cast<double>(a.rgba[i + c]) - static_cast<double>(b.rgba[i + c]);
            sum += d * d;
        }
    if (sum == 0)
        return 99;
    const double mse = sum / (static_cast<double>(a.rgba.size()) / 4 * 3) / (255.0 * 255.0);
    return -10 * std::log10(mse);
}

bool onFrame(int64_t drawnFrame, float, void* user)
{
    auto* replay = static_cast<Replay*>(user);
    const auto frame = static_cast<size_t>(drawnFrame);
    const double t = replay->ticks[frame] / 1000.0;
    // Gone by the clock read after the next frame's present; the last two frames never are.
    const double gone =
        frame + 2 < replay->ticks.size() ? replay->ticks[frame + 2] / 1000.0 : std::numeric_limits<double>::infinity();
    Image drawn;
    for (Picture& p : *replay->pictures) {
        const bool shown = t <= p.until + replay->slack && gone >= p.seconds - replay->slack;
        if (std::fabs(t - p.seconds) > nearSpan && !shown)
            continue;
        if (drawn.rgba.empty())
            drawn = readFrame();
        const double q = psnr(drawn, p.image);
        if (q > p.nearestPsnr) {
            p.nearestPsnr = q;
            p.nearestFrame = static_cast<int64_t>(frame);
        }
        if (shown && q > p.bestPsnr) {
            p.bestPsnr = q;
            p.bestFrame = static_cast<int64_t>(frame);
            p.best = drawn;
        }
    }
    if (frame >= replay->last)
        return false;
    // The clock the next frame reads.
    headlessSetTicks(replay->ticks[frame + 1]);
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: qv-match-frames FRAME_LOG WIDTH HEIGHT SLACK PICTURE@FROM:UNTIL...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
        return usage();
    Replay replay;
    std::ifstream log(argv[1]);
    if (!log) {
        std::fprintf(stderr, "qv-match-frames: cannot read %s\n", argv[1]);
        return 1;
    }
    for (std::string line; std::getline(log, line);) {
        char* end = nullptr;
        const float t = std::strtof(line.c_str(), &end);
        const auto ms = static_cast<uint32_t>(std::lround(static_cast<double>(t) * 1000));
        // The show's clock turns whole milliseconds into seconds this way; anything else is not
        // a time it drew.
        if (end == line.c_str() || *end != '\0' || !(t >= 0) ||
            static_cast<float>(static_cast<double>(ms) * static_cast<double>(0.001f)) != t) {
            std::fprintf(stderr, "qv-match-frames: %s: line %zu is not a frame time: %s\n", argv[1],
                         replay.ticks.size() + 1, line.c_str());
            return 1;
        }
        replay.ticks.push_back(ms);
    }
    if (replay.ticks.empty()) {
        std::fprintf(stderr, "qv-match-frames: %s holds no frame\n", argv[1]);
        return 1;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    replay.slack = std::atof(argv[4]);
    std::vector<Picture> pictures;
    for (int i = 5; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t at = arg.rfind('@');
        if (at == std::string::npos)
            return usage();
        Picture p;
        p.path = arg.substr(0, at);
        char* end = nullptr;
        p.seconds = std::strtod(arg.c_str() + at + 1, &end);
        p.until = *end == ':' ? std::strtod(end + 1, &end) : p.seconds;
        if (*end != '\0' || p.until < p.seconds)
            return usage();
        if (!readPng(p.path, &p.image) || p.image.width != width || p.image.height != height) {
            std::fprintf(stderr, "qv-match-frames: %s is not a %d x %d PNG\n", p.path.c_str(), width, height);
            return 1;
        }
        pictures.push_back(std::move(p));
    }
    replay.pictures = &pictures;
    // Up to the last frame any picture may show, and the nearest ones after.
    double until = 0;
    for (const Picture& p : pictures)
        until = std::max(until, p.until + std::max(replay.slack, nearSpan));
    while (replay.last + 1 < replay.ticks.size() && replay.ticks[replay.last + 1] / 1000.0 <= until)
        ++replay.last;

    OffscreenOptions options;
    options.width = width;
    options.height = height;
    options.fps = 0; // the clock is set frame by frame from the log
    const int code = renderShowOffscreen(options, onFrame, &replay);
    if (code != 0) {
        std::fprintf(stderr, "qv-match-frames: the off-screen show ended with %d\n", code);
        return 1;
    }
    const auto at = [&](int64_t frame, size_t ahead) {
        return replay.ticks[std::min(static_cast<size_t>(frame) + ahead, replay.ticks.size() - 1)] / 1000.0;
    };
    for (Picture& p : pictures) {
        std::printf("%s %.3f %.3f ", p.path.c_str(), p.seconds, p.until);
        if (p.bestFrame >= 0)
            std::printf("%.3f %.3f %.2f ", at(p.bestFrame, 0), at(p.bestFrame, 2), p.bestPsnr);
        else
            std::printf("none none 0 ");
        if (p.nearestFrame >= 0)
            std::printf("%.3f %.2f\n", at(p.nearestFrame, 0), p.nearestPsnr);
        else
            std::printf("none 0\n");
        if (p.bestFrame >= 0)
            writePng(p.path.substr(0, p.path.size() - (p.path.ends_with(".png") ? 4 : 0)) + "-replay.png", p.best);
    }
    return 0;
}

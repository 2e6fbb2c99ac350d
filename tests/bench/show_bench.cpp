// The whole show off-screen at a fixed 60 frames a second of show time, timed frame by
// frame on this machine: the average, the slowest frames and the slowest second, named
// by what the schedule shows then.
//   build/bin/qv_show_bench [WIDTH HEIGHT]      (default 640 480)
// Built on the browser's GL subset (qv_gl11_show_bench), it also gives each stretch's draw
// calls and uploaded bytes a frame.
#include "offscreen/offscreen.h"
#include "timeline/timeline.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef QV_GL11_BENCH
#include "gl11/gl11.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Collects timing across the calls to onFrame. frameMs and frameTime run in step, with one entry
// for every frame after the first. draws and bytes keep the last cumulative counter readings, so
// each frame's own share can be taken as a difference.
struct Timing {
    Clock::time_point last;
    bool started = false;
    std::vector<double> frameMs;    // wall time of each show frame
    std::vector<float> frameTime;   // its show time
    std::vector<double> frameDraws; // draw calls and uploaded bytes of each frame (gl11 only)
    std::vector<double> frameBytes;
    unsigned long long draws = 0;
    unsigned long long bytes = 0;
};

// renderShowOffscreen calls this once per show frame. Each entry is the wall time from the
// previous call to this one, so it covers the whole frame loop and not only the drawing. The first
// call only sets the starting point. Returning true keeps the show running.
bool onFrame(int64_t, float t, void* user)
{
    auto* timing = static_cast<Timing*>(user);
    const auto now = Clock::now();
    // The first call has no earlier timestamp, so N calls give N-1 entries.
    if (timing->started) {
        timing->frameMs.push_back(std::chrono::duration<double, std::milli>(now - timing->last).count());
        timing->frameTime.push_back(t);
    }
#ifdef QV_GL11_BENCH
    const unsigned long long draws = gl11DrawCalls();
    const unsigned long long bytes = gl11UploadedBytes();
    if (timing->started) {
        // The gl11 counters only grow. The difference from the previous call's reading is this
        // frame's draw calls and bytes.
        timing->frameDraws.push_back(double(draws - timing->draws));
        timing->frameBytes.push_back(double(bytes - timing->bytes));
    }
    timing->draws = draws;
    timing->bytes = bytes;
#endif
    // This is set after the counters are read, so the first frame's totals become the baseline
    // rather than a sample.
    timing->started = true;
    timing->last = now;
    return true;
}

// What is on screen at a show time, from the schedule as registered.
std::string scenesAt(float t)
{
    // Each range is half-open, from inclusive and to exclusive, in seconds. They are checked in
    // order and the first match wins. A time below 0 or at 142 and after matches none and is
    // reported as "fade-out".
    static const struct {
        float from, to;
        const char* what;
    } stretches[] = {
        {0, 14, "countdown and glimpses"},
        {14, 29, "mirror floor"},
        {29, 42, "crystal trio"},
        {42, 58, "twisting column and title"},
        {58, 79, "cube lattice and banner"},
        {79, 85, "tunnel and wobbling sphere"},
        {85, 100, "tentacle ball and text fall"},
        {100, 114, "tentacle ball, text fall and tunnel"},
        {114, 124, "mirror floor and crystal trio over the rest"},
        {124, 142, "end scene"},
    };
    for (const auto& s : stretches)
        if (t >= s.from && t < s.to)
            return s.what;
    return "fade-out";
}

} // namespace

int main(int argc, char** argv)
{
    OffscreenOptions options;
    // Both sizes are read only when two arguments are given. A lone WIDTH is ignored and 640x480
    // is used.
    options.width = argc > 2 ? std::atoi(argv[1]) : 640;
    options.height = argc > 2 ? std::atoi(argv[2]) : 480;
    options.fps = 60;
    Timing timing;
    // An empty frameMs means at most one callback ran. There is then no interval, and the averages
    // and percentiles below would divide by zero or index an empty vector.
    if (renderShowOffscreen(options, onFrame, &timing) != 0 || timing.frameMs.empty()) {
        std::fprintf(stderr, "qv_show_bench: the show did not run\n");
        return 1;
    }
    const auto& ms = timing.frameMs;
    double total = 0;
    for (double m : ms)
        total += m;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // pct picks sorted[floor(p * n)], clamped to the last index. With 8000 frames, p = 0.95 gives
    // index 7600, and p = 0.5 gives index 4000, the upper of the two middle values.
    const auto pct = [&](double p) { return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))]; };

    // Per second of show time.
    std::vector<double> secondMs(143, 0.0);
    // There are 143 buckets, one per whole second from 0 to 142. The clamp puts frames at 142 s
    // and after into the last bucket, and negative times into bucket 0.
    std::vector<int> secondFrames(143, 0);
    for (size_t i = 0; i < ms.size(); ++i) {
        const int s = std::clamp(static_cast<int>(timing.frameTime[i]), 0, 142);
        secondMs[s] += ms[i];
        ++secondFrames[s];
    }
    int slowest = 0;
    // Seconds are compared by their mean frame time, and empty seconds are skipped. std::max keeps
    // the division defined when slowest still points at an empty bucket 0.
    for (int s = 0; s < 143; ++s)
        if (secondFrames[s] && secondMs[s] / secondFrames[s] > secondMs[slowest] / std::max(1, secondFrames[slowest]))
            slowest = s;
    int below60 = 0;
    // Only seconds 0 to 141 are counted; bucket 142 also holds the clamped tail. A second counts
    // when its mean frame exceeds 1000/60, about 16.67 ms. The bool adds 1 or 0.
    for (int s = 0; s < 142; ++s)
        below60 += secondFrames[s] && secondMs[s] / secondFrames[s] > 1000.0 / 60;

    std::printf("whole show at %dx%d, %zu frames: %.2f ms a frame on average (%.1f frames a second)\n", options.width,
                options.height, ms.size(), total / double(ms.size()), 1000.0 * double(ms.size()) / total);
    std::printf("  median %.2f ms, 95th percentile %.2f ms, slowest frame %.2f ms\n", pct(0.5), pct(0.95),
                sorted.back());
    // The middle of the second names the stretch, so second 20 asks scenesAt(20.5), which gives
    // "mirror floor".
    std::printf("  slowest second: %d-%d s (%s), %.2f ms a frame (%.1f frames a second)\n", slowest, slowest + 1,
                scenesAt(float(slowest) + 0.5f).c_str(), secondMs[slowest] / secondFrames[slowest],
                1000.0 * secondFrames[slowest] / secondMs[slowest]);
    std::printf("  seconds of the show below 60 frames a second: %d of 142\n", below60);
    std::printf("  by stretch (ms a frame):\n");
    std::string current;
    double sum = 0;
    double draws = 0;
    double bytes = 0;
    int n = 0;
    float from = 0;
    // i runs one step past the end. The empty sentinel name then differs from every stretch name,
    // which flushes the last stretch.
    for (size_t i = 0; i <= ms.size(); ++i) {
        const std::string what = i < ms.size() ? scenesAt(timing.frameTime[i]) : "";
        if (what != current) {
            // current starts empty and n is 0 at the first change, so nothing is printed then.
            // frameDraws is empty unless the gl11 counters were collected.
            if (n && timing.frameDraws.empty())
                std::printf("    %6.1f s  %-45s %7.2f\n", from, current.c_str(), sum / n);
            else if (n)
                std::printf("    %6.1f s  %-45s %7.2f  (%.0f draw calls, %.0f KB uploaded a frame)\n", from,
                            current.c_str(), sum / n, draws / n, bytes / n / 1024);
            current = what;
            sum = draws = bytes = 0;
            n = 0;
            // from is the show time of the stretch's first frame, not the start of its range in
            // the table.
            from = i < ms.size() ? timing.frameTime[i] : 0;
        }
        if (i < ms.size()) {
            sum += ms[i];
            if (!timing.frameDraws.empty()) {
                draws += timing.frameDraws[i];
                bytes += timing.frameBytes[i];
            }
            ++n;
        }
    }
    return 0;
}

// Milliseconds per frame for each scene and overlay run alone through the timeline,
// headless, the way the frame loop draws it (reset, fade, timeline, finish).
//
// Usage: qv_effects_bench [frames [effect name]]   (default 60 frames per effect and size,
// every effect; a name such as "mirror floor" runs only that one, for profiling)
//
// Columns: frame = wall time of the whole frame; submit = wall time of the timeline call
// on the main thread (our code plus the GL driver accepting the calls); cpu = main-thread
// CPU time of that call; finish = waiting in glFinish for the rasteriser. For the split
// between our own code and the driver inside "submit", profile this program by shared
// object, e.g.
//   perf record -g -o /tmp/eb.data build/bin/qv_effects_bench 30
//   perf report -i /tmp/eb.data --sort dso --no-children
// The benchmark links the show, not the test support library: the table by its path.
#include "../support/scene_moments.h"
#include "effects/effects.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "timeline/timeline.h"
#include "window/window.h"

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Windows and parameters as the show schedules them (the long runs where there are two),
// after the frame with nothing on the timeline.
struct BenchEffect {
    const char* name;
    EffectWindow window;
};

std::vector<BenchEffect> benchEffects()
{
    std::vector<BenchEffect> all{{"(fade only)", {nullptr, 0, 0, 0}}};
    for (const scene_moments::NamedEffect& e : scene_moments::scheduledEffects)
        all.push_back({e.name, e.window});
    return all;
}

double wallMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

bool setUp(int width, int height) { return headlessInitGl(width, height) && loadShowResources(nullptr); }

void benchSize(int width, int height, int frames, const char* only)
{
    if (!setUp(width, height)) {
        std::printf("cannot open a %dx%d headless context\n", width, height);
        return;
    }
    std::printf("\n%dx%d, %d frames each at 60 frames a second of local time\n", width, height, frames);
    std::printf("%-16s %9s %9s %9s %9s\n", "effect", "frame ms", "submit", "cpu", "finish");
    for (const BenchEffect& e : benchEffects()) {
        if (only && std::strcmp(only, e.name) != 0)
            continue;
        freeTimeline();
        clearTimeline();
        if (e.window.effect)
            addTimelineEntry(e.window.start, e.window.end, e.window.effect, e.window.parameter);
        double frame = 0, submit = 0, cpu = 0, finish = 0;
        for (int i = 0; i < frames; ++i) {
            // Start 1.5 s in, where the banners are lit and the fades under way.
            const float t = e.window.start + 1.5f + static_cast<float>(i) / 60.0f;
            const double t0 = wallMs();
            resetFrameState();
            fadeFrame(0.5f);
            const double t1 = wallMs();
            const double c1 = threadCpuMs();
            runTimeline(t, 0);
            const double c2 = threadCpuMs();
            const double t2 = wallMs();
            glFinish();
            const double t3 = wallMs();
            frame += t3 - t0;
            submit += t2 - t1;
            cpu += c2 - c1;
            finish += t3 - t2;
        }
        std::printf("%-16s %9.3f %9.3f %9.3f %9.3f\n", e.name, frame / frames, submit / frames, cpu / frames,
                    finish / frames);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 60;
    const char* only = argc > 2 ? argv[2] : nullptr;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [frames [effect name]]\n", argv[0]);
        return 1;
    }
    benchSize(640, 480, frames, only);
    benchSize(1280, 720, frames, only);
    return 0;
}

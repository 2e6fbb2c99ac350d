// The off-screen run: the real run sequence on a clock that follows the frames.
#include "offscreen/offscreen.h"
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Seen {
    std::vector<float> times;
    int64_t stopAfter;
    int width = 0, height = 0;
};

bool onFrame(int64_t frame, float t, void* user)
{
    auto* seen = static_cast<Seen*>(user);
    if (frame != static_cast<int64_t>(seen->times.size()))
        std::abort();
    seen->times.push_back(t);
    if (frame == 0)
        headlessReadPixels(&seen->width, &seen->height);
    return frame + 1 < seen->stopAfter;
}

[[noreturn]] void run(double fps, int64_t stopAfter)
{
    Seen seen;
    seen.stopAfter = stopAfter;
    OffscreenOptions options;
    options.width = 200;
    options.height = 100;
    options.fps = fps;
    const int code = renderShowOffscreen(options, onFrame, &seen);
    // Every show frame sits within a millisecond of frame / fps.
    double worst = 0;
    for (size_t i = 0; i < seen.times.size(); ++i)
        worst = std::max(worst, std::fabs(seen.times[i] - i / fps));
    std::fprintf(stderr, "code=%d frames=%zu size=%dx%d last=%.3f worst=%s\n", code, seen.times.size(), seen.width,
                 seen.height, seen.times.empty() ? -1.0 : seen.times.back(), worst <= 0.0011 ? "ok" : "off");
    std::exit(0);
}

TEST(Offscreen, FramesFollowTheFrameRateToTheEnd)
{
    // 12 frames a second (a frame every 83.33 ms): frames 0 .. 1704, the last at 142.0 s.
    EXPECT_EXIT(run(12, 1 << 30), ::testing::ExitedWithCode(0),
                "code=0 frames=1705 size=200x100 last=142.000 worst=ok");
}

TEST(Offscreen, TheCallerCanEndTheShowEarly)
{
    EXPECT_EXIT(run(25, 50), ::testing::ExitedWithCode(0), "code=0 frames=50 size=200x100 last=1.960 worst=ok");
}

} // namespace

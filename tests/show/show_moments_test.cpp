// The whole show at 60 frames a second, off-screen at 320 x 240: the picture at eleven
// moments, with the trails of a real run at that rate, against committed golden frames.
// After a deliberate change to the picture, regenerate them with
//   QV_UPDATE_GOLDEN=1 build/bin/qv_show_tests
// and look at every tests/golden/show_*.png before committing it.
#include "offscreen/offscreen.h"
#include "support/png_io.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct Moment {
    double seconds;
    const char* name;
};

const Moment moments[] = {
    {5.15, "show_005.15s"}, {9.25, "show_009.25s"}, {20, "show_020s"},  {35, "show_035s"},
    {42.5, "show_042.5s"},  {65, "show_065s"},      {82, "show_082s"},  {95, "show_095s"},
    {120, "show_120s"},     {126, "show_126s"},     {139, "show_139s"},
};

struct Grab {
    std::map<int64_t, const Moment*> wanted;
    std::map<std::string, Image> frames;
    int64_t last = 0;
};

bool grab(int64_t frame, float, void* user)
{
    auto* g = static_cast<Grab*>(user);
    const auto it = g->wanted.find(frame);
    if (it != g->wanted.end())
        g->frames[it->second->name] = readFrame();
    return frame < g->last;
}

TEST(ShowMoments, MatchGoldenFrames)
{
    Grab g;
    for (const Moment& m : moments) {
        const auto frame = static_cast<int64_t>(m.seconds * 60 + 0.5);
        g.wanted[frame] = &m;
        g.last = std::max(g.last, frame);
    }
    OffscreenOptions options;
    options.width = 320;
    options.height = 240;
    options.fps = 60;
    ASSERT_EQ(renderShowOffscreen(options, grab, &g), 0);
    ASSERT_EQ(g.frames.size(), std::size(moments));
    // The software rasteriser is deterministic here, but allow a trace of rounding noise.
    for (const Moment& m : moments)
        EXPECT_TRUE(matchesGolden(g.frames[m.name], m.name, 3, 320 * 240 / 500)) << m.name;
}

} // namespace

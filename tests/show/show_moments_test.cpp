// The whole show at 60 frames a second, off-screen at 320 x 240: the picture at the moments
// of the shared table (support/scene_moments.h), with the trails of a real run at that rate,
// against committed golden frames.
// After a deliberate change to the picture, regenerate them with
//   QV_UPDATE_GOLDEN=1 build/bin/qv_show_tests
// and look at every tests/golden/show_*.png before committing it.
#include "support/show_frames.h"

#include <gtest/gtest.h>

namespace {

TEST(ShowMoments, MatchGoldenFrames)
{
    const ShowFrames run = showFramesAt(scene_moments::showGoldens, 320, 240, 60);
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.frames.size(), std::size(scene_moments::showGoldens));
    // The software rasteriser is deterministic here, but allow a trace of rounding noise.
    for (const scene_moments::ShowGolden& m : scene_moments::showGoldens)
        EXPECT_TRUE(matchesGolden(run.frames.at(m.name), m.name, 3, 320 * 240 / 500)) << m.name;
}

} // namespace

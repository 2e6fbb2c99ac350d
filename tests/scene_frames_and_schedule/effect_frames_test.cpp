#include "effects/effects.h"
#include "gfx/texture_bank.h"
#include "support/effect_frame.h"
#include "support/png_io.h"
#include "timeline/timeline.h"
#include "window/window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

void initShowGl() { ASSERT_TRUE(openShowGl()) << "no headless GL context"; }

// One frame with only this effect scheduled, its window opening at windowStart.
Image renderAlone(EffectFn effect, float localTime, float windowStart = 0)
{
    renderEffectAlone({windowStart, windowStart + 1000, effect, 0}, localTime);
    return readFrame();
}

struct FrameCase {
    const char* name;
    EffectFn effect;
    float localTime;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const FrameCase frameCases[] = {
    // At 0 the eye sits inside the crystals at (0.7, 0.7, 0) with the greys 1.2, 0.6, 0.3.
    {"crystal_trio_0s", crystalTrioEffect, 0},
    {"crystal_trio_2_5s", crystalTrioEffect, 2.5f},
    {"crystal_trio_7s", crystalTrioEffect, 7},
    // At 0 the lattice is still 10 units away; later the camera orbits inside it.
    {"cube_lattice_0s", cubeLatticeEffect, 0},
    {"cube_lattice_5s", cubeLatticeEffect, 5},
    {"cube_lattice_15s", cubeLatticeEffect, 15},
    // The curtain half open over the water, the banner at rest, the water alone.
    {"end_scene_0_6s", endSceneEffect, 0.6f},
    {"end_scene_6s", endSceneEffect, 6},
    {"end_scene_12s", endSceneEffect, 12},
    // First camera set-up, the tilted orbit (k = 1) and the fall along the column (k = 2).
    {"twisting_column_2s", twistingColumnEffect, 2},
    {"twisting_column_8_5s", twistingColumnEffect, 8.5f},
    {"twisting_column_11s", twistingColumnEffect, 11},
    {"wobbling_sphere_0s", wobblingSphereEffect, 0},
    {"wobbling_sphere_3s", wobblingSphereEffect, 3},
};

class EffectFrame : public ::testing::TestWithParam<FrameCase> { };

TEST_P(EffectFrame, MatchesGolden)
{
    initShowGl();
    const FrameCase& c = GetParam();
    const Image frame = renderAlone(c.effect, c.localTime);
    ASSERT_EQ(frame.width, 320);
    // The software rasteriser may round a few edge pixels differently between builds.
    EXPECT_TRUE(matchesGolden(frame, std::string("effect_") + c.name, 2, 40));
}

INSTANTIATE_TEST_SUITE_P(Scenes, EffectFrame, ::testing::ValuesIn(frameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& param) {
                             return std::string(param.param.name);
                         });

// The scenes follow their own entry's clock, not the show's: the same local time gives
// the same picture wherever the window sits in the show.
TEST(EffectFrameClock, LocalTimeDrivesEveryScene)
{
    initShowGl();
    const struct {
        const char* name;
        EffectFn effect;
    } scenes[] = {
        {"crystal trio", crystalTrioEffect},
        {"cube lattice", cubeLatticeEffect},
        {"end scene", endSceneEffect},
        {"twisting column", twistingColumnEffect},
        {"wobbling sphere", wobblingSphereEffect},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const Image early = renderAlone(scene.effect, 3.25f, 0);
        const Image late = renderAlone(scene.effect, 3.25f, 96);
        EXPECT_TRUE(early.rgba == late.rgba);
    }
}

TEST(EndScene, WithoutWorkBuffersDrawsNothing)
{
    initShowGl();
    float* const heights = endSceneHeights;
    endSceneHeights = nullptr;
    const Image frame = renderAlone(endSceneEffect, 0.5f);
    endSceneHeights = heights;
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
        ASSERT_EQ(frame.rgba[i] | frame.rgba[i + 1] | frame.rgba[i + 2], 0) << "pixel " << i / 4;

    // A second allocation keeps the blocks the scene already uses.
    float* const columns = endSceneColumns;
    allocateEndSceneBuffers();
    EXPECT_EQ(endSceneHeights, heights);
    EXPECT_EQ(endSceneColumns, columns);
}

} // namespace

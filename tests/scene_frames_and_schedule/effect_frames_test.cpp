// The crystal trio, cube lattice, end scene, twisting column and wobbling sphere each alone
// against their golden frames, that each follows its local time (not the show's), and that
// the end scene without its work buffers draws nothing instead of reading through null.
#include "effects/effects.h"
#include "gfx/texture_bank.h"
#include "support/effect_frame.h"
#include "support/png_io.h"
#include "support/scene_moments.h"
#include "timeline/timeline.h"
#include "window/window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

void initShowGl() { ASSERT_TRUE(openShowGl()) << "no headless GL context"; }

// One frame with only this effect scheduled, its window opening at windowStart.
Image renderAlone(EffectFn effect, float localTime, float windowStart = 0)
{
    renderEffectAlone({effect, windowStart, windowStart + 1000, 0}, localTime);
    return readFrame();
}

// The goldens are named effect_<case>; the case's name alone names the test.
const char* caseName(const scene_moments::EffectGolden& c) { return c.name + std::strlen("effect_"); }

class EffectFrame : public ::testing::TestWithParam<scene_moments::EffectGolden> { };

TEST_P(EffectFrame, MatchesGolden)
{
    initShowGl();
    const scene_moments::EffectGolden& c = GetParam();
    renderEffectAlone(c.window, c.localTime, c.backdrop);
    const Image frame = readFrame();
    ASSERT_EQ(frame.width, 320);
    // The software rasteriser may round a few edge pixels differently between builds.
    EXPECT_TRUE(matchesGolden(frame, c.name, 2, 40));
}

INSTANTIATE_TEST_SUITE_P(Scenes, EffectFrame, ::testing::ValuesIn(scene_moments::sceneGoldens),
                         [](const ::testing::TestParamInfo<scene_moments::EffectGolden>& param) {
                             return std::string(caseName(param.param));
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

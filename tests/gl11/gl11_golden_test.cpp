// The show drawn through the gl11 library on OpenGL ES 2.0 against the golden frames of
// Mesa's fixed-function renderer: every scene and overlay alone, the loading screen, and
// moments of the whole show at 60 frames a second with its trails. A frame passes at a
// PSNR of 30 dB or more over its colour channels; each figure is printed. Frames that
// fail are written to <build>/gl11-failures/ to be looked at.
#include "effects/effects.h"
#include "gfx/loading_screen.h"
#include "gfx/texture_bank.h"
#include "offscreen/offscreen.h"
#include "platform/headless/headless.h"
#include "support/png_io.h"
#include "timeline/timeline.h"
#include "window/window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr int frameWidth = 320;
constexpr int frameHeight = 240;
constexpr double minPsnr = 30.0;

double psnr(const Image& a, const Image& b)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) {
            const double d = double(a.rgba[i + c]) - double(b.rgba[i + c]);
            sum += d * d;
            ++n;
        }
    const double mse = sum / double(n);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

::testing::AssertionResult closeToGolden(const Image& frame, const std::string& name)
{
    Image want;
    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    if (!readPng(path, &want))
        return ::testing::AssertionFailure() << "no golden frame " << path;
    if (want.width != frame.width || want.height != frame.height)
        return ::testing::AssertionFailure() << name << ": size " << frame.width << "x" << frame.height;
    const double p = psnr(frame, want);
    std::printf("gl11: %-32s PSNR %6.2f dB\n", name.c_str(), p);
    // QV_GL11_FRAMES=1 keeps every frame for looking at, not only the failures.
    const char* keep = std::getenv("QV_GL11_FRAMES");
    if (keep && keep[0] == '1')
        writePng(std::string(QV_BIN_DIR) + "/../gl11-frames/" + name + ".png", frame);
    if (p >= minPsnr)
        return ::testing::AssertionSuccess();
    writePng(std::string(QV_BIN_DIR) + "/../gl11-failures/" + name + ".png", frame);
    return ::testing::AssertionFailure() << name << ": PSNR " << p << " dB";
}

// Loaded once, in the run sequence's order (the flakes draw from the generator before
// the tentacles). A whole show run closes its window; the next scene test loads again.
bool showGlReady = false;

void initShowGl()
{
    if (!showGlReady) {
        showGlReady = headlessInitGl(frameWidth, frameHeight);
        if (showGlReady) {
            glViewport(0, 0, frameWidth, frameHeight);
            allocateEndSceneBuffers();
            showGlReady = loadFontTexture() && loadSceneTextures();
            buildCubeList();
            buildFlakeList();
            buildTentacleList();
        }
    }
    ASSERT_TRUE(showGlReady) << "no OpenGL ES 2.0 context or textures";
}

struct Window {
    float start;
    float end;
    EffectFn effect;
    int32_t parameter;
};

struct EffectCase {
    const char* golden;
    Window window;
    float localTime;
    bool whiteBackdrop; // the darkening overlays need something to darken
};

void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.golden; }

// The windows as the show schedules them; the scene-only goldens use a window from 0.
const Window flash{14, 15, flashEffect, 0};
const Window fadeToBlack{138.5f, 141, fadeToBlackEffect, 0};
const Window cloudVeil{1, 13.7f, cloudVeilEffect, 256};
const Window countdown3{2, 5.5f, countdownEffect, 0};
const Window countdown1{10, 13.5f, countdownEffect, 2};
const Window titleBanner{41, 58, titleBannerEffect, 3};
const Window pulsingBanner{58, 79, pulsingBannerEffect, 0};
const Window tentacleBall{85, 141, tentacleBallEffect, 264};
const Window longTunnel{79, 85, tunnelEffect, 512};
const Window lateTunnel{100, 141, tunnelEffect, 512};
const Window flashTunnel{5, 5.2f, tunnelEffect, 1};
const Window textFall{85, 128, textFallEffect, 0};
const Window mirrorFloor{14, 29, mirrorFloorEffect, 0};
const Window crystalTrio{0, 1000, crystalTrioEffect, 0};
const Window cubeLattice{0, 1000, cubeLatticeEffect, 0};
const Window endScene{0, 1000, endSceneEffect, 0};
const Window twistingColumn{0, 1000, twistingColumnEffect, 0};
const Window wobblingSphere{0, 1000, wobblingSphereEffect, 0};

const EffectCase effectCases[] = {
    {"effect_flash_0_3", flash, 0.3f, false},
    {"effect_fade_to_black_0_05", fadeToBlack, 0.05f, true},
    {"effect_cloud_veil_0_3", cloudVeil, 0.3f, true},
    {"effect_cloud_veil_5", cloudVeil, 5, true},
    {"effect_countdown_3_peak", countdown3, 1.75f, false},
    {"effect_countdown_1_early", countdown1, 0.5f, false},
    {"effect_title_banner_2", titleBanner, 2, true},
    {"effect_title_banner_6", titleBanner, 6, true},
    {"effect_pulsing_banner_2", pulsingBanner, 2, false},
    {"effect_pulsing_banner_6", pulsingBanner, 6, false},
    {"effect_tentacle_ball_8", tentacleBall, 8, false},
    {"effect_tentacle_ball_20", tentacleBall, 20, false},
    {"effect_tentacle_ball_40", tentacleBall, 40, false},
    {"effect_tunnel_fading_in", longTunnel, 1, false},
    {"effect_tunnel_20", lateTunnel, 20, false},
    {"effect_tunnel_flash_0_1", flashTunnel, 0.1f, false},
    {"effect_text_fall_4", textFall, 4, false},
    {"effect_text_fall_8", textFall, 8, false},
    {"effect_text_fall_15", textFall, 15, false},
    {"effect_mirror_floor_1", mirrorFloor, 1, false},
    {"effect_mirror_floor_5_5", mirrorFloor, 5.5f, false},
    {"effect_mirror_floor_10", mirrorFloor, 10, false},
    {"effect_crystal_trio_0s", crystalTrio, 0, false},
    {"effect_crystal_trio_2_5s", crystalTrio, 2.5f, false},
    {"effect_crystal_trio_7s", crystalTrio, 7, false},
    {"effect_cube_lattice_0s", cubeLattice, 0, false},
    {"effect_cube_lattice_5s", cubeLattice, 5, false},
    {"effect_cube_lattice_15s", cubeLattice, 15, false},
    {"effect_end_scene_0_6s", endScene, 0.6f, false},
    {"effect_end_scene_6s", endScene, 6, false},
    {"effect_end_scene_12s", endScene, 12, false},
    {"effect_twisting_column_2s", twistingColumn, 2, false},
    {"effect_twisting_column_8_5s", twistingColumn, 8.5f, false},
    {"effect_twisting_column_11s", twistingColumn, 11, false},
    {"effect_wobbling_sphere_0s", wobblingSphere, 0, false},
    {"effect_wobbling_sphere_3s", wobblingSphere, 3, false},
};

class Gl11Effect : public ::testing::TestWithParam<EffectCase> { };

// One frame as the run sequence makes it: reset, cleared picture, the entry run through
// the timeline (and so inside its matrix and attribute save and restore).
TEST_P(Gl11Effect, MatchesFixedFunctionGolden)
{
    initShowGl();
    const EffectCase& c = GetParam();
    freeTimeline();
    clearTimeline();
    addTimelineEntry(c.window.start, c.window.end, c.window.effect, c.window.parameter);
    resetFrameState();
    fadeFrame(0);
    if (c.whiteBackdrop) {
        glClearColor(0.8f, 0.8f, 0.8f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    runTimeline(c.window.start + c.localTime, 0);
    glFinish();
    EXPECT_TRUE(closeToGolden(readFrame(), c.golden));
}

INSTANTIATE_TEST_SUITE_P(ScenesAndOverlays, Gl11Effect, ::testing::ValuesIn(effectCases),
                         [](const ::testing::TestParamInfo<EffectCase>& p) { return std::string(p.param.golden); });

// The list-only scenes drawn both ways: their calls instanced where the context can, and
// by the clip-space batch that stands in where it cannot, to the same goldens. What a
// lattice frame hands to ES shows which way drew it: its 17^3 = 4,913 cube calls are
// either 4,913 instances of 88 bytes (a matrix, a colour and a texture coordinate in
// floats) or 4,913 x 36 vertices of 40 bytes (clip position, colour, texture coordinate).
struct ListSceneCase {
    EffectCase scene;
    bool instanced;
    unsigned long long latticeBytes; // 0: not the lattice
};

void PrintTo(const ListSceneCase& c, std::ostream* os) { *os << c.scene.golden; }

const ListSceneCase listSceneCases[] = {
    {{"effect_cube_lattice_5s", cubeLattice, 5, false}, true, 4913ull * 88},
    {{"effect_cube_lattice_5s", cubeLattice, 5, false}, false, 4913ull * 36 * 40},
    {{"effect_cube_lattice_15s", cubeLattice, 15, false}, false, 4913ull * 36 * 40},
    {{"effect_crystal_trio_2_5s", crystalTrio, 2.5f, false}, false, 0},
    {{"effect_crystal_trio_7s", crystalTrio, 7, false}, false, 0},
};

class Gl11ListScene : public ::testing::TestWithParam<ListSceneCase> { };

TEST_P(Gl11ListScene, MatchesFixedFunctionGoldenEitherWay)
{
    initShowGl();
    const ListSceneCase& c = GetParam();
    gl11AllowInstancing(c.instanced);
    if (c.instanced && !gl11Instancing())
        GTEST_SKIP() << "this OpenGL ES context has no instancing";
    freeTimeline();
    clearTimeline();
    addTimelineEntry(c.scene.window.start, c.scene.window.end, c.scene.window.effect, c.scene.window.parameter);
    resetFrameState();
    fadeFrame(0);
    glFinish();
    const unsigned long long before = gl11UploadedBytes();
    runTimeline(c.scene.window.start + c.scene.localTime, 0);
    glFinish();
    const unsigned long long sent = gl11UploadedBytes() - before;
    gl11AllowInstancing(true);
    if (c.latticeBytes) {
        EXPECT_EQ(sent, c.latticeBytes);
    }
    EXPECT_TRUE(closeToGolden(readFrame(), c.scene.golden));
}

INSTANTIATE_TEST_SUITE_P(InstancedAndNot, Gl11ListScene, ::testing::ValuesIn(listSceneCases),
                         [](const ::testing::TestParamInfo<ListSceneCase>& p) {
                             return std::string(p.param.scene.golden) +
                                    (p.param.instanced ? "_instanced" : "_clip_batch");
                         });

TEST(Gl11LoadingScreen, MatchesFixedFunctionGolden)
{
    initShowGl();
    for (int step : {0, 15}) {
        drawLoadingScreen(step, 16);
        EXPECT_TRUE(closeToGolden(readFrame(), "loading_" + std::to_string(step)));
    }
}

struct Grab {
    std::map<int64_t, std::string> wanted;
    std::map<std::string, Image> frames;
    int64_t last = 0;
};

bool grab(int64_t frame, float, void* user)
{
    auto* g = static_cast<Grab*>(user);
    const auto it = g->wanted.find(frame);
    if (it != g->wanted.end())
        g->frames[it->second] = readFrame();
    return frame < g->last;
}

// The run sequence at 60 frames a second: loading, trails, scene after scene. Run
// as its own process (ctest does) so that it opens the one window of its run.
TEST(Gl11Show, MomentsMatchFixedFunctionGoldens)
{
    const struct {
        double seconds;
        const char* golden;
    } moments[] = {
        // The first 42.5 s hold every kind of scene; the browser test reaches 126 s.
        {5.15, "show_005.15s"}, {9.25, "show_009.25s"}, {20, "show_020s"}, {35, "show_035s"}, {42.5, "show_042.5s"},
    };
    Grab g;
    for (const auto& m : moments) {
        const auto frame = static_cast<int64_t>(m.seconds * 60 + 0.5);
        g.wanted[frame] = m.golden;
        g.last = std::max(g.last, frame);
    }
    OffscreenOptions options;
    options.width = frameWidth;
    options.height = frameHeight;
    options.fps = 60;
    showGlReady = false;
    ASSERT_EQ(renderShowOffscreen(options, grab, &g), 0);
    ASSERT_EQ(g.frames.size(), std::size(moments));
    for (const auto& m : moments)
        EXPECT_TRUE(closeToGolden(g.frames[m.golden], m.golden));
}

} // namespace

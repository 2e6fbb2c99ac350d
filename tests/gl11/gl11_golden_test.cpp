// The show drawn through the gl11 library on OpenGL ES 2.0 against the golden frames of
// Mesa's fixed-function renderer: every scene and overlay alone, the loading screen, and
// moments of the whole show at 60 frames a second with its trails. A frame passes at a
// PSNR of 30 dB or more over its colour channels; each figure is printed. Frames that
// fail are written to <build>/gl11-failures/ to be looked at.
#include "effects/effects.h"
#include "gfx/loading_screen.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "support/png_io.h"
#include "support/scene_moments.h"
#include "support/show_frames.h"
#include "timeline/timeline.h"
#include "window/window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>
#include <vector>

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

// Loaded once, as the run sequence loads (loadShowResources, without the loading frames). A whole show run closes its window; the next scene test loads again.
bool showGlReady = false;

void initShowGl()
{
    if (!showGlReady) {
        showGlReady = headlessInitGl(frameWidth, frameHeight);
        if (showGlReady) {
            glViewport(0, 0, frameWidth, frameHeight);
            showGlReady = loadShowResources(nullptr);
        }
    }
    ASSERT_TRUE(showGlReady) << "no OpenGL ES 2.0 context or textures";
}

using scene_moments::EffectGolden;

// Every scene and overlay golden, the overlays and four scenes first.
std::vector<EffectGolden> effectGoldens()
{
    std::vector<EffectGolden> all(std::begin(scene_moments::overlayAndSceneGoldens),
                                  std::end(scene_moments::overlayAndSceneGoldens));
    all.insert(all.end(), std::begin(scene_moments::sceneGoldens), std::end(scene_moments::sceneGoldens));
    return all;
}

class Gl11Effect : public ::testing::TestWithParam<EffectGolden> { };

// One frame as the run sequence makes it: reset, cleared picture, the entry run through
// the timeline (and so inside its matrix and attribute save and restore).
TEST_P(Gl11Effect, MatchesFixedFunctionGolden)
{
    initShowGl();
    const EffectGolden& c = GetParam();
    freeTimeline();
    clearTimeline();
    addTimelineEntry(c.window.start, c.window.end, c.window.effect, c.window.parameter);
    resetFrameState();
    fadeFrame(0);
    if (c.backdrop > 0) {
        glClearColor(c.backdrop, c.backdrop, c.backdrop, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    runTimeline(c.window.start + c.localTime, 0);
    glFinish();
    EXPECT_TRUE(closeToGolden(readFrame(), c.name));
}

INSTANTIATE_TEST_SUITE_P(ScenesAndOverlays, Gl11Effect, ::testing::ValuesIn(effectGoldens()),
                         [](const ::testing::TestParamInfo<EffectGolden>& p) { return std::string(p.param.name); });

// The list-only scenes drawn both ways: their calls instanced where the context can, and
// by the clip-space batch that stands in where it cannot, to the same goldens. What a
// lattice frame hands to ES shows which way drew it: its 17^3 = 4,913 cube calls are
// either 4,913 instances of 88 bytes (a matrix, a colour and a texture coordinate in
// floats) or 4,913 x 36 vertices of 40 bytes (clip position, colour, texture coordinate).
struct ListSceneCase {
    EffectGolden scene;
    bool instanced;
    unsigned long long latticeBytes; // 0: not the lattice
};

void PrintTo(const ListSceneCase& c, std::ostream* os) { *os << c.scene.name; }

const ListSceneCase listSceneCases[] = {
    {scene_moments::effectGolden("effect_cube_lattice_5s"), true, 4913ull * 88},
    {scene_moments::effectGolden("effect_cube_lattice_5s"), false, 4913ull * 36 * 40},
    {scene_moments::effectGolden("effect_cube_lattice_15s"), false, 4913ull * 36 * 40},
    {scene_moments::effectGolden("effect_crystal_trio_2_5s"), false, 0},
    {scene_moments::effectGolden("effect_crystal_trio_7s"), false, 0},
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
    EXPECT_TRUE(closeToGolden(readFrame(), c.scene.name));
}

INSTANTIATE_TEST_SUITE_P(InstancedAndNot, Gl11ListScene, ::testing::ValuesIn(listSceneCases),
                         [](const ::testing::TestParamInfo<ListSceneCase>& p) {
                             return std::string(p.param.scene.name) +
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

// The run sequence at 60 frames a second: loading, trails, scene after scene. Run
// as its own process (ctest does) so that it opens the one window of its run.
TEST(Gl11Show, MomentsMatchFixedFunctionGoldens)
{
    // The first five, to 42.5 s, hold every kind of scene; the browser test reaches 126 s.
    const auto moments = std::span(scene_moments::showGoldens).first(5);
    showGlReady = false;
    ShowFrames run = showFramesAt(moments, frameWidth, frameHeight, 60);
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.frames.size(), moments.size());
    for (const auto& m : moments)
        EXPECT_TRUE(closeToGolden(run.frames[m.name], m.name));
}

} // namespace

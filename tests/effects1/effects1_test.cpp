// Overlays, tentacle ball, tunnel, text fall and mirror floor, each run alone through the
// timeline on a freshly cleared frame and compared with committed golden frames.
// Regenerate the goldens after a deliberate change with:
//   QV_UPDATE_GOLDEN=1 ctest --test-dir build -R OverlaysAndScenes
#include "effects/effects.h"
#include "gfx/texture_bank.h"
#include "platform/headless/headless.h"
#include "window/window.h"
#include "support/png_io.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <cmath>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

constexpr int frameWidth = 320;
constexpr int frameHeight = 240;

class OverlaysAndScenes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(headlessInitGl(frameWidth, frameHeight));
        loadFontTexture();
        loadSceneTextures();
        // The run sequence's order: the flake field draws 6,000 numbers from the generator
        // before the tentacles are built, which must not change their directions.
        buildFlakeList();
        buildTentacleList();
    }
};

// The scheduled window an effect runs in, as the show registers it.
struct Window {
    float start;
    float end;
    EffectFn effect;
    int32_t parameter;
};

// Backdrops: the darkening overlays show nothing on black, so they get a bright frame.
enum class Backdrop { black, white };

// One frame as the run sequence makes it: reset, cleared picture, the one entry run
// through the timeline at start + localTime.
void renderAlone(const Window& w, float localTime, Backdrop backdrop)
{
    freeTimeline();
    clearTimeline();
    addTimelineEntry(w.start, w.end, w.effect, w.parameter);
    resetFrameState();
    fadeFrame(0);
    if (backdrop == Backdrop::white) {
        glClearColor(0.8f, 0.8f, 0.8f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    runTimeline(w.start + localTime, 0);
    glFinish();
}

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

struct GoldenCase {
    const char* name;
    Window window;
    float localTime;
    Backdrop backdrop;
};

const GoldenCase goldenCases[] = {
    {"effect_flash_0_3", flash, 0.3f, Backdrop::black},
    {"effect_fade_to_black_0_05", fadeToBlack, 0.05f, Backdrop::white},
    {"effect_cloud_veil_0_3", cloudVeil, 0.3f, Backdrop::white},
    {"effect_cloud_veil_5", cloudVeil, 5, Backdrop::white},
    {"effect_countdown_3_peak", countdown3, 1.75f, Backdrop::black},
    {"effect_countdown_1_early", countdown1, 0.5f, Backdrop::black},
    {"effect_title_banner_2", titleBanner, 2, Backdrop::white},
    {"effect_title_banner_6", titleBanner, 6, Backdrop::white},
    {"effect_pulsing_banner_2", pulsingBanner, 2, Backdrop::black},
    {"effect_pulsing_banner_6", pulsingBanner, 6, Backdrop::black},
    {"effect_tentacle_ball_8", tentacleBall, 8, Backdrop::black},
    {"effect_tentacle_ball_20", tentacleBall, 20, Backdrop::black},
    {"effect_tentacle_ball_40", tentacleBall, 40, Backdrop::black},
    {"effect_tunnel_fading_in", longTunnel, 1, Backdrop::black},
    {"effect_tunnel_20", lateTunnel, 20, Backdrop::black},
    {"effect_tunnel_flash_0_1", flashTunnel, 0.1f, Backdrop::black},
    {"effect_text_fall_4", textFall, 4, Backdrop::black},
    {"effect_text_fall_8", textFall, 8, Backdrop::black},
    {"effect_text_fall_15", textFall, 15, Backdrop::black},
    {"effect_mirror_floor_1", mirrorFloor, 1, Backdrop::black},
    {"effect_mirror_floor_5_5", mirrorFloor, 5.5f, Backdrop::black},
    {"effect_mirror_floor_10", mirrorFloor, 10, Backdrop::black},
};

TEST_F(OverlaysAndScenes, MatchGoldenFrames)
{
    for (const GoldenCase& c : goldenCases) {
        renderAlone(c.window, c.localTime, c.backdrop);
        // The software rasteriser may round a few edge pixels differently between builds.
        EXPECT_TRUE(matchesGolden(readFrame(), c.name, 3, 16)) << c.name;
    }
}

// Frames whose every pixel is one known grey, from the fades' end points.
struct UniformCase {
    const char* what;
    Window window;
    float localTime;
    Backdrop backdrop;
    int expectedGrey; // 0..255
};

TEST_F(OverlaysAndScenes, FadeEndPointsGiveUniformFrames)
{
    const UniformCase cases[] = {
        {"flash at its cut adds full white", flash, 0, Backdrop::black, 255},
        {"fade to black at 0 leaves the picture", fadeToBlack, 0, Backdrop::white, 204},
        {"title banner before 1.5 s darkens nothing", titleBanner, 1, Backdrop::white, 204},
        {"pulsing banner before 1.5 s adds nothing", pulsingBanner, 1, Backdrop::black, 0},
        {"tunnel with parameter 512 is black at its start", longTunnel, 0, Backdrop::black, 0},
        {"countdown with an unknown parameter draws nothing", {2, 5.5f, countdownEffect, 3}, 1.75f,
         Backdrop::black, 0},
    };
    for (const UniformCase& c : cases) {
        renderAlone(c.window, c.localTime, c.backdrop);
        const Image frame = readFrame();
        int wrong = 0;
        for (size_t i = 0; i < frame.rgba.size(); i += 4) {
            for (int ch = 0; ch < 3; ++ch)
                wrong += std::abs(frame.rgba[i + ch] - c.expectedGrey) > 1;
        }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// Vertices and colours the effects send pass through here on their way to the driver, so
// that a value at infinity is seen even where the driver quietly drops the polygon.
int nonFiniteCalls = 0;

template <typename Fn>
Fn nextGl(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    static const auto next = nextGl<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
    nonFiniteCalls += !(std::isfinite(x) && std::isfinite(y) && std::isfinite(z));
    next(x, y, z);
}

extern "C" void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    static const auto next = nextGl<void (*)(GLfloat, GLfloat, GLfloat)>("glColor3f");
    nonFiniteCalls += !(std::isfinite(r) && std::isfinite(g) && std::isfinite(b));
    next(r, g, b);
}

namespace {

// What an effect sends to the rasteriser, captured in feedback mode: window coordinates
// and colours of every polygon vertex.
std::vector<float> feedback(const Window& w, float localTime)
{
    freeTimeline();
    clearTimeline();
    addTimelineEntry(w.start, w.end, w.effect, w.parameter);
    resetFrameState();
    fadeFrame(0);
    std::vector<float> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    nonFiniteCalls = 0;
    runTimeline(w.start + localTime, 0);
    const GLint count = glRenderMode(GL_RENDER);
    buffer.resize(count > 0 ? count : 0);
    return buffer;
}

enum class Draws { nothing, something, either };

struct DegenerateCase {
    const char* what;
    Window window;
    float localTime;
    Draws draws;
};

// The banners' scale is 1/t^2: their first instant must draw nothing instead of a quad at
// infinity, and no effect may send a not-a-number to the rasteriser.
TEST_F(OverlaysAndScenes, DegenerateTimesDrawNothingOrFiniteGeometry)
{
    const DegenerateCase cases[] = {
        {"title banner at its first instant", titleBanner, 0, Draws::nothing},
        {"pulsing banner at its first instant", pulsingBanner, 0, Draws::nothing},
        {"title banner where the scale overflows a float", titleBanner, 1e-30f, Draws::nothing},
        {"title banner a moment later", titleBanner, 0.001f, Draws::something},
        {"pulsing banner once lit", pulsingBanner, 2, Draws::something},
        {"tunnel without a fade-in length", {5, 5.2f, tunnelEffect, 0}, 0, Draws::something},
        // Camera and target coincide at the first instant: a degenerate view, not NaN.
        {"tentacle ball at its first instant", tentacleBall, 0, Draws::either},
    };
    for (const DegenerateCase& c : cases) {
        const std::vector<float> values = feedback(c.window, c.localTime);
        if (c.draws != Draws::either) {
            EXPECT_EQ(!values.empty(), c.draws == Draws::something) << c.what;
        }
        EXPECT_EQ(nonFiniteCalls, 0) << c.what;
        int notFinite = 0;
        for (float v : values)
            notFinite += !std::isfinite(v);
        EXPECT_EQ(notFinite, 0) << c.what;
    }
}

TEST_F(OverlaysAndScenes, BuildersMakeTheirFixedLists)
{
    EXPECT_TRUE(glIsList(82));
    EXPECT_TRUE(glIsList(232));
}

} // namespace

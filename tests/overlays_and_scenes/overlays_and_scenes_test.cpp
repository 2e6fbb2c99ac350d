// Overlays, tentacle ball, tunnel, text fall and mirror floor, each run alone through the
// timeline on a freshly cleared frame and compared with committed golden frames.
// This program replaces GL functions: its own glVertex3f and glColor3f (below) count
// non-finite values and pass every call on to the driver's, found through dlsym(RTLD_NEXT).
// Regenerate the goldens after a deliberate change with:
//   QV_UPDATE_GOLDEN=1 ctest --test-dir build -R OverlaysAndScenes
#include "effects/effects.h"
#include "gfx/texture_bank.h"
#include "support/effect_frame.h"
#include "support/feedback.h"
#include "support/png_io.h"
#include "support/scene_moments.h"
#include "timeline/timeline.h"
#include "window/window.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

class OverlaysAndScenes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(openShowGl()); }
};

// The windows, backdrops and golden frames, written once for every test that runs them.
using namespace scene_moments;

TEST_F(OverlaysAndScenes, MatchGoldenFrames)
{
    for (const EffectGolden& c : overlayAndSceneGoldens) {
        renderEffectAlone(c.window, c.localTime, c.backdrop);
        // The software rasteriser may round a few edge pixels differently between builds.
        EXPECT_TRUE(matchesGolden(readFrame(), c.name, 3, 16)) << c.name;
    }
}

// Frames whose every pixel is one known grey, from the fades' end points.
struct UniformCase {
    const char* what;
    EffectWindow window;
    float localTime;
    float backdrop;
    int expectedGrey; // 0..255
};

TEST_F(OverlaysAndScenes, FadeEndPointsGiveUniformFrames)
{
    const UniformCase cases[] = {
        {"flash at its cut adds full white", flash, 0, black, 255},
        {"fade to black at 0 leaves the picture", fadeToBlack, 0, lightGrey, 204},
        {"title banner before 1.5 s darkens nothing", titleBanner, 1, lightGrey, 204},
        {"pulsing banner before 1.5 s adds nothing", pulsingBanner, 1, black, 0},
        {"tunnel with parameter 512 is black at its start", sphereTunnel, 0, black, 0},
        {"countdown with an unknown parameter draws nothing", withParameter(countdownThree, 3), 1.75f, black, 0},
    };
    for (const UniformCase& c : cases) {
        renderEffectAlone(c.window, c.localTime, c.backdrop);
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

template <typename Fn> Fn nextGl(const char* name) { return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name)); }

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
std::vector<float> feedback(const EffectWindow& w, float localTime)
{
    std::vector<float> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    nonFiniteCalls = 0;
    renderEffectAlone(w, localTime);
    const GLint count = glRenderMode(GL_RENDER);
    buffer.resize(count > 0 ? count : 0);
    return buffer;
}

enum class Draws { nothing, something, either };

struct DegenerateCase {
    const char* what;
    EffectWindow window;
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
        {"tunnel without a fade-in length", withParameter(glimpseTunnel, 0), 0, Draws::something},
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

// The fixed display lists read back: a list's quads, corners in object coordinates. Only a
// scale brings the list's extent into view; feedback hands back every quad, even one seen edge
// on, with its window coordinates, colour and texture coordinates.
std::vector<FeedbackQuad> listQuads(GLuint list, bool callerBrackets, float extent)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A wide viewport: window coordinates come back rounded to a fraction of a pixel.
    constexpr float half = 2048;
    glViewport(0, 0, GLsizei(2 * half), GLsizei(2 * half));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(1 / extent, 1 / extent, 1 / extent);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    std::vector<FeedbackQuad> quads = feedbackQuads([&] {
        if (callerBrackets)
            glBegin(GL_QUADS);
        glCallList(list);
        if (callerBrackets)
            glEnd();
    });
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    for (FeedbackQuad& quad : quads) {
        for (FeedbackVertex& v : quad) {
            v.x = (v.x / half - 1) * extent;
            v.y = (v.y / half - 1) * extent;
            v.z = (2 * v.z - 1) * extent;
        }
    }
    return quads;
}

struct Corner {
    float x, y, z;
    float s, t;
};

// A corner read back against the one expected: position within the tolerance, colour and
// texture coordinates as the list sets them.
::testing::AssertionResult sameCorner(const FeedbackVertex& v, const Corner& c, float grey, float tolerance)
{
    const auto near = [](double a, double b, double within) { return std::fabs(a - b) <= within; };
    if (near(v.x, c.x, tolerance) && near(v.y, c.y, tolerance) && near(v.z, c.z, tolerance) && near(v.s, c.s, 1e-6) &&
        near(v.t, c.t, 1e-6) && near(v.r, grey, 1e-6) && near(v.g, grey, 1e-6) && near(v.b, grey, 1e-6))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "corner at (" << v.x << ", " << v.y << ", " << v.z << ") texture (" << v.s
                                         << ", " << v.t << ") colour (" << v.r << ", " << v.g << ", " << v.b
                                         << "); expected (" << c.x << ", " << c.y << ", " << c.z << ") texture (" << c.s
                                         << ", " << c.t << ") grey " << grey;
}

// List 20: one cube with corners at +-1 in grey 0.02, its own glBegin and glEnd inside.
TEST_F(OverlaysAndScenes, CubeListHoldsOneFaintCube)
{
    const Corner faces[6][4] = {
        {{-1, -1, -1, 0, 0}, {1, -1, -1, 1, 0}, {1, 1, -1, 1, 1}, {-1, 1, -1, 0, 1}},
        {{1, -1, 1, 0, 1}, {-1, -1, 1, 1, 1}, {-1, 1, 1, 1, 0}, {1, 1, 1, 0, 0}},
        {{-1, -1, -1, 1, 1}, {1, -1, -1, 0, 1}, {1, -1, 1, 0, 0}, {-1, -1, 1, 1, 0}},
        {{1, 1, -1, 0, 0}, {-1, 1, -1, 1, 0}, {-1, 1, 1, 1, 1}, {1, 1, 1, 0, 1}},
        {{-1, -1, -1, 1, 1}, {-1, 1, -1, 0, 1}, {-1, 1, 1, 0, 0}, {-1, -1, 1, 1, 0}},
        {{1, 1, -1, 0, 1}, {1, -1, -1, 1, 1}, {1, -1, 1, 1, 0}, {1, 1, 1, 0, 0}},
    };
    const std::vector<FeedbackQuad> quads = listQuads(20, false, 2);
    ASSERT_EQ(quads.size(), 6u);
    for (int f = 0; f < 6; ++f) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(sameCorner(quads[size_t(f)][size_t(c)], faces[f][c], 0.02f, 1e-5f))
                << "face " << f << " corner " << c;
        }
    }
}

// List 232: a thousand horizontal squares in grey 0.1, each showing a quarter of the
// texture, placed by six draws each from the Windows C runtime's generator seeded with 12345
// (written out here from its definition: state * 214013 + 2531011, bits 16 to 30).
TEST_F(OverlaysAndScenes, FlakeListHoldsAThousandFlakes)
{
    const std::vector<FeedbackQuad> quads = listQuads(232, true, 256);
    ASSERT_EQ(quads.size(), 1000u);
    uint32_t state = 12345;
    auto draw = [&state] {
        state = state * 214013u + 2531011u;
        return int(state >> 16 & 0x7fff);
    };
    for (size_t i = 0; i < quads.size(); ++i) {
        const double x = (draw() % 20000) * 0.01 - 100;
        const double y = (draw() % 16000) * -0.01;
        const double z = (draw() % 20000) * 0.01 - 100;
        const double h = (draw() % 100) * double(0.045454547f);
        const float u = (draw() % 2) * 0.5f;
        const float v = (draw() % 2) * 0.5f;
        const Corner corners[4] = {
            {float(x - h), float(y), float(z - h), u, v},
            {float(x + h), float(y), float(z - h), u + 0.5f, v},
            {float(x + h), float(y), float(z + h), u + 0.5f, v + 0.5f},
            {float(x - h), float(y), float(z + h), u, v + 0.5f},
        };
        for (int c = 0; c < 4; ++c)
            ASSERT_TRUE(sameCorner(quads[i][size_t(c)], corners[c], 0.1f, 2e-4f)) << "flake " << i << " corner " << c;
    }
}

// List 82: a tube of 30 rings, seven 60-degree quads each (the seventh over the first),
// narrowing from radius 0.3 at the root, fading from grey 0.5 towards the tip, the texture
// wrapped once around it and stretched once along it.
TEST_F(OverlaysAndScenes, TentacleListHoldsThirtyRingsOfSevenQuads)
{
    const std::vector<FeedbackQuad> quads = listQuads(82, true, 8);
    ASSERT_EQ(quads.size(), 210u);

    // The first quad by hand: root radius 0.3 at height 0, first ring radius 0.3 at 1/6.
    const Corner first[4] = {
        {0.3f, 1 / 6.0f, 0, 0, 1 / 30.0f},
        {0.15f, 1 / 6.0f, 0.25980762f, 1 / 7.0f, 1 / 30.0f},
        {0.15f, 0, 0.25980762f, 1 / 7.0f, 0},
        {0.3f, 0, 0, 0, 0},
    };
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(sameCorner(quads[0][size_t(c)], first[c], 0.5f, 1e-5f)) << "corner " << c;

    // Every quad: the upper corners on ring i, the lower on ring i - 1 (the root for i = 0).
    double cx = 0, cz = 0, r = 0.3;
    for (int i = 0; i < 30; ++i) {
        const double pcx = cx, pcz = cz, pr = r;
        if (i > 0) {
            cx += 0.05 * std::cos(double(0.23255813f) * (i - 1));
            cz += 0.05 * std::sin(double(0.2777778f) * (i - 1));
        }
        r = 0.3 / (0.5 * i + 1);
        const float grey = 0.5f - i / 60.0f;
        const float v = (i + 1) / 30.0f;
        const float pv = i / 30.0f;
        const float y = (i + 1) / 6.0f;
        const float py = i / 6.0f;
        for (int j = 0; j < 7; ++j) {
            const double a0 = j * double(1.0471976f);
            const double a1 = (j + 1) * double(1.0471976f);
            const float u0 = j / 7.0f;
            const float u1 = (j + 1) / 7.0f;
            const Corner corners[4] = {
                {float(cx + r * std::cos(a0)), y, float(cz + r * std::sin(a0)), u0, v},
                {float(cx + r * std::cos(a1)), y, float(cz + r * std::sin(a1)), u1, v},
                {float(pcx + pr * std::cos(a1)), py, float(pcz + pr * std::sin(a1)), u1, pv},
                {float(pcx + pr * std::cos(a0)), py, float(pcz + pr * std::sin(a0)), u0, pv},
            };
            for (int c = 0; c < 4; ++c)
                ASSERT_TRUE(sameCorner(quads[size_t(i * 7 + j)][size_t(c)], corners[c], grey, 1e-4f))
                    << "ring " << i << " quad " << j << " corner " << c;
        }
    }
    // The tip: radius 0.3 / 15.5 at height 5.
    const FeedbackQuad& tip = quads[29 * 7];
    EXPECT_NEAR(std::hypot(tip[0].x - tip[1].x, tip[0].z - tip[1].z), 0.3 / 15.5, 1e-5)
        << "a 60-degree chord is as long as the radius";
    EXPECT_NEAR(tip[0].y, 5, 1e-5);
}

} // namespace

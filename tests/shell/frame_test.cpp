// The per-frame fade read back from real GL, the show clock, and the fatal-error path.
#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "support/png_io.h"
#include "window/window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The headless context and the viewport are W × H pixels; x and y below count from the bottom-left
// corner, as glReadPixels does.
constexpr int W = 64, H = 32;

class FadeTest : public ::testing::Test {
protected:
    // One GL context serves the whole suite, and the suite fails if the headless context cannot be
    // made.
    static void SetUpTestSuite() { ASSERT_TRUE(headlessInitGl(W, H)); }
    // Each test starts from an all-white colour buffer with red at 255, so how much a fade darkens
    // the picture reads straight off the red channel. It also starts in the frame state that
    // resetFrameState leaves.
    void SetUp() override
    {
        glViewport(0, 0, W, H);
        resetFrameState();
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        resetFrameState();
    }
    // Red byte of one pixel, 0 to 255.
    static int red(int x, int y)
    {
        unsigned char p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0];
    }
    // Stored depth of one pixel, from 0 (near) to 1 (far).
    static float depth(int x, int y)
    {
        float d = 0;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
        return d;
    }
    // A white quad over the left half at window depth 0.25 (in front of the fade quad)
    // and one over the right half at depth 0.75 (behind it).
    static void drawDepthHalves()
    {
        // Clearing depth first means both quads pass LEQUAL, whatever depths the test left before.
        glClear(GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        // With the identity modelview and resetFrameState's glOrtho near -100 and far 100, z = 50
        // goes to NDC -0.5, which is window depth 0.25. In the same way z = -50 goes to 0.75.
        glVertex3f(-1, -1, 50);
        glVertex3f(0, -1, 50);
        glVertex3f(0, 1, 50);
        glVertex3f(-1, 1, 50);
        glVertex3f(0, -1, -50);
        glVertex3f(1, -1, -50);
        glVertex3f(1, 1, -50);
        glVertex3f(0, 1, -50);
        glEnd();
        // Hands back in GL_TEXTURE mode, the mode that resetFrameState leaves.
        glMatrixMode(GL_TEXTURE);
    }
};

TEST_F(FadeTest, ZeroOrLessOrNaNClearsColourAndDepth)
{
    // Each alpha that is not above zero, NaN included, must take the clearing path.
    for (float alpha : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // Restores white and the frame state, since the previous pass left the buffer black.
        SetUp();
        // Depth 0.25 is laid down so that reading 1 afterwards shows fadeFrame cleared it. The
        // clear depth goes back to 1 before the fade.
        glClearDepth(0.25);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        fadeFrame(alpha);
        EXPECT_EQ(red(3, 3), 0) << alpha;
        EXPECT_EQ(red(W - 1, H - 1), 0) << alpha;
        EXPECT_FLOAT_EQ(depth(5, 5), 1.0f) << alpha;
    }
}

TEST_F(FadeTest, HalfDarkensEveryPixelByHalf)
{
    // Half of white 255 is 127.5, so either 127 or 128 passes.
    fadeFrame(0.5f);
    EXPECT_NEAR(red(0, 0), 128, 1);
    EXPECT_NEAR(red(W - 1, H - 1), 128, 1);
    // The fade quad's depth 0.5 is not left in the buffer.
    EXPECT_FLOAT_EQ(depth(0, 0), 1.0f);
    // Blending is off again once the fade has been drawn.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[3], 0.5f); // the fade colour stays current
}

TEST_F(FadeTest, FullFadeSparesPixelsInFrontOfTheQuadThenClearsDepth)
{
    drawDepthHalves();
    fadeFrame(1.0f);
    EXPECT_EQ(red(W / 4, H / 2), 255);   // stored depth 0.25 < 0.5: the quad fails LEQUAL
    EXPECT_EQ(red(3 * W / 4, H / 2), 0); // stored depth 0.75: blacked out
    // Both halves end at depth 1, so the depth buffer is cleared after the quad is drawn.
    EXPECT_FLOAT_EQ(depth(W / 4, H / 2), 1.0f);
    EXPECT_FLOAT_EQ(depth(3 * W / 4, H / 2), 1.0f);
}

TEST_F(FadeTest, ResetLeavesTheFrameStateTheTimelineExpects)
{
    // The reset must undo this translation on the modelview matrix.
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3, 0, 0);
    resetFrameState();
    GLint mode = 0, func = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(mode, GL_TEXTURE);
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat m[16], p[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_FLOAT_EQ(p[10], -0.01f); // glOrtho(..., -100, 100): -2 / (far - near)
}

TEST(ShowClock, ElapsedTimeSurvivesTheTickCounterWrapping)
{
    // Ticks are milliseconds held in an unsigned 32-bit counter.
    const struct {
        uint32_t origin, now;
        float seconds;
    } cases[] = {
        {0, 0, 0.0f},
        {1000, 143000, 142.0f},
        {0xFFFFFF00u, 0x000000FFu, 0.511f}, // wrapped 511 ms later
        {0xFFFFFFFFu, 0x0000000Au, 0.011f},
        {0x80000000u, 0x80000000u + 141999u, 141.999f},
    };
    for (const auto& c : cases) {
        // The tick count at startClock becomes the origin, and showTime reads whatever count is
        // set after it.
        headlessSetTicks(c.origin);
        startClock();
        headlessSetTicks(c.now);
        // Unsigned subtraction wraps: 0x000000FF - 0xFFFFFF00 is 511, and 0x0000000A - 0xFFFFFFFF
        // is 11.
        const uint32_t elapsed = c.now - c.origin;
        // Pins the exact rounding: the milliseconds as a double, times the float 0.001f widened to
        // double, then narrowed to float.
        EXPECT_EQ(showTime(), static_cast<float>(double(elapsed) * double(0.001f))) << c.origin;
        // The result must also lie within 0.1 ms of the intended seconds.
        EXPECT_NEAR(showTime(), c.seconds, 1e-4) << c.origin;
    }
}

TEST(FatalError, ReportsTheMessageAndExitsWithFailure)
{
    // Runs in a child process. fatalError must print the error line, whose number may be negative,
    // then the message, and exit with status 1.
    EXPECT_EXIT(fatalError("Couldn't load module."), ::testing::ExitedWithCode(1),
                "ERROR: error -?[0-9]+ \\(lasterror\\)\nCouldn't load module.\n");
}

} // namespace

// The scaled full screen drawn for real, on Mesa through the headless backend's EGL context:
// the picture lands in the box with its bottom row at the bottom, the bars are black, and the
// show's own state (its clear colour, colour mask, scissor test, and its framebuffer bound for
// drawing) is as it left it.
#include "platform/headless/headless.h"
#include "platform/scaler/scaler.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <vector>

namespace {
// The window's framebuffer, as large as the largest screen below.
constexpr int surfaceW = 140;
constexpr int surfaceH = 100;

void* eglEntry(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << c.r << "," << c.g << "," << c.b; }

// The window's framebuffer (the pbuffer), bottom row first.
std::vector<uint8_t> readWindow()
{
    auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglEntry("glBindFramebuffer"));
    GLint drawn = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &drawn);
    bind(GL_READ_FRAMEBUFFER, 0);
    std::vector<uint8_t> pixels(size_t(surfaceW) * surfaceH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, surfaceW, surfaceH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    bind(GL_READ_FRAMEBUFFER, GLuint(drawn));
    return pixels;
}

Rgb at(const std::vector<uint8_t>& pixels, int x, int y)
{
    const uint8_t* p = &pixels[(size_t(y) * surfaceW + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

const Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0};

// A 40 x 30 picture, red in its bottom half and green in its top half (GL rows from the
// bottom), presented on a screen of screenW x screenH. Expected boxes worked out by hand:
// the exact margin halved and rounded up into two bars.
struct PresentCase {
    int screenW, screenH;
    int x, y, width, height;
};
const PresentCase presentCases[] = {
    // Width fills: 30 * 100 / 40 = 75 high, margin 25, bars ceil(12.5) = 13, 100 - 26 = 74.
    {100, 100, 0, 13, 100, 74},
    // Height fills: 40 * 60 / 30 = 80 wide, margin 51, bars ceil(25.5) = 26, 131 - 52 = 79.
    {131, 60, 26, 0, 79, 60},
};

TEST(ScaledPresent, DrawsThePictureInTheBoxBetweenBlackBarsAndKeepsTheShowsState)
{
    ASSERT_TRUE(headlessInitGl(surfaceW, surfaceH)) << "no GL";
    ASSERT_TRUE(scalerOpen(eglEntry, 40, 30));
    ASSERT_TRUE(scalerActive());
    GLint showFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &showFramebuffer);
    ASSERT_NE(showFramebuffer, 0) << "the show must draw into the scaler's framebuffer";

    // The picture, drawn where the show draws.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 40, 15);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    for (const PresentCase& c : presentCases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screenW << "x" << c.screenH);
        // The window's framebuffer holds junk from before (white), the show's state is odd.
        auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglEntry("glBindFramebuffer"));
        bind(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        bind(GL_FRAMEBUFFER, GLuint(showFramebuffer));
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 1, 2, 2);
        glClearColor(0.25f, 0.5f, 0.75f, 1);
        glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);

        scalerPresent(c.screenW, c.screenH);

        GLint drawFb = 0, readFb = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFb);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFb);
        EXPECT_EQ(drawFb, showFramebuffer);
        EXPECT_EQ(readFb, showFramebuffer);
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_FLOAT_EQ(clear[0], 0.25f);
        EXPECT_FLOAT_EQ(clear[1], 0.5f);
        EXPECT_FLOAT_EQ(clear[2], 0.75f);
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        GLint scissor[4];
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        EXPECT_EQ(scissor[0], 1);
        EXPECT_EQ(scissor[2], 2);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        const std::vector<uint8_t> pixels = readWindow();
        const int left = c.x, right = c.x + c.width - 1, bottom = c.y, top = c.y + c.height - 1;
        // The box's corners: red at the bottom, green at the top.
        EXPECT_EQ(at(pixels, left, bottom), red);
        EXPECT_EQ(at(pixels, right, bottom), red);
        EXPECT_EQ(at(pixels, left, top), green);
        EXPECT_EQ(at(pixels, right, top), green);
        // Just outside the box, on every side that has a bar: black, not the old white.
        if (c.x > 0) {
            EXPECT_EQ(at(pixels, left - 1, bottom), black);
            EXPECT_EQ(at(pixels, right + 1, top), black);
            EXPECT_EQ(at(pixels, 0, 0), black);
            EXPECT_EQ(at(pixels, c.screenW - 1, c.screenH - 1), black);
        }
        if (c.y > 0) {
            EXPECT_EQ(at(pixels, left, bottom - 1), black);
            EXPECT_EQ(at(pixels, right, top + 1), black);
            EXPECT_EQ(at(pixels, 0, 0), black);
            EXPECT_EQ(at(pixels, c.screenW - 1, c.screenH - 1), black);
        }
    }
    scalerClose();
    EXPECT_FALSE(scalerActive());
    GLint drawFb = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFb);
    EXPECT_EQ(drawFb, 0);
}
}

// The show's own picture drawn for real, on Mesa through the headless backend's EGL context.
// Scaled full screen: the picture lands in the box with its bottom row at the bottom, the bars
// are black, and the show's own state (its clear colour, colour mask, scissor test, and its
// framebuffer bound for drawing) is as it left it. Texture copies (a GL without framebuffer
// objects): whatever the swap leaves, the last frame is back in the window's buffer, pixel for
// pixel, with the depth buffer and the show's state untouched.
#include "platform/headless/headless.h"
#include "platform/scaler/scaler.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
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
    ASSERT_EQ(scalerOpen(eglEntry, 40, 30), PictureTarget::framebuffer);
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

// A loader that finds nothing: a GL 1.1 without framebuffer objects.
void* noEntry(const char*) { return nullptr; }

TEST(TextureCopies, PutTheLastFrameBackAfterTheSwapAndLeaveTheShowsStateAlone)
{
    // Larger than one tile (512) both ways, so that the copy is cut into two by two.
    constexpr int w = 800, h = 600;
    ASSERT_TRUE(headlessInitGl(w, h)) << "no GL";
    ASSERT_EQ(scalerOpen(noEntry, w, h), PictureTarget::texture);
    EXPECT_FALSE(scalerActive());

    // The frame: every pixel its own colour, written straight into the window's buffer.
    std::vector<uint8_t> frame(size_t(w) * h * 4);
    uint32_t seed = 12345;
    for (uint8_t& byte : frame) {
        seed = seed * 1664525u + 1013904223u;
        byte = uint8_t(seed >> 24);
    }
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glRasterPos2f(-1, -1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> drawn(frame.size());
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);

    scalerPresent(w, h);
    // The swap leaves white behind; the show's state is odd in every way the quads care for.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.25f, 0.5f, 0.75f, 0);
    GLuint showTexture = 0;
    glGenTextures(1, &showTexture);
    glBindTexture(GL_TEXTURE_2D, showTexture);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glViewport(3, 4, 10, 20);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_TEXTURE);
    glColor4f(0, 0, 0, 0.5f);

    scalerRestore();

    std::vector<uint8_t> back(frame.size());
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    size_t wrong = 0, firstWrong = 0;
    for (size_t i = 0; i < back.size(); i += 4) {
        const bool same = back[i] == drawn[i] && back[i + 1] == drawn[i + 1] && back[i + 2] == drawn[i + 2];
        if (!same && wrong++ == 0)
            firstWrong = i / 4;
    }
    EXPECT_EQ(wrong, 0u) << "first at x " << firstWrong % w << ", y " << firstWrong / w;
    std::vector<float> depths(size_t(w) * h);
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    EXPECT_NEAR(depths.front(), 0.25f, 1e-3f);
    EXPECT_NEAR(depths.back(), 0.25f, 1e-3f);

    GLint bound = 0, mode = 0, depthFunc = 0, blendSrc = 0, envMode = 0, viewport[4];
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_BLEND_SRC, &blendSrc);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(GLuint(bound), showTexture);
    EXPECT_EQ(mode, GL_TEXTURE);
    EXPECT_EQ(depthFunc, GL_LESS);
    EXPECT_EQ(blendSrc, GL_ONE);
    EXPECT_EQ(envMode, GL_MODULATE);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[3], 20);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D) && glIsEnabled(GL_BLEND) && glIsEnabled(GL_DEPTH_TEST));
    GLfloat colour[4], projection[16];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[3], 0.5f);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    scalerClose();
    EXPECT_EQ(scalerTarget(), PictureTarget::window);
    glDeleteTextures(1, &showTexture);
}

TEST(OwnPicture, StartsBlackInAFramebufferObjectWhereTheGlHasThem)
{
    ASSERT_TRUE(headlessInitGl(64, 48)) << "no GL";
    // Junk in the window's buffer from before.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    ASSERT_EQ(scalerOpen(eglEntry, 64, 48), PictureTarget::framebuffer);
    uint8_t pixel[4] = {9, 9, 9, 9};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(Rgb({pixel[0], pixel[1], pixel[2]}), black);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.5f);
    scalerClose();
}
}

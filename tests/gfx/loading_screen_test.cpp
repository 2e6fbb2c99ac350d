// The loading screen rendered headless at 320 x 240, against golden frames. After a
// deliberate change, look at the new frames and regenerate them with
//   QV_UPDATE_GOLDEN=1 ctest --test-dir build -R LoadingScreen
#include "gfx/loading_screen.h"
#include "gfx/texture_bank.h"

#include "platform/headless/headless.h"
#include "support/png_io.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class LoadingScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(headlessInitGl(320, 240));
        glViewport(0, 0, 320, 240);
        ASSERT_TRUE(loadFontTexture()) << textureLoadError();
    }
};

TEST_F(LoadingScreen, MatchesGoldenFrames)
{
    for (int step : {0, 15}) {
        SCOPED_TRACE(step);
        drawLoadingScreen(step, 16);
        EXPECT_TRUE(matchesGolden(readFrame(), "loading_" + std::to_string(step)));
    }
}

// The colour at the centre of progress square i of 16 (x = i / 10 - 0.8, y = -0.72).
const uint8_t* squareCentre(const Image& frame, int i)
{
    const int px = int((i * 0.1 - 0.8 + 1) * 0.5 * frame.width);
    const int py = int((1 - (-0.72 + 1) * 0.5) * frame.height);
    return &frame.rgba[(size_t(py) * frame.width + px) * 4];
}

TEST_F(LoadingScreen, SquaresShowTheStep)
{
    // done red, current white, still to come dark red
    const struct {
        int step;
        int red;   // squares before this one are red
        int white; // this one is white (or -1)
    } cases[] = {{0, 0, 0}, {15, 15, 15}, {16, 16, 16}, {40, 17, -1}, {-3, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        drawLoadingScreen(c.step, 16);
        const Image frame = readFrame();
        for (int i = 0; i <= 16; ++i) {
            SCOPED_TRACE(i);
            const uint8_t* p = squareCentre(frame, i);
            if (i == c.white) {
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[1], 255);
            } else if (i < c.red) {
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[1], 0);
            } else {
                EXPECT_NEAR(p[0], 102, 1);
                EXPECT_EQ(p[1], 0);
            }
        }
    }
}

TEST_F(LoadingScreen, LeavesStateForTheShow)
{
    drawLoadingScreen(15, 16);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint src = 0;
    GLint dst = 0;
    GLint bound = 0;
    GLfloat colour[4];
    GLfloat envMode = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
    EXPECT_EQ(GLuint(bound), textureName(fontSlot));
    EXPECT_EQ(GLenum(envMode), GLenum(GL_MODULATE));
    EXPECT_FLOAT_EQ(colour[0], 0.4f);
    EXPECT_FLOAT_EQ(colour[1], 0);
    EXPECT_FLOAT_EQ(colour[2], 0);
}

} // namespace

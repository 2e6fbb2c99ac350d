// Display-list calls through gl11 on Mesa's OpenGL ES, drawn both ways: instanced (where
// the context can) and by the clip-space batch that stands in where it cannot. Small
// lists under orthographic matrices, each probed at pixels whose colours follow by hand
// from where the geometry lands; both ways must give the same, expected, picture.
#include "platform/headless/headless.h"

#include <GL/gl.h> // gl11's, with its own calls

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int side = 100; // the frame is side x side pixels, clip space -1..1 across

struct Probe {
    float x, y; // clip-space point, identity projection
    int r, g, b;
};

struct ListCase {
    const char* name;
    void (*draw)();
    std::vector<Probe> probes;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

void square(float x0, float y0, float x1, float y1)
{
    glVertex3f(x0, y0, 0);
    glVertex3f(x1, y0, 0);
    glVertex3f(x1, y1, 0);
    glVertex3f(x0, y1, 0);
}

void callAt(GLuint list, float dx, float dy, float scale)
{
    glPushMatrix();
    glTranslatef(dx, dy, 0);
    glScalef(scale, scale, 1);
    glCallList(list);
    glPopMatrix();
}

// A square that never sets its colour, called three times in three colours: each call
// draws in the colour current at it.
void inheritedColourPerCall()
{
    glNewList(301, GL_COMPILE);
    glBegin(GL_QUADS);
    square(-1, -1, 1, 1);
    glEnd();
    glEndList();
    glColor3f(1, 0, 0);
    callAt(301, -0.6f, 0, 0.25f);
    glColor3f(0, 1, 0);
    callAt(301, 0, 0, 0.25f);
    glColor3f(0, 0, 1);
    callAt(301, 0.6f, 0, 0.25f);
}

// Triangles and then a quad in one list, neither colouring itself, and a colour set after
// them: the first call draws in red, and leaves blue current for the second.
void twoPrimitivesAndColourAfter()
{
    glNewList(302, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    glVertex3f(-1, -1, 0);
    glVertex3f(0, -1, 0);
    glVertex3f(0, 1, 0);
    glVertex3f(-1, -1, 0);
    glVertex3f(0, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glBegin(GL_QUADS);
    square(0, -1, 1, 1);
    glEnd();
    glColor3f(0, 0, 1);
    glEndList();
    glColor3f(1, 0, 0);
    callAt(302, -0.5f, 0.5f, 0.4f);
    callAt(302, -0.5f, -0.5f, 0.4f);
}

// A list that colours its own vertices green: the current red does not show, and green
// is current after the call (the square drawn after it, uncoloured, is green).
void ownColourLeftCurrent()
{
    glNewList(303, GL_COMPILE);
    glColor3f(0, 1, 0);
    glBegin(GL_QUADS);
    square(-1, -1, 1, 1);
    glEnd();
    glEndList();
    glColor3f(1, 0, 0);
    callAt(303, -0.5f, 0, 0.3f);
    glBegin(GL_QUADS);
    square(0.2f, -0.3f, 0.8f, 0.3f);
    glEnd();
}

// A quad red at v0 and black elsewhere: its two cuts colour it differently, so each call
// cuts it as Mesa does, along v0-v2 with every vertex inside the clip volume and along
// v1-v3 with one outside. At the object point (0.625, -0.225) the v0-v2 cut gives red
// (1 - 0.625) / 2 = 0.1875 (48 of 255); the v1-v3 cut puts it in the triangle without v0.
void redCornerQuad()
{
    glColor3f(1, 0, 0);
    glVertex3f(-1, -1, 0);
    glColor3f(0, 0, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(-1, 1, 0);
}

void quadCutByClipTest()
{
    glNewList(304, GL_COMPILE);
    glBegin(GL_QUADS);
    redCornerQuad();
    glEnd();
    glEndList();
    callAt(304, -0.5f, 0, 0.4f); // x from -0.9 to -0.1: inside
    callAt(304, 0.7f, 0, 0.4f);  // x from 0.3 to 1.1: v1 and v2 outside
}

// The same quad as loose vertices (the list has no glBegin of its own, and gives every
// vertex its colour and texture coordinate), called inside glBegin/glEnd as a tube or a
// snowfall is: the calls cut it as above, each by its own clip test.
void defineLooseQuad()
{
    glNewList(305, GL_COMPILE);
    glTexCoord2f(0, 0);
    redCornerQuad();
    glEndList();
}

void looseQuadAt(float dx, float dy)
{
    glPushMatrix();
    glTranslatef(dx, dy, 0);
    glScalef(0.4f, 0.4f, 1);
    glBegin(GL_QUADS);
    glCallList(305);
    glEnd();
    glPopMatrix();
}

void looseQuadCutByClipTest()
{
    defineLooseQuad();
    looseQuadAt(-0.5f, 0);
    looseQuadAt(0.7f, 0);
}

// The loose quad and, in the same glBegin, a white quad of the caller's own (x 0 to 0.4,
// y 0.1 to 0.9 on screen): both drawn, the list's still cut along v0-v2.
void looseQuadJoinedByOwnQuad()
{
    defineLooseQuad();
    glPushMatrix();
    glTranslatef(-0.5f, 0.5f, 0);
    glScalef(0.4f, 0.4f, 1);
    glBegin(GL_QUADS);
    glCallList(305);
    glColor3f(1, 1, 1);
    square(1.25f, -1, 2.25f, 1);
    glEnd();
    glPopMatrix();
}

const ListCase listCases[] = {
    {"inherited_colour_per_call",
     inheritedColourPerCall,
     {{-0.6f, 0, 255, 0, 0}, {0, 0, 0, 255, 0}, {0.6f, 0, 0, 0, 255}}},
    {"two_primitives_and_colour_after",
     twoPrimitivesAndColourAfter,
     {{-0.7f, 0.5f, 255, 0, 0}, {-0.3f, 0.5f, 255, 0, 0}, {-0.7f, -0.5f, 0, 0, 255}, {-0.3f, -0.5f, 0, 0, 255}}},
    {"own_colour_left_current", ownColourLeftCurrent, {{-0.5f, 0, 0, 255, 0}, {0.5f, 0, 0, 255, 0}}},
    // Pixel centres nearest the object point under each call's matrix.
    {"quad_cut_by_clip_test", quadCutByClipTest, {{-0.25f, -0.09f, 48, 0, 0}, {0.95f, -0.09f, 0, 0, 0}}},
    {"loose_quad_cut_by_clip_test", looseQuadCutByClipTest, {{-0.25f, -0.09f, 48, 0, 0}, {0.95f, -0.09f, 0, 0, 0}}},
    {"loose_quad_joined_by_own_quad",
     looseQuadJoinedByOwnQuad,
     {{-0.25f, 0.41f, 48, 0, 0}, {0.2f, 0.5f, 255, 255, 255}}},
};

class Gl11ListCalls : public ::testing::TestWithParam<std::tuple<ListCase, bool>> { };

TEST_P(Gl11ListCalls, DrawExpectedColours)
{
    static const bool ready = headlessInitGl(side, side);
    ASSERT_TRUE(ready) << "no OpenGL ES context";
    const auto& [c, instanced] = GetParam();
    gl11AllowInstancing(instanced);
    if (instanced && !gl11Instancing())
        GTEST_SKIP() << "this OpenGL ES context has no instancing";
    glViewport(0, 0, side, side);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    c.draw();
    glFinish();
    int w = 0;
    int h = 0;
    const std::vector<uint8_t> rgba = headlessReadPixels(&w, &h);
    for (const Probe& p : c.probes) {
        const int col = static_cast<int>(std::floor((p.x + 1) * 0.5f * float(w)));
        const int row = h - 1 - static_cast<int>(std::floor((p.y + 1) * 0.5f * float(h)));
        const uint8_t* px = &rgba[(size_t(row) * size_t(w) + size_t(col)) * 4];
        const int want[3] = {p.r, p.g, p.b};
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(px[ch], want[ch], 2) << "channel " << ch << " at (" << p.x << ", " << p.y << ")";
    }
    gl11AllowInstancing(true);
}

INSTANTIATE_TEST_SUITE_P(BothWays, Gl11ListCalls, ::testing::Combine(::testing::ValuesIn(listCases), ::testing::Bool()),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) ? "_instanced" : "_clip_batch");
                         });

} // namespace

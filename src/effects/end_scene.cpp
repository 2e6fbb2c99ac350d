// The closing scene: a full-screen picture rippling as if under water, opened by a
// curtain of white bars, with a banner and two text lines sliding through.
#include "effects/effects.h"
#include "gfx/text.h"
#include "gfx/texture_bank.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>

float* endSceneHeights = nullptr;
float* endSceneColumns = nullptr;
float* endSceneRows = nullptr;

void allocateEndSceneBuffers()
{
    // Once only: a second call keeps the blocks it already has instead of leaking them.
    if (!endSceneHeights)
        endSceneHeights = static_cast<float*>(std::malloc(endSceneBufferBytes));
    if (!endSceneColumns)
        endSceneColumns = static_cast<float*>(std::malloc(endSceneBufferBytes));
    if (!endSceneRows)
        endSceneRows = static_cast<float*>(std::malloc(endSceneBufferBytes));
}

namespace {
constexpr int fieldRows = 30;
constexpr int fieldColumns = 40;

float& cell(float* field, int r, int k) { return field[r * fieldColumns + k]; }

float sheetX(int k) { return static_cast<float>((k - 20) * 0.05 * 1.07); }
float sheetY(int e) { return static_cast<float>((e - 15) * double(0.06666667f) * 1.07); }

void sheetVertex(float* u, float* v, int e, int k)
{
    glTexCoord2f(cell(u, e, k), 1 - cell(v, e, k));
    glVertex3f(sheetX(k), sheetY(e), 0);
}

// a and b are the wave phases along columns and rows, s the texture scale, d the grey.
void drawWaterSheet(float a, float b, float s, float d)
{
    float* const h = endSceneHeights;
    float* const u = endSceneColumns;
    float* const v = endSceneRows;
    for (int r = 0; r < fieldRows; ++r) {
        const float g = static_cast<float>(std::cos((r - double(b)) * double(0.18518518f)));
        const float f = static_cast<float>(2 * std::cos((r - double(b)) * 0.25));
        for (int k = 0; k < fieldColumns; ++k) {
            cell(h, r, k) = static_cast<float>(2 + 3 * double(g) * std::cos((k - double(a)) * double(0.16393442f)) +
                                               2 * std::sin((k - double(a)) * double(0.29411763f)) + f);
            cell(u, r, k) = static_cast<float>(s * double(k - 20) * 0.05 + 0.5);
            cell(v, r, k) = static_cast<float>(s * double(r - 15) * double(0.06666667f) + 0.5);
        }
    }
    // The texture is pushed along the wave's slope; the border keeps its plain coordinates.
    for (int r = 1; r < fieldRows - 1; ++r) {
        for (int k = 1; k < fieldColumns - 1; ++k) {
            cell(u, r, k) += static_cast<float>((cell(h, r, k + 1) - double(cell(h, r, k - 1))) * double(0.33333334f));
            cell(v, r, k) += static_cast<float>((cell(h, r + 1, k) - double(cell(h, r - 1, k))) * double(0.33333334f));
        }
    }
    glBegin(GL_QUADS);
    for (int e = 1; e < fieldRows - 1; ++e) {
        for (int k = 1; k < fieldColumns - 1; ++k) {
            glColor3f(d, d, d);
            sheetVertex(u, v, e, k);
            sheetVertex(u, v, e, k + 1);
            sheetVertex(u, v, e + 1, k + 1);
            sheetVertex(u, v, e + 1, k);
        }
    }
    glEnd();
}

// Bars with higher index thin out first, so the curtain opens from the right.
void drawCurtain(float w)
{
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    for (int j = 0; j <= 20; ++j) {
        const double v = w - 0.2 * j;
        if (!(v > 0))
            continue;
        const float g = static_cast<float>(std::min(v, 1.0));
        const float x = static_cast<float>((j - 10.5) * 0.1);
        const float h = static_cast<float>(0.05 * g);
        glColor3f(g, g, g);
        glVertex3f(x - h, -1, 0);
        glVertex3f(x + h, -1, 0);
        glVertex3f(x + h, 1, 0);
        glVertex3f(x - h, 1, 0);
    }
    glEnd();
}

// In from the right over two seconds, two seconds at rest, out again over two.
void drawEndBanner(float x)
{
    double o = 0;
    if (x < 2)
        o = 2 - 2 * std::sin(0.7855 * x);
    else if (x > 4)
        o = 2 - 2 * std::sin(0.7855 * (6 - double(x)));
    const float of = static_cast<float>(o);

    bindTexture(logoSlot);
    glBegin(GL_QUADS);
    glColor3f(1, 1, 1);
    drawRotatedQuad(of, 0, 0, 0, 0.6f, 0.2f, 0, 1, 1, 0);
    glEnd();

    bindTexture(fontSlot);
    glBegin(GL_QUADS);
    glColor3f(1, 1, 1);
    drawText(-of, 0.3f, 0, 0.033f, 0.033f, 0.1f, "qorvelint");
    drawText(0, of - 0.3f, 0, 0.025f, 0.025f, 0.05f, "och counterstrike suger");
    glEnd();
}
}

void endSceneEffect(const EffectArgs* args)
{
    // Without its work buffers (allocation failed or never made) the scene has nothing to draw into.
    if (!endSceneHeights || !endSceneColumns || !endSceneRows)
        return;
    const float t = args->localTime;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(0, 0, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    bindTexture(cloudsSlot);
    drawWaterSheet(static_cast<float>(10.0 * t), static_cast<float>(7.0 * t), 1.0f, 0.25f);

    if (t > 4 && t < 10)
        drawEndBanner(t - 4);
    if (t < 1.25f)
        drawCurtain(static_cast<float>((1.25 - t) * 4));
}

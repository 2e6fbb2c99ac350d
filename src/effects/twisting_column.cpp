// A tall square column that twists and bulges as waves run through it, inside a dim copy
// four times its size; the camera changes set-up every four seconds.
#include "effects/effects.h"
#include "gfx/texture_bank.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdlib>

namespace {
constexpr int tableSize = 100;

struct ColumnTables {
    float twist[tableSize];  // radians
    float radius[tableSize]; // 0.5 to 1.5
};

// Fills both tables for one instant a; d steps by 1/35 per entry and k is (a + 32) / 3, so each
// twist mixes a term that grows with a and two sine waves travelling down the index. The radius
// wraps that twist through a cosine, so it stays between 0.5 and 1.5.
void buildColumnTables(float a, ColumnTables* tables)
{
    const float k = static_cast<float>((a + 32.0) * double(0.33333334f));
    for (int i = 0; i < tableSize; ++i) {
        const float d = static_cast<float>(i * double(0.028571429f));
        const float y =
            static_cast<float>(3 * (std::sin(double(a) - d + 42) + (a - 0.25 * d) - 2 * std::sin(double(k) - d)));
        tables->twist[i] = y;
        tables->radius[i] = static_cast<float>(0.5 * std::cos((double(a) + i + y) * double(0.06666667f)) + 1);
    }
}

// One storey of the column, from height j to j + 1, with four textured side quads. The corners lie
// 1.571 rad apart at distance 4 * r from the axis, so each end is a square. A different twist at
// the bottom and top skews the sides.
void drawColumnSegment(float j, float c, float theta0, float theta1, float vb, float vt, float r0, float r1)
{
    float bottom[4][3];
    float top[4][3];
    for (int k = 0; k < 4; ++k) {
        // The half-diagonal is 4 * r, so for radius 0.5 to 1.5 the corners lie 2 to 6 units from
        // the axis.
        bottom[k][0] = static_cast<float>(4 * double(r0) * std::cos(theta0 + 1.571 * k));
        bottom[k][1] = j;
        bottom[k][2] = static_cast<float>(4 * double(r0) * std::sin(theta0 + 1.571 * k));
        top[k][0] = static_cast<float>(4 * double(r1) * std::cos(theta1 + 1.571 * k));
        top[k][1] = j + 1;
        top[k][2] = static_cast<float>(4 * double(r1) * std::sin(theta1 + 1.571 * k));
    }
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        glColor3f(c, c, c);
        glTexCoord2f(0, vb);
        glVertex3fv(bottom[k]);
        glTexCoord2f(1, vb);
        glVertex3fv(bottom[next]);
        glTexCoord2f(1, vt);
        glVertex3fv(top[next]);
        glTexCoord2f(0, vt);
        glVertex3fv(top[k]);
    }
    glEnd();
}

// Brightest at mid-height, fading towards both ends.
void drawColumn(float a, float b)
{
    // Rebuilt on every call, so the twist and radius follow a exactly.
    ColumnTables tables;
    buildColumnTables(a, &tables);
    // For j from -40 to 39 the reads at j + 50 and j + 51 cover entries 10 to 90, so the first ten
    // and last nine entries are never used.
    for (int j = -40; j < 40; ++j) {
        // Example: with b = 1, j = 0 gives 1, j = -1 gives 0.5 and j = -40 gives 1/41.
        const float c = b / static_cast<float>(std::abs(j) + 1);
        // v runs 0.125 per storey, so the 80 storeys repeat the texture ten times along the
        // height.
        drawColumnSegment(static_cast<float>(j), c, tables.twist[j + 50], tables.twist[j + 51], (j + 40) * 0.125f,
                          (j + 41) * 0.125f, tables.radius[j + 50], tables.radius[j + 51]);
    }
}
}

void twistingColumnEffect(const EffectArgs* args)
{
    const float t = args->localTime;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(75, 1, 1, 100);
    const double t3 = double(t) * double(0.33333334f);
    const double t6 = double(t) * double(0.16666667f);
    const double t7 = double(t) * double(0.14285715f);
    // Truncated in double: no integer overflow however long the entry runs.
    const double k = std::trunc(0.25 * t - 0.5);
    if (k == 1 || k == 5) {
        // These camera matrices sit on the projection stack, so the modelview stays free for the
        // column's own scaling.
        gluLookAt(19 * std::cos(0.2 * t), 0, 17 * std::sin(t6), std::cos(t3), std::cos(0.25 * t), std::sin(t7), 0, 1,
                  0);
        glRotatef(105, static_cast<float>(std::sin(0.125 * t)), static_cast<float>(std::sin(0.2 * t)),
                  static_cast<float>(std::cos(t3)));
    } else if (k == 2 || k == 6) {
        // A fall along the column, looking down from ten units above the target.
        gluLookAt(std::cos(3.0 * t), 70 - 4.0 * t, 1, 0, 60 - 4.0 * t, 0, 0, 1, 0);
    } else if (k == 4) {
        gluLookAt(17 * std::cos(t3), 0, 18 * std::sin(0.25 * t), std::cos(0.25 * t), std::cos(t3), std::sin(0.2 * t), 0,
                  1, 0);
    } else {
        gluLookAt(18 * std::sin(0.25 * t), 0, 19 * std::sin(t3), std::cos(0.2 * t), std::cos(t7), std::sin(0.25 * t), 0,
                  1, 0);
        glRotatef(-45, static_cast<float>(std::sin(0.125 * t)), static_cast<float>(std::sin(0.2 * t)),
                  static_cast<float>(std::cos(t3)));
    }

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With additive blending and no depth test, overlapping sides and the two columns only
    // brighten each other, so draw order does not matter.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bindTexture(ringsSlot);

    drawColumn(t, 1);
    // The scale stays on the modelview matrix after this frame until the next glLoadIdentity.
    glScalef(4, 4, 4);
    // The 132 s offset gives the outer copy its own wave pattern, at a quarter of the brightness.
    drawColumn(static_cast<float>(t + 132.0), 0.25f);
}

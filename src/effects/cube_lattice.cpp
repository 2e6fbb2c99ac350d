// A 17 x 17 x 17 lattice of faint textured cubes whose x slices swing on a sine wave,
// drawn additively under a camera that jumps between orbits on a stepped clock.
#include "effects/effects.h"
#include "gfx/texture_bank.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

namespace {
constexpr GLuint cubeList = 20;

struct CubeCorner {
    float s, t;
    float x, y, z;
};

struct CubeFace {
    float nx, ny, nz;
    CubeCorner corners[4];
};

constexpr CubeFace cubeFaces[6] = {
    {0, 0, -1, {{0, 0, -1, -1, -1}, {1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, -1, 1, -1}}},
    {0, 0, 1, {{0, 1, 1, -1, 1}, {1, 1, -1, -1, 1}, {1, 0, -1, 1, 1}, {0, 0, 1, 1, 1}}},
    {0, -1, 0, {{1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}}},
    {0, 1, 0, {{0, 0, 1, 1, -1}, {1, 0, -1, 1, -1}, {1, 1, -1, 1, 1}, {0, 1, 1, 1, 1}}},
    {-1, 0, 0, {{1, 1, -1, -1, -1}, {0, 1, -1, 1, -1}, {0, 0, -1, 1, 1}, {1, 0, -1, -1, 1}}},
    {1, 0, 0, {{0, 1, 1, 1, -1}, {1, 1, 1, -1, -1}, {1, 0, 1, -1, 1}, {0, 0, 1, 1, 1}}},
};

void drawCubeLattice(float s)
{
    glPushMatrix();
    bindTexture(noiseSlot);
    // Whole-number indices: the half steps from -4 to 4 are exact and include both ends.
    for (int ai = 0; ai <= 16; ++ai) {
        const float a = -4 + 0.5f * ai;
        for (int bi = 0; bi <= 16; ++bi) {
            const float b = -4 + 0.5f * bi;
            for (int ci = 0; ci <= 16; ++ci) {
                const float c = -4 + 0.5f * ci;
                glPushMatrix();
                glRotatef(static_cast<float>(30 * std::sin(double(c) + s)), 1, 0, 0);
                glTranslatef(2 * c, 2 * b, 2 * a);
                glScalef(0.25f, 0.25f, 0.25f);
                glCallList(cubeList);
                glPopMatrix();
            }
        }
    }
    glPopMatrix();
}

// Runs fast for the first quarter of every unit of h and slowly for the rest.
float steppedClock(float t)
{
    const double h = 0.5 * t;
    const double m = std::fmod(h, 1.0);
    const double p = m < 0.25 ? 2 * m : 0.5 + 0.2 * (m - 0.25);
    const double n = std::trunc(h - 0.5);
    return static_cast<float>(n + p);
}
}

void buildCubeList()
{
    glNewList(cubeList, GL_COMPILE);
    glBegin(GL_QUADS);
    glColor3f(0.02f, 0.02f, 0.02f);
    for (const CubeFace& face : cubeFaces) {
        glNormal3f(face.nx, face.ny, face.nz);
        for (const CubeCorner& corner : face.corners) {
            glTexCoord2f(corner.s, corner.t);
            glVertex3f(corner.x, corner.y, corner.z);
        }
    }
    glEnd();
    glEndList();
}

void cubeLatticeEffect(const EffectArgs* args)
{
    const float t = args->localTime;

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);

    const float s = steppedClock(t);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Camera and lattice both live on the projection stack; the modelview is left alone.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(110, 1, 1, 1000);

    const double s3 = double(s) * double(0.33333334f);
    const double s6 = double(s) * double(0.16666667f);
    const double s7 = double(s) * double(0.14285715f);
    // Truncated in double: no integer overflow however long the entry runs.
    const double k = std::trunc(0.25 * s - 0.5);
    if (k == 1 || k == 5)
        gluLookAt(5 * std::cos(0.2 * s), 3 * std::cos(s3), 7 * std::sin(s6), std::cos(s3), std::cos(0.25 * s),
                  std::sin(s7), 0, 1, 0);
    else if (k == 3 || k == 7)
        gluLookAt(7 * std::cos(s3), 5 * std::cos(0.2 * s), 3 * std::sin(0.25 * s), std::cos(0.25 * s), std::cos(s3),
                  std::sin(0.2 * s), 0, 1, 0);
    else
        gluLookAt(3 * std::cos(0.25 * s), 7 * std::cos(s6), 5 * std::sin(s3), std::cos(0.2 * s), std::cos(s7),
                  std::sin(0.25 * s), 0, 1, 0);

    if (s < 3)
        glTranslatef(0, 0, static_cast<float>(10 - 3.3333 * s));
    if (s > 21)
        glTranslatef(0, 0, static_cast<float>(3 * (s - 21.0) * (s - 21.0)));
    glRotatef(130, static_cast<float>(std::sin(0.125 * s)), static_cast<float>(std::sin(0.2 * s)),
              static_cast<float>(std::cos(s3)));

    drawCubeLattice(s);
}

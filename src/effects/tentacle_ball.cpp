// Twenty-five copies of one tapered, bending tube tumbling about the origin, drawn
// additively so that they glow through each other.
#include "effects/effects.h"
#include "gfx/texture_bank.h"
#include "rng/rng.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

namespace {

constexpr GLuint tentacleList = 82;
constexpr int tentacleCount = 25;

// Whole degrees 0..359, three per tentacle, from the seeded generator.
float orientations[tentacleCount][3];

} // namespace

void buildTentacleList()
{
    glNewList(tentacleList, GL_COMPILE);
    // The fixed seed gives the same 25 orientations every run; the draws go in table order, three
    // per tentacle.
    rng::srand(12345);
    for (auto& o : orientations) {
        o[0] = static_cast<float>(rng::rand() % 360);
        o[1] = static_cast<float>(rng::rand() % 360);
        o[2] = static_cast<float>(rng::rand() % 360);
    }

    // The previous ring starts at the base (y 0, radius 0.3, v 0), and each pass draws the band
    // between it and the current ring, so 30 passes climb to a height of 5.
    float pcx = 0, pcz = 0, py = 0, pr = 0.3f, pv = 0;
    float cx = 0, cz = 0, y = 0.16666667f, v = 0.033333335f;
    for (int i = 0; i < 30; ++i) {
        // Brightness fades along the tube: i = 0 gives 0.5 and i = 29 gives about 0.017; radius
        // shrinks as 0.3 / (0.5 i + 1), so i = 10 gives 0.05.
        const float w = static_cast<float>(0.5 - i * 0.033333335f * 0.5);
        const float r = static_cast<float>(0.3 / (0.5 * i + 1));
        // Seven 60-degree quads: the last overlaps the first, and u still spans 0..1.
        for (int j = 0; j < 7; ++j) {
            const double a0 = j * 1.0471976f;
            const double a1 = (j + 1) * 1.0471976f;
            const float u0 = j * 0.14285715f;
            const float u1 = (j + 1) * 0.14285715f;
            // The list holds only colours, texture coordinates and vertices, with no glBegin, so
            // it must be called inside a glBegin(GL_QUADS) and glEnd pair.
            glColor3f(w, w, w);
            glTexCoord2f(u0, v);
            glVertex3f(static_cast<float>(cx + r * std::cos(a0)), y, static_cast<float>(cz + r * std::sin(a0)));
            glTexCoord2f(u1, v);
            glVertex3f(static_cast<float>(cx + r * std::cos(a1)), y, static_cast<float>(cz + r * std::sin(a1)));
            glTexCoord2f(u1, pv);
            glVertex3f(static_cast<float>(pcx + pr * std::cos(a1)), py, static_cast<float>(pcz + pr * std::sin(a1)));
            glTexCoord2f(u0, pv);
            glVertex3f(static_cast<float>(pcx + pr * std::cos(a0)), py, static_cast<float>(pcz + pr * std::sin(a0)));
        }
        pcx = cx;
        pcz = cz;
        py = y;
        pr = r;
        pv = v;
        // The centre drifts by up to 0.05 per ring on two different frequencies, which bends the
        // tube.
        cx = static_cast<float>(cx + 0.05 * std::cos(0.23255813f * i));
        cz = static_cast<float>(cz + 0.05 * std::sin(0.2777778f * i));
        y += 0.16666667f;
        v += 0.033333335f;
    }
    glEndList();
}

void tentacleBallEffect(const EffectArgs* args)
{
    const float t = args->localTime;
    const double td = t;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    // The perspective goes onto the modelview matrix; the projection keeps the translation.
    glLoadIdentity();
    gluPerspective(105, 1, 1, 1000);
    gluLookAt(5 * std::cos(0.16666667f * td), 5 * std::cos(0.14285715f * td), 5 * std::sin(0.2f * td),
              5 * std::cos(0.2f * td), 5 * std::cos(0.25f * td), 5 * std::sin(0.33333334f * td), 0, 1, 0);

    bindTexture(cloudsSlot);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // Shared spin rates, in degrees per second, added to each tentacle's own orientation.
    const float p = 17 * t;
    const float q = 12 * t;
    const float r = 10 * t;
    for (int k = 0; k < tentacleCount; ++k) {
        const float* o = orientations[k];
        // Pushing and popping keeps each tentacle's rotations from piling onto the next.
        glPushMatrix();
        glRotatef(p + o[0], 1, 0, 0);
        glRotatef(q - o[1], 0, 1, 0);
        glRotatef(r + o[2], 0, 0, 1);
        // Two wobbles of up to 20 degrees, phased by k so the tentacles do not sway together.
        glRotatef(static_cast<float>(20 * std::cos(k + td)), 0, 1, 1);
        glRotatef(static_cast<float>(20 * std::sin(td - 3 * k)), 1, 0, 1);
        glBegin(GL_QUADS);
        glCallList(tentacleList);
        glEnd();
        glPopMatrix();
    }
}

// The camera drops, ever faster, through a box of dim flakes and past lines of text
// that lie flat one above the other.
#include "effects/effects.h"
#include "gfx/text.h"
#include "gfx/texture_bank.h"
#include "rng/rng.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

namespace {

constexpr GLuint flakeList = 232;

// Line k lies at height -10 * (k + 1); empty lines keep their place.
const char* const lines[16] = {
    "blah", "blah", "blah", "",     "blah", "blah", "blah", "blah",
    "blah", "blah", "blah", "blah", "blah", "blah", "",     "grilla!?",
};

} // namespace

void buildFlakeList()
{
    glNewList(flakeList, GL_COMPILE);
    rng::srand(12345);
    for (int i = 0; i < 1000; ++i) {
        // Separate statements: the six draws must happen in this order.
        const float x = static_cast<float>((rng::rand() % 20000) * 0.01 - 100);
        const float y = static_cast<float>((rng::rand() % 16000) * -0.01);
        const float z = static_cast<float>((rng::rand() % 20000) * 0.01 - 100);
        const float s = static_cast<float>((rng::rand() % 100) * 0.045454547f);
        // The texture is a 2 x 2 atlas; each flake shows one quarter.
        const float u = static_cast<float>((rng::rand() % 2) * 0.5);
        const float v = static_cast<float>((rng::rand() % 2) * 0.5);
        glColor3f(0.1f, 0.1f, 0.1f);
        glTexCoord2f(u, v);
        glVertex3f(x - s, y, z - s);
        glTexCoord2f(u + 0.5f, v);
        glVertex3f(x + s, y, z - s);
        glTexCoord2f(u + 0.5f, v + 0.5f);
        glVertex3f(x + s, y, z + s);
        glTexCoord2f(u, v + 0.5f);
        glVertex3f(x - s, y, z + s);
    }
    glEndList();
}

void textFallEffect(const EffectArgs* args)
{
    const float q = 0.25f * args->localTime;
    const double qd = q;

    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    // The eye falls as -7 q^2 and looks at a point further down still; the view angle
    // trembles faster as the fall speeds up.
    const float c = -7 * q * q;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(105 + std::cos(0.6284 * c), 1, 0.1, 300);
    gluLookAt(std::cos(3 * qd), c, 0.1 * std::cos(5 * qd), 0, -25 * qd * qd, -1, 0, 1, 0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    bindTexture(flakesSlot);
    glBegin(GL_QUADS);
    glCallList(flakeList);
    glEnd();

    // Lay the text plane flat: a text point (x, y, z) lands at (x, z, -y).
    bindTexture(fontSlot);
    glRotatef(270, 1, 0, 0);
    glBegin(GL_QUADS);
    for (int k = 0; k < 16; ++k) {
        glColor3f(0.5f, 0.5f, 0.5f);
        drawText(0, 0, -10.0f * (k + 1), 0.5f, 0.65f, 0.5f, lines[k]);
    }
    glEnd();
}

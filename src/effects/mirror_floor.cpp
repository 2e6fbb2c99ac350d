// A spinning picture board over a disc of dim tiles, with its reflection below the floor
// line and pulsing glow panels above and below; the camera circles and rolls.
#include "effects/effects.h"
#include "gfx/texture_bank.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

namespace {

void drawFloorTile(float x, float y, float z, float half, float e)
{
    const float grey = 0.1f * e;
    glColor3f(grey, grey, grey);
    glTexCoord2f(0, 0);
    glVertex3f(x - half, y, z - half);
    glTexCoord2f(1, 0);
    glVertex3f(x + half, y, z - half);
    glTexCoord2f(1, 1);
    glVertex3f(x + half, y, z + half);
    glTexCoord2f(0, 1);
    glVertex3f(x - half, y, z + half);
}

// A horizontal panel at height y with half extents hx along x and hz along z.
void glowPanel(float y, float hx, float hz)
{
    glTexCoord2f(0, 1);
    glVertex3f(-hx, y, -hz);
    glTexCoord2f(1, 1);
    glVertex3f(hx, y, -hz);
    glTexCoord2f(1, 0);
    glVertex3f(hx, y, hz);
    glTexCoord2f(0, 0);
    glVertex3f(-hx, y, hz);
}

void drawMirrorFloorScene(float t)
{
    const double td = t;

    // Floor: a disc of tiles fading towards its rim at radius 10.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    bindTexture(frameSlot);
    glBegin(GL_QUADS);
    for (int z = -12; z < 12; ++z) {
        for (int x = -12; x < 12; ++x) {
            const float e = static_cast<float>(1 - 0.1 * std::sqrt(static_cast<double>(x * x + z * z)));
            if (e > 0)
                drawFloorTile(static_cast<float>(x), 0, static_cast<float>(z), 0.5f, e);
        }
    }
    glEnd();

    // The board and its darker, vertically flipped reflection.
    glPushMatrix();
    glRotatef(80 * t, 0, 1, 0);
    bindTexture(title2BoardSlot);
    glBegin(GL_QUADS);
    glColor3f(1, 1, 1);
    glTexCoord2f(0, 0);
    glVertex3f(-3, 6, 0);
    glTexCoord2f(1, 0);
    glVertex3f(3, 6, 0);
    glTexCoord2f(1, 1);
    glVertex3f(3, 0, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-3, 0, 0);
    glColor3f(0.4f, 0.4f, 0.4f);
    glTexCoord2f(0, 1);
    glVertex3f(-3, -6, 0);
    glTexCoord2f(1, 1);
    glVertex3f(3, -6, 0);
    glTexCoord2f(1, 0);
    glVertex3f(3, 0, 0);
    glTexCoord2f(0, 0);
    glVertex3f(-3, 0, 0);
    glEnd();
    glPopMatrix();

    // Glow panels: the environment colour is black, so each shows the picture inverted.
    bindTexture(title2Slot);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBegin(GL_QUADS);
    float w = static_cast<float>(5 + 2.5 * std::cos(2.5 * td));
    float h = static_cast<float>(4 + 2 * std::sin(3.4 * td));
    // The last 0.75 s of every two seconds enlarge the panels.
    if (std::fmod(td, 2.0) > 1.25) {
        w *= 1.5f;
        h *= 1.5f;
    }
    glColor3f(0.4f, 0.4f, 0.4f);
    glowPanel(7, 1.5f * w, h);
    glColor3f(0.2f, 0.2f, 0.2f);
    glowPanel(-7, 1.5f * w, h);
    for (float r = 0; r < 3; r += 0.15f) {
        const float g = 0.2f * r + 1;
        const float u = static_cast<float>(0.2 / (3.0 * r + 1));
        const float top = 0.4f * u;
        const float bottom = 0.2f * u;
        glColor3f(top, top, top);
        glowPanel(7 - r, 1.5f * g * w, g * h);
        glColor3f(bottom, bottom, bottom);
        glowPanel(r - 7, 1.5f * g * w, g * h);
    }
    glowPanel(0, 3 * w, 2 * h);
    glEnd();
}

} // namespace

void mirrorFloorEffect(const EffectArgs* args)
{
    const float t = args->localTime;
    const double td = t;
    const double third = td * 0.33333334f;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);

    // The final projection is the identity; perspective and camera go on the modelview.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluPerspective(120, 1, 0, 1000);
    gluLookAt(6 * std::cos(0.2f * td), 3 + 0.3 * std::cos(third), 7 * std::sin(third), 0, 1 + 0.5 * std::cos(third), 0,
              std::cos(0.25 * td), 1, std::sin(0.2f * td));

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawMirrorFloorScene(t);
    glLoadIdentity();
}

// A textured sphere whose surface swells and dents in travelling waves, tumbling in front
// of a fixed camera; additive, so its back shows through its front.
#include "effects/effects.h"
#include "gfx/texture_bank.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

namespace {
struct SurfacePoint {
    float x, y, z;
};

// b is the azimuth index, c the polar index, both 0 to 100.
SurfacePoint sphereSurfacePoint(float t, int b, int c)
{
    const double c1 = std::cos((3.0 * b - 40.0 * t) * 0.06284);
    const double c2 = std::cos((2.0 * c - 60.0 * t) * 0.06284);
    const float rho = static_cast<float>(1 + 0.3 * std::cos(2.0 * t) * c1 + 0.3 * std::sin(3.0 * t) * c2);
    const double phi = c * 0.03142;
    const double lambda = b * 0.06284;
    const float h = static_cast<float>(30.0 * rho * std::sin(phi));
    return {static_cast<float>(h * std::cos(lambda)), static_cast<float>(30.0 * rho * std::cos(phi)),
            static_cast<float>(h * std::sin(lambda))};
}

void sphereVertex(float t, int b, int c)
{
    const SurfacePoint p = sphereSurfacePoint(t, b, c);
    glTexCoord2f(static_cast<float>(0.1 * b), static_cast<float>(0.1 * c));
    glVertex3f(p.x, p.y, p.z);
}

// Every quad evaluates its own four corners: shared corners are not reused.
void drawSphereMesh(float t)
{
    bindTexture(cloudsSlot);
    glBegin(GL_QUADS);
    for (int c = 0; c < 100; c += 2) {
        for (int b = 0; b < 100; b += 2) {
            const int b2 = b + 2;
            const int c2 = c + 2;
            glColor3f(0.3f, 0.3f, 0.3f);
            sphereVertex(t, b2, c2);
            sphereVertex(t, b, c2);
            sphereVertex(t, b, c);
            sphereVertex(t, b2, c);
        }
    }
    glEnd();
}
}

void wobblingSphereEffect(const EffectArgs* args)
{
    const float t = args->localTime;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(85, 1, 1, 1000);
    glTranslatef(0, 0, -70);
    glRotatef(60, static_cast<float>(std::cos(3.0 * t)), static_cast<float>(std::sin(2.0 * t)),
              static_cast<float>(std::cos(0.25 * t)));

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    drawSphereMesh(t);
}

// A long textured tunnel whose cross-section breathes and ripples, seen from a camera
// that swings around its axis while it travels; the whole mesh is rebuilt every frame.
#include "effects/effects.h"
#include "gfx/texture_bank.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

namespace {

struct ProfilePoint {
    float x;
    float y;
};

// b in [0, 100) is one full turn around the tunnel.
ProfilePoint tunnelProfilePoint(float t, float b)
{
    const double c1 = std::cos((3.0 * b - 40.0 * t) * 0.06284);
    const double c2 = std::cos((2.0 * b - 60.0 * t) * 0.06284);
    const double radius = 40 * (1 + 0.2 * std::cos(4.0 * t) * c1 + 0.2 * std::sin(5.0 * t) * c2);
    const double theta = b * 0.06283186;
    return {static_cast<float>(radius * std::cos(theta)), static_cast<float>(radius * std::sin(theta))};
}

void drawTunnelWalls(float t, float f)
{
    bindTexture(cloudsSlot);
    glBegin(GL_QUADS);

    // Five cross-sections along z: black at both mouths, lit bands between.
    const float s = 0.2f * t;
    const float depth[5] = {-700, -200, 0, 200, 700};
    const float row[5] = {s - 0.2f, s - 0.1f, s, s + 0.1f, s + 0.2f};
    const float grey[5] = {0, 0.5f * f, 0.2f * f, f, 0};

    bool colourSet = false;
    float lastGrey = 0;
    auto vertex = [&](const ProfilePoint& p, float u, int section) {
        // Colour only changes where the grey level does, so shading blends between sections.
        if (!colourSet || grey[section] != lastGrey) {
            glColor3f(grey[section], grey[section], grey[section]);
            lastGrey = grey[section];
            colourSet = true;
        }
        glTexCoord2f(u, row[section]);
        glVertex3f(p.x, p.y, depth[section]);
    };

    for (int b = 0; b < 100; b += 2) {
        const ProfilePoint p0 = tunnelProfilePoint(t, static_cast<float>(b));
        const ProfilePoint p1 = tunnelProfilePoint(t, static_cast<float>(b + 2));
        const float u0 = 0.01f * b;
        const float u1 = 0.01f * (b + 2);
        vertex(p1, u1, 0);
        vertex(p0, u0, 0);
        vertex(p0, u0, 1);
        vertex(p1, u1, 1);
        for (int section = 1; section < 4; ++section) {
            vertex(p0, u0, section);
            vertex(p1, u1, section);
            vertex(p1, u1, section + 1);
            vertex(p0, u0, section + 1);
        }
    }
    glEnd();
}

} // namespace

void tunnelEffect(const EffectArgs* args)
{
    const float t = args->localTime;
    const double td = t;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(125, 1, 1, 1000);
    const double d = std::fmin(2 * td, 10.0);
    gluLookAt(d * std::cos(0.2f * td), d * std::cos(0.5 * td), d * std::sin(td) + (td - 10), 0, 0, 10 - td, 0, 1, 0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // The parameter is the fade-in length in 1/256 s. A zero length (0/0 at the first
    // instant) means no fade rather than a not-a-number colour.
    float f = static_cast<float>(td / (args->parameter * 0.00390625));
    if (!(f <= 1))
        f = 1;
    drawTunnelWalls(t, f);
}

// Three spinning copies of one nine-sided crystal, seen from inside, drawn additively with
// only their back faces; the picture on the faces slides with time.
#include "effects/effects.h"
#include "gfx/texture_bank.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

namespace {
constexpr GLuint crystalList = 71;

// Centre of the fish-eye texture mapping; written per rebuild, read while compiling.
float crystalU0 = 0;
float crystalV0 = 0;

struct RimPoint {
    float x, y; // on the rim circle of radius 1.5
    float s, t; // texture coordinate
};

RimPoint rimPoint(double angle)
{
    const float c = static_cast<float>(std::cos(angle));
    const float s = static_cast<float>(std::sin(angle));
    const double k = 1.0 / (3.0 * std::sqrt(double(c) * c + double(s) * s) + 1.0);
    RimPoint p;
    p.x = static_cast<float>(1.5 * c);
    p.y = static_cast<float>(1.5 * s);
    p.s = static_cast<float>(crystalU0 + 2.0 * k * c);
    p.t = static_cast<float>(crystalV0 + 2.0 * k * s);
    return p;
}

// The texture coordinates move with t, so the list is recompiled every frame.
void buildCrystalList(float t)
{
    crystalU0 = static_cast<float>(0.45 * std::cos(0.813 * t) + 0.5);
    crystalV0 = static_cast<float>(0.45 * std::sin(1.324 * t) + 0.5);
    glNewList(crystalList, GL_COMPILE);
    for (int i = 0; i < 9; ++i) {
        const RimPoint p0 = rimPoint(i * double(0.69813174f));
        const RimPoint p1 = rimPoint((i + 1) * 0.6981317202250162);
        glBegin(GL_TRIANGLES);
        glTexCoord2f(p1.s, p1.t);
        glVertex3f(p1.x, p1.y, -4);
        glTexCoord2f(p0.s, p0.t);
        glVertex3f(p0.x, p0.y, -4);
        glTexCoord2f(crystalU0, crystalV0);
        glVertex3f(0, 0, -5.6f);
        glTexCoord2f(p0.s, p0.t);
        glVertex3f(p0.x, p0.y, 4);
        glTexCoord2f(p1.s, p1.t);
        glVertex3f(p1.x, p1.y, 4);
        glTexCoord2f(crystalU0, crystalV0);
        glVertex3f(0, 0, 5.6f);
        glEnd();
    }
    for (int i = 0; i < 9; ++i) {
        const RimPoint p0 = rimPoint(i * double(0.69813174f));
        const RimPoint p1 = rimPoint((i + 1) * 0.6981317202250162);
        glBegin(GL_QUADS);
        glTexCoord2f(p0.s, p0.t);
        glVertex3f(p0.x, p0.y, -4);
        glTexCoord2f(p1.s, p1.t);
        glVertex3f(p1.x, p1.y, -4);
        glVertex3f(p1.x, p1.y, 4);
        glTexCoord2f(p0.s, p0.t);
        glVertex3f(p0.x, p0.y, 4);
        glEnd();
    }
    glEndList();
}

void setGrey(double g)
{
    const float f = static_cast<float>(g);
    glColor3f(f, f, f);
}
}

void crystalTrioEffect(const EffectArgs* args)
{
    const float t = args->localTime;

    // Front faces culled: the camera sits inside the crystals and sees their inner walls.
    glCullFace(GL_FRONT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ONE);

    buildCrystalList(t);

    // The perspective goes onto the modelview; the frame's projection stays below it.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluPerspective(105, 1, 0, 1000);
    gluLookAt(0.7 * std::cos(0.2 * t), 0.7 * std::cos(0.5 * t), 0.7 * std::sin(double(t)), 0, 0, 0, 0, 1, 0);

    glPushMatrix();
    bindTexture(noiseSlot);

    setGrey((std::cos(double(t)) + 1) * 0.3 * (std::cos(3.0 * t) + 1));
    glRotatef(static_cast<float>(21.0 * t), 1, 0, 0);
    glRotatef(static_cast<float>(13.0 * t), 0, 1, 0);
    glRotatef(static_cast<float>(7.0 * t), 0, 0, 1);
    glCallList(crystalList);

    setGrey((std::sin(1.9 * t) + 1) * 0.3 * (std::cos(4.0 * t) + 1));
    glRotatef(90, 1, 0, 0);
    glRotatef(static_cast<float>(90.0 * t), 1, 0, 0);
    glCallList(crystalList);

    setGrey((std::sin(2.2 * t) + 1) * 0.3 * (std::sin(3.0 * t) + 1));
    glRotatef(90, 0, 1, 0);
    glRotatef(static_cast<float>(72.0 * t), 0, 0, 1);
    glCallList(crystalList);

    glPopMatrix();
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
}

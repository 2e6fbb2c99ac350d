// The flat overlays drawn over (or in front of) the scenes: flash, fade to black, cloud
// veil, countdown and the two zooming title banners.
#include "effects/effects.h"
#include "gfx/text.h"
#include "gfx/texture_bank.h"

#include <GL/gl.h>
#include <cmath>

namespace {

// Window coordinates: x and y run from -1 to 1 across the screen.
void identityMatrices()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}

void fullScreenQuad(float grey)
{
    glBegin(GL_QUADS);
    glColor3f(grey, grey, grey);
    drawRotatedQuad(0, 0, 0, 0, 1, 1, 0, 0, 0, 0);
    glEnd();
}

// The banners' 4:1 picture, upright, scaled by k about the centre.
void bannerQuad(float k, float brightness)
{
    glBegin(GL_QUADS);
    glColor3f(brightness, brightness, brightness);
    glTexCoord2f(0, 1);
    glVertex3f(-1.024f * k, -0.256f * k, 0);
    glTexCoord2f(1, 1);
    glVertex3f(1.024f * k, -0.256f * k, 0);
    glTexCoord2f(1, 0);
    glVertex3f(1.024f * k, 0.256f * k, 0);
    glTexCoord2f(0, 0);
    glVertex3f(-1.024f * k, 0.256f * k, 0);
    glEnd();
}

void bannerSetup(int slot)
{
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -0.75, 0.75, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    bindTexture(slot);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
}

// The lettering shows from 1.5 s into the window and is at full strength from 4.5 s.
float bannerBrightness(float t)
{
    float b = static_cast<float>((t - 1.5) * 0.33333334f);
    return b > 1 ? 1.0f : b;
}

} // namespace

void flashEffect(const EffectArgs* args)
{
    const float t = args->localTime;
    identityMatrices();
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    fullScreenQuad(static_cast<float>(1.0 / (t * 10.0 + 1.0)));
}

void fadeToBlackEffect(const EffectArgs* args)
{
    const float t = args->localTime;
    identityMatrices();
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_BLEND);
    fullScreenQuad(static_cast<float>(1.0 - 1.0 / (t * 20.0 + 1.0)));
}

void cloudVeilEffect(const EffectArgs* args)
{
    const float t = args->localTime;
    identityMatrices();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_BLEND);
    const float c = static_cast<float>(args->parameter) * 0.003921569f;
    bindTexture(cloudsSlot);
    glBegin(GL_QUADS);
    glColor3f(c, c, c);
    // A strip narrower than one texel: the streaks vary from top to bottom only.
    drawRotatedQuad(0, 0, 0, 0, 1, 1, t, 0.1f, t + 0.01f, -1.2f);
    glEnd();
}

void countdownEffect(const EffectArgs* args)
{
    identityMatrices();
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    bindTexture(fontSlot);
    glBegin(GL_QUADS);
    const float p = args->progress;
    glColor3f(p, p, p);
    static const char* const texts[] = {"3...", "2...", "1..."};
    if (args->parameter >= 0 && args->parameter < 3)
        drawText(0, 0, 0, 0.04f, 0.04f, 0.04f, texts[args->parameter]);
    glEnd();
}

void titleBannerEffect(const EffectArgs* args)
{
    const float t = args->localTime;
    bannerSetup(title1Slot);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_BLEND);
    const float k = static_cast<float>(3.0 / (static_cast<double>(t) * t) + 0.7);
    // At the window's first instant the scale is infinite; the lettering is black then
    // anyway, so that frame draws nothing rather than a quad at infinity.
    if (!std::isfinite(k))
        return;
    bannerQuad(k, bannerBrightness(t));
}

void pulsingBannerEffect(const EffectArgs* args)
{
    const float t = args->localTime;
    bannerSetup(title2Slot);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    const double td = t;
    const float k = static_cast<float>(std::sin(td * 3) * static_cast<double>(0.2f) + 5.0 / (td * td) + 0.3);
    if (!std::isfinite(k))
        return;
    bannerQuad(k, bannerBrightness(t));
}

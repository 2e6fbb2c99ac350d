// Stand-ins for parts of the show that are not built yet, so that the run sequence links
// and runs from the start. Each is weak: the real definition replaces it.
#include "effects/effects.h"
#include "gfx/loading_screen.h"
#include "gfx/texture_bank.h"
#include "shell/frame.h"
#include "timeline/timeline.h"

#include <cstdlib>

#define QV_PENDING __attribute__((weak))

QV_PENDING bool loadFontTexture() { return true; }
QV_PENDING bool loadSceneTextures() { return true; }
QV_PENDING void drawLoadingScreen(int, int)
{
    fadeFrame(0);
    presentFrame();
}
QV_PENDING void buildCubeList() {}
QV_PENDING void registerShowSchedule() {}

float* endSceneHeights QV_PENDING = nullptr;
float* endSceneColumns QV_PENDING = nullptr;
float* endSceneRows QV_PENDING = nullptr;
QV_PENDING void allocateEndSceneBuffers() {}

#include "gfx/text.h"
#include <GL/gl.h>
QV_PENDING void bindTexture(int) { glEnable(GL_TEXTURE_2D); }
QV_PENDING void uploadTexture(int, const uint8_t*, int, int) {}
QV_PENDING bool loadGifTexture(int, const uint8_t*, size_t, uint32_t) { return false; }
QV_PENDING void drawQuad(float, float, float, float, float, float, float, float, float) {}
QV_PENDING void drawRotatedQuad(float, float, float, float, float, float, float, float, float, float) {}
QV_PENDING void drawChar(float, float, float, float, float, char) {}
QV_PENDING void drawText(float, float, float, float, float, float, const char*) {}
QV_PENDING void drawProgressSquare(float, float, int) {}

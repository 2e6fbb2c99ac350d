#include "support/effect_frame.h"

#include "effects/effects.h"
#include "gfx/texture_bank.h"
#include "platform/headless/headless.h"
#include "window/window.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool openShowGl()
{
    static const bool ready = [] {
        if (!headlessInitGl(320, 240))
            return false;
        // QV_GL_RENDERER=NAME: the run is meant for that GL implementation (the golden frames
        // again on softpipe), so any other is a failure rather than a second llvmpipe run.
        if (const char* wanted = std::getenv("QV_GL_RENDERER")) {
            const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            std::printf("GL_RENDERER: %s\n", renderer ? renderer : "(none)");
            if (!renderer || !std::strstr(renderer, wanted)) {
                std::fprintf(stderr, "the GL is %s, not %s as QV_GL_RENDERER asks\n", renderer ? renderer : "(none)",
                             wanted);
                return false;
            }
        }
        allocateEndSceneBuffers();
        if (!loadFontTexture() || !loadSceneTextures())
            return false;
        buildCubeList();
        // The flake field draws 6,000 numbers from the generator before the tentacles are
        // built, which must not change their directions.
        buildFlakeList();
        buildTentacleList();
        return true;
    }();
    return ready;
}

void renderEffectAlone(const EffectWindow& window, float localTime, float backdropGrey)
{
    // freeTimeline, not clearTimeline: clearing only empties the slots, so the entry of the
    // last frame would be lost unfreed and the count would grow until the table is full.
    freeTimeline();
    addTimelineEntry(window.start, window.end, window.effect, window.parameter);
    resetFrameState();
    fadeFrame(0);
    if (backdropGrey > 0) {
        glClearColor(backdropGrey, backdropGrey, backdropGrey, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    runTimeline(window.start + localTime, 0);
    glFinish();
}

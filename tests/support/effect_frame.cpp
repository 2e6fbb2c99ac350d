// One effect drawn alone the way the frame loop draws it, on a headless context loaded as the
// run sequence loads (loadShowResources). Needs the headless backend and Mesa; one context
// per process, made on first use.
#include "support/effect_frame.h"

#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "timeline/timeline.h"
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
        return loadShowResources(nullptr);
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

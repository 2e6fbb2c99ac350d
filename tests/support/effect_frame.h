#pragma once
// One effect drawn alone, the way the frame loop draws it, for the effect tests.
#include "timeline/timeline.h"

#include <cstdint>

// A timeline entry: the window an effect runs in and its parameter, as the show registers it.
struct EffectWindow {
    float start;
    float end;
    EffectFn effect;
    int32_t parameter;
};

// One frame as the run sequence draws it, with only this entry on the timeline: the frame
// state reset, the picture cleared to black (or to the grey backdrop, 0..1, where an overlay
// shows nothing on black), the timeline run at start + localTime, and glFinish. Read the
// picture with readFrame().
void renderEffectAlone(const EffectWindow& window, float localTime, float backdropGrey = 0);

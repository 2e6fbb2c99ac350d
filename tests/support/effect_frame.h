#pragma once
// One effect drawn alone, the way the frame loop draws it, for the effect tests.
#include "support/scene_moments.h"

// One 320 x 240 headless context per process, loaded as the run sequence loads it
// (loadShowResources, without the loading frames). False when there is no GL.
bool openShowGl();

// One frame as the run sequence draws it, with only this entry on the timeline: the frame
// state reset, the picture cleared to black (or to the grey backdrop, 0..1, where an overlay
// shows nothing on black), the timeline run at start + localTime, and glFinish. Read the
// picture with readFrame().
void renderEffectAlone(const EffectWindow& window, float localTime, float backdropGrey = 0);

#pragma once
// The run sequence and its loading, the show clock, the show's schedule and the settings word.
#include <cstdint>

constexpr float showLength = 142.0f;

int runShow();

// A frame of the loading screen: step of total squares lit, drawn and presented.
using LoadingFrame = void (*)(int step, int total);
// Everything the show needs before its clock starts, in the run sequence's order (which
// decides the random numbers the scenes' builders draw): the end scene's buffers, the font,
// the timeline cleared, the scene textures, the cube, flake and tentacle lists, with the
// loading screen's six frames between them (loadingFrame; null draws none). False when a
// built-in picture does not decode (textureLoadError() says which), nothing after it loaded.
bool loadShowResources(LoadingFrame loadingFrame);

void startClock();
// True once the show clock has started: frames presented from then on are show frames.
bool clockStarted();
float showTime();
// With QV_FRAME_LOG set, each frame's show time goes to that file (frame_log.cpp).
void logFrameTime(float t);
void closeFrameLog();

// The settings dialog's result word, decoded.
struct ShowSettings {
    int width;
    int height;
    bool fullscreen;
    bool sound;
};
ShowSettings decodeOptionFlags(uint32_t optionFlags);

// The show's schedule (schedule.h) registered with the timeline: the 35 entries in drawing order.
void registerShowSchedule();

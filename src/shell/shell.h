#pragma once
// The run sequence, the show clock, the show's schedule and the settings word.
#include <cstdint>

constexpr float showLength = 142.0f;

int runShow();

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

// The show's schedule: the 35 entries in drawing order.
void registerShowSchedule();

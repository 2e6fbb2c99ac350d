#pragma once
// The show's scheduler: effects registered with a time window are called, in
// registration order, on every frame whose show time falls inside their window.
#include <cstdint>

// What an effect receives; built afresh for every call and valid only during it.
struct EffectArgs {
    float time;          // show time in seconds
    float localTime;     // seconds since the entry's window opened
    int32_t runArgument; // runTimeline's second argument (the show passes 0)
    int32_t zero;        // always 0
    int32_t parameter;   // the entry's parameter
    float progress;      // sin(localTime * 3.142 / span): 0 at the start, ~1 in the middle
};

using EffectFn = void (*)(const EffectArgs* args);

struct TimelineEntry {
    float start; // inclusive
    float end;   // exclusive
    float span;  // end - start
    EffectFn effect;
    int32_t parameter;
};

constexpr int timelineCapacity = 1024;

void clearTimeline();
TimelineEntry* addTimelineEntry(float start, float end, EffectFn effect, int32_t parameter);
void runTimeline(float t, int32_t runArgument);
void freeTimeline();

// Read access for tests and tools.
int timelineCount();
const TimelineEntry* timelineEntry(int index);

#pragma once
// The output state: the ring's sizes, the block being rendered, and what the streaming thread
// shares with the main thread. Written by output.cpp; the mixer reads the ramp length.
#include "music/music.h"

#include <atomic>
#include <cstdint>

constexpr int blockCount = 100;

struct OutputSizes {
    int32_t blockFrames;
    int32_t ringFrames;
    int32_t rampFrames;
};
// The sizes openOutput derives from a rate.
OutputSizes outputSizesFor(uint32_t rate);

extern uint32_t mixRate; // output frames per second
extern int32_t blockFrames;
extern int32_t ringFrames;
extern int32_t rampFrames;
extern float rampFramesReciprocal;
extern int32_t writeBlock; // next block to render

// What the streaming thread shares with the main thread; one writer each.
extern std::atomic<bool> stopRequested;
extern std::atomic<bool> rendering;
extern std::atomic<bool> threadFinished;
// Blocks rendered since the player started (for tests and the progress display).
extern std::atomic<uint32_t> blocksRendered;

// Turns a device byte count into the block it is playing.
int32_t playingBlockFor(uint64_t bytesPlayed);

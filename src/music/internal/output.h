#pragma once
// The output state: the ring's sizes, the block being rendered, and what the streaming thread
// shares with the main thread. Written by output.cpp; the mixer reads the ramp length.
#include "music/music.h"

#include <atomic>
#include <cstdint>

struct PlatformThread;

constexpr int blockCount = 100;

struct OutputSizes {
    int32_t blockFrames;
    int32_t ringFrames;
    int32_t rampFrames;
};
// The sizes openOutput derives from a rate.
OutputSizes outputSizesFor(uint32_t rate);

// The player's one output: there is one sound device, one ring it loops and one streaming
// thread, so the output is a single record. The sizes are set by openOutput / openOffline;
// the rest by play, stop and the thread.
struct OutputState {
    uint32_t mixRate = 44100; // output frames per second
    int32_t blockFrames = 884;
    int32_t ringFrames = 88400;
    int32_t rampFrames = 128;
    float rampFramesReciprocal = 1.0f / 128.0f;
    // The next block to render: the streaming thread's, but atomic, since a test watches
    // the thread move it while the song is paused.
    std::atomic<int32_t> writeBlock{0};
    bool deviceOpen = false;
    int16_t* ring = nullptr; // the device may still loop it after stop
    Module* current = nullptr;
    PlatformThread* thread = nullptr;

    // What the streaming thread shares with the main thread; one writer each.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> rendering{false};
    std::atomic<bool> threadFinished{true};
    // Blocks rendered since the player started (for tests and the progress display).
    std::atomic<uint32_t> blocksRendered{0};

    // The device's 32-bit byte count, widened so that its wrap-around does not move the ring.
    uint32_t lastDevicePosition = 0;
    std::atomic<uint64_t> deviceBytes{0};
    // Order and row at the start of each block, for the progress display.
    std::atomic<int32_t> blockOrder[blockCount];
    std::atomic<int32_t> blockRow[blockCount];

    // Interactive playback (live.cpp). With a lead, the thread keeps only that many blocks
    // rendered ahead of the device instead of the whole ring, so that a pause, a mute or a
    // jump is heard promptly; 0 keeps the whole ring ahead, as the show plays.
    std::atomic<int32_t> leadBlocks{0};
    std::atomic<bool> paused{false};
    // Blocks the device has finished are cleared up to here (lead mode), so that a thread that
    // falls behind is heard as a gap, not as music from a ring ago.
    int32_t clearedBlock = 0;
    // Song ends passed before each block started, and each channel's loudest moment in it
    // (0..255) while metering is on.
    std::atomic<uint32_t> blockSongEnds[blockCount];
    std::atomic<bool> blockFinished[blockCount]; // the song had ended with looping off
    std::atomic<uint8_t> blockLevels[blockCount][32];
};

extern OutputState outputState;

// Turns a device byte count into the block it is playing.
int32_t playingBlockFor(uint64_t bytesPlayed);

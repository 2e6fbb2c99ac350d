#pragma once
// Interactive playback (live.cpp): what a player that takes keys asks of the streaming
// thread, the channel mutes and meters the mixer honours, and the map of one pass through
// the song that jumps and the time display use.
#include <atomic>
#include <cstdint>
#include <vector>

struct Module;
struct Voice;

// Where a jump to an order lands: what one pass through the song has there when it first
// reaches that order.
struct OrderEntry {
    bool reached;
    int32_t speed;
    int32_t bpm;
    int32_t globalVolume;
};

// One player takes keys at a time, for the one module playing: a single record. The flags
// are written by the main thread and read by the streaming thread; levels only by the
// streaming thread (mixVoices and renderBlock).
struct LiveState {
    std::atomic<int32_t> requestedOrder{-1};
    std::atomic<bool> looping{true};
    std::atomic<bool> ended{false}; // the song ended with looping off: ticks do nothing more
    std::atomic<uint32_t> songEnds{0};
    std::atomic<bool> metering{false};
    std::atomic<bool> muted[32];
    float levels[32]; // the block being rendered: each channel's loudest moment, 0..1
    void (*innerTick)(Module*) = nullptr;
    // The last mapSong: for which module, what each order starts with, and when a pass first
    // reaches each row ([order * 256 + row], -1 never).
    const Module* mapped = nullptr;
    OrderEntry orders[256];
    std::vector<int64_t> rowFrames;
};

extern LiveState liveState;

// The streaming thread's part, between two blocks: takes a requested jump to an order; true
// when it did, so that what was rendered ahead is rendered again.
bool takeOrderRequest(Module* module);
// After mixing a voice on the channel: its level near where it now plays, when metering.
void noteVoiceLevel(const Voice& voice, int32_t channel);

#pragma once
// The voices the mixer plays and the mixing itself: every voice is added into a float
// accumulator, which is then turned into 16-bit PCM.
#include "module.h"

#include <cstdint>

constexpr int voiceCount = 256;
constexpr int mixedVoiceCount = 64;

struct Voice {
    int32_t index;
    int32_t frequency;
    int32_t volume;
    int32_t panning;
    uint32_t startOffset;
    const Sample* sample;
    int32_t volumeLeft;
    int32_t volumeRight;
    uint32_t position;
    uint32_t positionFraction;
    uint32_t stepFraction;
    uint32_t step;
    int32_t direction;
    int32_t rampTargetLeft;
    int32_t rampTargetRight;
    int32_t currentLeft;
    int32_t currentRight;
    float rampStepLeft;
    float rampStepRight;
    int32_t rampFramesLeft;
};

// The mixer's working state. The player drives one sound output, so there is one set of
// voices, one accumulator they are mixed into and one choice of path: a single record.
struct MixerState {
    Voice voices[voiceCount];
    float* accumulator; // the ring's frames as floats, 16-byte aligned inside the allocation
    void* accumulatorAllocation;
    bool wideMixing; // the AVX2 path: asked of the processor once, tests may turn it off
    // Channels kept apart: a block of stereo floats for each of the 32 channels, which the mix
    // is then made of (null unless wanted before the song started).
    bool channelBlocksWanted;
    float* channelBlocks;
};

extern MixerState mixerState;

void mixVoices(float* buffer, int32_t frames);
// As mixVoices, but each channel's two voices (c and c + 32) into that channel's block, frames
// from offset on; the blocks are blockFloats floats apart.
void mixVoicesByChannel(float* blocks, size_t blockFloats, int32_t offset, int32_t frames, int32_t channels);
void convertToPcm16(int16_t* destination, const float* source, int32_t frames);
// Zeroes all voices and gives each its index and a step of 1.
void resetVoices();
// Turns the mixer's AVX2 path on (where the processor has it) or off; returns whether it is
// on. Both paths give the same output to the bit; the tests compare them.
bool setWideMixing(bool on);
// A zeroed accumulator of the given stereo frames; false, with none kept, when it cannot be
// allocated.
bool allocateAccumulator(int32_t frames);
// The blocks the channels are mixed into apart, when wanted; false, with none kept, when they
// cannot be allocated.
bool allocateChannelBlocks(int32_t blockFrames);
// Releases the accumulator and the channel blocks.
void releaseAccumulator();

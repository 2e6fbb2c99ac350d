// Audio output: the ring of blocks the device loops, the render step that runs the
// replayer's ticks between stretches of mixing, and the streaming thread that re-renders
// each block the device has finished. freeModule is here too: it must stop the thread before
// the module's samples go.
#include "internal/output.h"
#include "internal/live.h"
#include "internal/mixer.h"
#include "internal/module.h"
#include "internal/replayer.h"
#include "internal/stream.h"
#include "music/music.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

OutputState outputState;

namespace {
constexpr int32_t bufferMilliseconds = 1000;
constexpr uint32_t lowestRate = 8000;
constexpr uint32_t highestRate = 384000;

void applySizes(uint32_t rate)
{
    OutputState& o = outputState;
    const OutputSizes sizes = outputSizesFor(rate);
    o.mixRate = rate;
    o.blockFrames = sizes.blockFrames;
    o.ringFrames = sizes.ringFrames;
    o.rampFrames = sizes.rampFrames;
    o.rampFramesReciprocal = 1.0f / static_cast<float>(o.rampFrames);
}

bool usableRate(uint32_t rate) { return rate >= lowestRate && rate <= highestRate; }

void releaseRing()
{
    OutputState& o = outputState;
    std::free(o.ring);
    o.ring = nullptr;
}

// What play and startOffline do before rendering: the song back at its start, then fresh
// buffers. The ring is replaced, not reused, so a device still looping the old one is handed
// the new one before it is freed.
// Null, with nothing kept and no module current, when a buffer cannot be allocated.
int16_t* prepare(Module* m)
{
    OutputState& o = outputState;
    resetPlayState(m);
    auto* newRing = static_cast<int16_t*>(std::calloc(size_t(o.ringFrames) * 2, sizeof(int16_t)));
    const bool accumulatorReady = allocateAccumulator(o.ringFrames) && allocateChannelBlocks(o.blockFrames);
    if (!newRing || !accumulatorReady) {
        std::free(newRing);
        releaseAccumulator();
        return nullptr;
    }
    o.current = m;
    o.writeBlock = 0;
    for (int32_t b = 0; b < blockCount; ++b) {
        o.blockSongEnds[b].store(0, std::memory_order_relaxed);
        o.blockFinished[b].store(false, std::memory_order_relaxed);
    }
    o.blocksRendered.store(0, std::memory_order_release);
    o.deviceBytes.store(0, std::memory_order_release);
    o.lastDevicePosition = 0;
    o.clearedBlock = 0;
    return newRing;
}

int32_t nextBlock(int32_t block) { return block + 1 == blockCount ? 0 : block + 1; }

// Paused or ended: the block holds silence and the module stands still.
void silentBlock()
{
    OutputState& o = outputState;
    const Module* m = o.current;
    std::memset(o.ring + size_t(2) * o.writeBlock * o.blockFrames, 0, sizeof(int16_t) * 2 * size_t(o.blockFrames));
    o.blockOrder[o.writeBlock].store(m->orderPosition, std::memory_order_relaxed);
    o.blockRow[o.writeBlock].store(m->row, std::memory_order_relaxed);
    o.blockSongEnds[o.writeBlock].store(liveState.songEnds.load(std::memory_order_relaxed), std::memory_order_relaxed);
    o.blockFinished[o.writeBlock].store(liveState.ended.load(std::memory_order_relaxed), std::memory_order_relaxed);
    for (auto& level : o.blockLevels[o.writeBlock])
        level.store(0, std::memory_order_relaxed);
    o.writeBlock = nextBlock(o.writeBlock);
}

// A player that takes keys: only `lead` blocks are kept ahead of the one the device plays, so
// what it asks is heard that much later at most. Blocks the device has left are cleared, so
// that a thread that falls behind leaves a gap of silence rather than old music, and then
// starts again just after the device.
void keepLead(int32_t playing, int32_t lead)
{
    OutputState& o = outputState;
    for (; o.clearedBlock != playing; o.clearedBlock = nextBlock(o.clearedBlock))
        std::memset(o.ring + size_t(2) * o.clearedBlock * o.blockFrames, 0,
                    sizeof(int16_t) * 2 * size_t(o.blockFrames));
    // The device reads past the block it plays (SDL takes 1024 frames at a time): a jump is
    // rendered from the block after the next.
    auto ahead = [&] { return (o.writeBlock - playing + blockCount) % blockCount; };
    if (ahead() == 0 || ahead() > lead || takeOrderRequest(o.current))
        o.writeBlock = nextBlock(nextBlock(playing));
    const bool silent = o.paused.load(std::memory_order_acquire) || liveState.ended.load(std::memory_order_relaxed);
    while (ahead() < lead) {
        o.rendering.store(true, std::memory_order_release);
        if (silent)
            silentBlock();
        else
            renderBlock();
        o.rendering.store(false, std::memory_order_release);
    }
}

void streamingThread(void*)
{
    OutputState& o = outputState;
    while (!o.stopRequested.load(std::memory_order_acquire)) {
        const uint32_t position = platformAudioPosition();
        const uint64_t bytes =
            o.deviceBytes.load(std::memory_order_relaxed) + uint32_t(position - o.lastDevicePosition);
        o.lastDevicePosition = position;
        o.deviceBytes.store(bytes, std::memory_order_release);
        const int32_t playing = playingBlockFor(bytes);
        if (const int32_t lead = o.leadBlocks.load(std::memory_order_acquire); lead > 0) {
            keepLead(playing, lead);
            platformSleep(5);
            continue;
        }
        takeOrderRequest(o.current);
        while (o.writeBlock != playing) {
            o.rendering.store(true, std::memory_order_release);
            renderBlock();
            o.rendering.store(false, std::memory_order_release);
        }
        platformSleep(5);
    }
    o.threadFinished.store(true, std::memory_order_release);
}
}

OutputSizes outputSizesFor(uint32_t rate)
{
    OutputSizes s;
    s.blockFrames = static_cast<int32_t>((rate * 20 / 1000 + 3) & ~3u);
    s.ringFrames = (bufferMilliseconds / 20) * s.blockFrames * 2;
    s.rampFrames = static_cast<int32_t>(uint64_t(rate) * 128 / 44100);
    return s;
}

int32_t playingBlockFor(uint64_t bytesPlayed)
{
    const OutputState& o = outputState;
    const uint64_t frames = bytesPlayed / 4;
    const uint64_t ringPosition = frames % uint64_t(o.ringFrames);
    return static_cast<int32_t>(ringPosition / uint64_t(o.blockFrames));
}

bool openOutput(uint32_t rate)
{
    OutputState& o = outputState;
    if (!moduleSourceReady())
        return false;
    closeOutput();
    if (!usableRate(rate))
        return false;
    if (!platformAudioOpen(rate))
        return false;
    o.deviceOpen = true;
    applySizes(rate);
    resetVoices();
    return true;
}

bool openOffline(uint32_t rate)
{
    if (!usableRate(rate))
        return false;
    closeOutput();
    applySizes(rate);
    resetVoices();
    return true;
}

bool play(Module* m)
{
    OutputState& o = outputState;
    if (!m)
        return false;
    stop(m);
    // Without its buffers nothing could be rendered: no thread is started to wait for.
    int16_t* newRing = prepare(m);
    if (!newRing)
        return false;
    int16_t* oldRing = o.ring;
    o.ring = newRing;
    // A start at another order, asked for before play, is where the first block begins.
    takeOrderRequest(m);
    // With a lead only that much is rendered before the device starts; the rest of the ring
    // is silence the device never reaches while the thread keeps up.
    const int32_t lead = o.leadBlocks.load(std::memory_order_acquire);
    do
        renderBlock();
    while (o.writeBlock != 0 && o.writeBlock != lead);
    platformAudioPlayLoop(o.ring, static_cast<uint32_t>(o.ringFrames) * 4);
    std::free(oldRing);
    o.stopRequested.store(false, std::memory_order_release);
    o.threadFinished.store(false, std::memory_order_release);
    o.thread = platformStartThread(streamingThread, nullptr);
    if (!o.thread) {
        // The device would loop the same two seconds for ever.
        o.threadFinished.store(true, std::memory_order_release);
        releaseAccumulator();
        o.current = nullptr;
        return false;
    }
    return true;
}

bool startOffline(Module* m)
{
    OutputState& o = outputState;
    if (!m)
        return false;
    stop(m);
    int16_t* newRing = prepare(m);
    if (!newRing)
        return false;
    releaseRing();
    o.ring = newRing;
    return true;
}

bool stop(Module* m)
{
    OutputState& o = outputState;
    if (!m)
        return false;
    o.stopRequested.store(true, std::memory_order_release);
    while (o.rendering.load(std::memory_order_acquire)) { }
    if (o.thread) {
        while (!o.threadFinished.load(std::memory_order_acquire))
            platformSleep(50);
        platformJoinThread(o.thread);
        o.thread = nullptr;
    }
    releaseAccumulator();
    o.current = nullptr;
    return true;
}

bool freeModule(Module* m)
{
    if (!m)
        return false;
    while (outputState.rendering.load(std::memory_order_acquire)) { }
    stop(m);
    // Voices still point at this module's samples; nothing may mix them after this.
    for (Voice& v : mixerState.voices)
        if (v.sample && v.sample != &emptySample)
            v.sample = nullptr;
    releaseModule(m);
    return true;
}

void closeOutput()
{
    OutputState& o = outputState;
    // The thread renders into the ring; it must be gone before the ring is.
    if (o.current)
        stop(o.current);
    if (o.deviceOpen) {
        platformAudioReset();
        platformAudioClose();
        o.deviceOpen = false;
    }
    releaseRing();
}

const int16_t* renderBlock()
{
    OutputState& o = outputState;
    Module* m = o.current;
    if (!m || !o.ring || !mixerState.accumulator)
        return nullptr;
    float* block = mixerState.accumulator + size_t(2) * o.writeBlock * o.blockFrames;
    std::memset(block, 0, sizeof(float) * 2 * size_t(o.blockFrames));
    o.blockOrder[o.writeBlock].store(m->orderPosition, std::memory_order_relaxed);
    o.blockRow[o.writeBlock].store(m->row, std::memory_order_relaxed);
    o.blockSongEnds[o.writeBlock].store(liveState.songEnds.load(std::memory_order_relaxed), std::memory_order_relaxed);
    o.blockFinished[o.writeBlock].store(liveState.ended.load(std::memory_order_relaxed), std::memory_order_relaxed);
    const bool metering = liveState.metering.load(std::memory_order_relaxed);
    if (metering)
        std::fill(std::begin(liveState.levels), std::end(liveState.levels), 0.0f);
    // The channels' blocks, when kept, make the mix.
    const int32_t channels = m->channelCount < 32 ? m->channelCount : 32;
    float* const apart = mixerState.channelBlocks;
    const size_t blockFloats = size_t(2) * o.blockFrames;
    if (apart)
        std::memset(apart, 0, sizeof(float) * blockFloats * size_t(channels));
    int32_t done = 0;
    int32_t left = m->framesLeftInTick;
    while (done < o.blockFrames) {
        if (left <= 0) {
            m->tickHandler(m);
            left = m->framesPerTick > 0 ? m->framesPerTick : 1;
        }
        const int32_t n = left < o.blockFrames - done ? left : o.blockFrames - done;
        if (apart)
            mixVoicesByChannel(apart, blockFloats, done, n, channels);
        else
            mixVoices(block + 2 * done, n);
        done += n;
        left -= n;
    }
    m->framesLeftInTick = left;
    for (int32_t ch = 0; ch < 32; ++ch) {
        const float level = metering ? std::min(liveState.levels[ch], 1.0f) : 0.0f;
        o.blockLevels[o.writeBlock][ch].store(static_cast<uint8_t>(std::ceil(level * 255.0f)),
                                              std::memory_order_relaxed);
    }
    // The mix as the channels' blocks added in channel order, each sum rounded to float: the
    // same sums anyone adding the channels up in that order gets. A muted channel's voices
    // were mixed at a gain of 0: its block is silence once their ramp is done.
    for (int32_t c = 0; apart && c < channels; ++c) {
        const float* part = apart + size_t(c) * blockFloats;
        for (size_t k = 0; k < blockFloats; ++k)
            block[k] += part[k];
    }
    int16_t* out = o.ring + size_t(2) * o.writeBlock * o.blockFrames;
    convertToPcm16(out, block, o.blockFrames);
    o.writeBlock = o.writeBlock + 1 == blockCount ? 0 : o.writeBlock + 1;
    o.blocksRendered.fetch_add(1, std::memory_order_release);
    return out;
}

PlaybackPosition playbackPosition()
{
    const OutputState& o = outputState;
    const uint64_t bytes = o.deviceBytes.load(std::memory_order_acquire);
    const int32_t block = playingBlockFor(bytes);
    PlaybackPosition p{bytes / 4,
                       o.blockOrder[block].load(std::memory_order_relaxed),
                       o.blockRow[block].load(std::memory_order_relaxed),
                       o.blockSongEnds[block].load(std::memory_order_relaxed),
                       o.blockFinished[block].load(std::memory_order_relaxed),
                       {}};
    for (int32_t ch = 0; ch < 32; ++ch)
        p.levels[ch] = o.blockLevels[block][ch].load(std::memory_order_relaxed);
    return p;
}

int32_t outputBlockFrames() { return outputState.blockFrames; }

void setChannelBlocks(bool on) { mixerState.channelBlocksWanted = on; }

uint32_t renderedBlockCount() { return outputState.blocksRendered.load(std::memory_order_acquire); }

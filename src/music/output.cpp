// Audio output: the ring of blocks the device loops, the render step that runs the
// replayer's ticks between stretches of mixing, and the streaming thread that re-renders
// each block the device has finished.
#include "internal/output.h"
#include "internal/mixer.h"
#include "internal/module.h"
#include "internal/replayer.h"
#include "internal/stream.h"
#include "music/music.h"
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>

uint32_t mixRate = 44100;
int32_t blockFrames = 884;
int32_t ringFrames = 88400;
int32_t rampFrames = 128;
float rampFramesReciprocal = 1.0f / 128.0f;
int32_t writeBlock = 0;

std::atomic<bool> stopRequested{false};
std::atomic<bool> rendering{false};
std::atomic<bool> threadFinished{true};
std::atomic<uint32_t> blocksRendered{0};

namespace {
constexpr int32_t bufferMilliseconds = 1000;
constexpr uint32_t lowestRate = 8000;
constexpr uint32_t highestRate = 384000;

bool deviceOpen = false;
int16_t* ring = nullptr; // the device may still loop it after stop
float* accumulator = nullptr;
void* accumulatorAllocation = nullptr;
Module* current = nullptr;
PlatformThread* thread = nullptr;

// The device's 32-bit byte count, widened so that its wrap-around does not move the ring.
uint32_t lastDevicePosition = 0;
std::atomic<uint64_t> deviceBytes{0};
// Order and row at the start of each block, for the progress display.
std::atomic<int32_t> blockOrder[blockCount];
std::atomic<int32_t> blockRow[blockCount];

void applySizes(uint32_t rate)
{
    const OutputSizes sizes = outputSizesFor(rate);
    mixRate = rate;
    blockFrames = sizes.blockFrames;
    ringFrames = sizes.ringFrames;
    rampFrames = sizes.rampFrames;
    rampFramesReciprocal = 1.0f / static_cast<float>(rampFrames);
}

bool usableRate(uint32_t rate) { return rate >= lowestRate && rate <= highestRate; }

void releaseAccumulator()
{
    std::free(accumulatorAllocation);
    accumulatorAllocation = nullptr;
    accumulator = nullptr;
}

void releaseRing()
{
    std::free(ring);
    ring = nullptr;
}

// What play and startOffline do before rendering: the song back at its start, then fresh
// buffers. The ring is replaced, not reused, so a device still looping the old one is handed
// the new one before it is freed.
// Null, with nothing kept and no module current, when a buffer cannot be allocated.
int16_t* prepare(Module* m)
{
    resetPlayState(m);
    auto* newRing = static_cast<int16_t*>(std::calloc(size_t(ringFrames) * 2, sizeof(int16_t)));
    accumulatorAllocation = std::calloc(size_t(ringFrames) * 2 * sizeof(float) + 256, 1);
    if (!newRing || !accumulatorAllocation) {
        std::free(newRing);
        releaseAccumulator();
        return nullptr;
    }
    current = m;
    const uintptr_t address = reinterpret_cast<uintptr_t>(accumulatorAllocation);
    accumulator = reinterpret_cast<float*>((address + 15) & ~uintptr_t(15));
    writeBlock = 0;
    blocksRendered.store(0, std::memory_order_release);
    deviceBytes.store(0, std::memory_order_release);
    lastDevicePosition = 0;
    return newRing;
}

void streamingThread(void*)
{
    while (!stopRequested.load(std::memory_order_acquire)) {
        const uint32_t position = platformAudioPosition();
        const uint64_t bytes = deviceBytes.load(std::memory_order_relaxed) + uint32_t(position - lastDevicePosition);
        lastDevicePosition = position;
        deviceBytes.store(bytes, std::memory_order_release);
        const int32_t playing = playingBlockFor(bytes);
        while (writeBlock != playing) {
            rendering.store(true, std::memory_order_release);
            renderBlock();
            rendering.store(false, std::memory_order_release);
        }
        platformSleep(5);
    }
    threadFinished.store(true, std::memory_order_release);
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
    const uint64_t frames = bytesPlayed / 4;
    const uint64_t ringPosition = frames % uint64_t(ringFrames);
    return static_cast<int32_t>(ringPosition / uint64_t(blockFrames));
}

bool openOutput(uint32_t rate)
{
    if (!moduleSourceReady())
        return false;
    closeOutput();
    if (!usableRate(rate))
        return false;
    if (!platformAudioOpen(rate))
        return false;
    deviceOpen = true;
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
    if (!m)
        return false;
    stop(m);
    // Without its buffers nothing could be rendered: no thread is started to wait for.
    int16_t* newRing = prepare(m);
    if (!newRing)
        return false;
    int16_t* oldRing = ring;
    ring = newRing;
    do
        renderBlock();
    while (writeBlock != 0);
    platformAudioPlayLoop(ring, static_cast<uint32_t>(ringFrames) * 4);
    std::free(oldRing);
    stopRequested.store(false, std::memory_order_release);
    threadFinished.store(false, std::memory_order_release);
    thread = platformStartThread(streamingThread, nullptr);
    if (!thread) {
        // The device would loop the same two seconds for ever.
        threadFinished.store(true, std::memory_order_release);
        releaseAccumulator();
        current = nullptr;
        return false;
    }
    return true;
}

bool startOffline(Module* m)
{
    if (!m)
        return false;
    stop(m);
    int16_t* newRing = prepare(m);
    if (!newRing)
        return false;
    releaseRing();
    ring = newRing;
    return true;
}

bool stop(Module* m)
{
    if (!m)
        return false;
    stopRequested.store(true, std::memory_order_release);
    while (rendering.load(std::memory_order_acquire)) { }
    if (thread) {
        while (!threadFinished.load(std::memory_order_acquire))
            platformSleep(50);
        platformJoinThread(thread);
        thread = nullptr;
    }
    releaseAccumulator();
    current = nullptr;
    return true;
}

void closeOutput()
{
    // The thread renders into the ring; it must be gone before the ring is.
    if (current)
        stop(current);
    if (deviceOpen) {
        platformAudioReset();
        platformAudioClose();
        deviceOpen = false;
    }
    releaseRing();
}

const int16_t* renderBlock()
{
    Module* m = current;
    if (!m || !ring || !accumulator)
        return nullptr;
    float* block = accumulator + size_t(2) * writeBlock * blockFrames;
    std::memset(block, 0, sizeof(float) * 2 * size_t(blockFrames));
    blockOrder[writeBlock].store(m->orderPosition, std::memory_order_relaxed);
    blockRow[writeBlock].store(m->row, std::memory_order_relaxed);
    int32_t done = 0;
    int32_t left = m->framesLeftInTick;
    while (done < blockFrames) {
        if (left <= 0) {
            m->tickHandler(m);
            left = m->framesPerTick > 0 ? m->framesPerTick : 1;
        }
        const int32_t n = left < blockFrames - done ? left : blockFrames - done;
        mixVoices(block + 2 * done, n);
        done += n;
        left -= n;
    }
    m->framesLeftInTick = left;
    int16_t* out = ring + size_t(2) * writeBlock * blockFrames;
    convertToPcm16(out, block, blockFrames);
    writeBlock = writeBlock + 1 == blockCount ? 0 : writeBlock + 1;
    blocksRendered.fetch_add(1, std::memory_order_release);
    return out;
}

PlaybackPosition playbackPosition()
{
    const uint64_t bytes = deviceBytes.load(std::memory_order_acquire);
    const int32_t block = playingBlockFor(bytes);
    return {bytes / 4, blockOrder[block].load(std::memory_order_relaxed),
            blockRow[block].load(std::memory_order_relaxed)};
}

int32_t outputBlockFrames() { return blockFrames; }

uint32_t renderedBlockCount() { return blocksRendered.load(std::memory_order_acquire); }

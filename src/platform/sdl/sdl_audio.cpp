// Platform: Linux desktop, SDL2, the sound device.
// 16-bit stereo at the caller's rate, 1,024-frame device buffers. The SDL audio callback
// copies from the caller's ring in order, wrapping at its end, and counts the bytes it
// handed out; that count is the play position. No ring (before the first loop, after a
// reset): silence, and the position stands still.
// Limitations: one device; the ring is used in whole stereo frames (its size rounded down
// to a multiple of 4 bytes).
// Depends on: SDL2.
#include "platform/platform.h"
#include "platform/sdl/sdl_failure.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

namespace {
SDL_AudioDeviceID audioDevice = 0;
std::atomic<const uint8_t*> ring{nullptr};
std::atomic<uint32_t> ringBytes{0};
std::atomic<uint32_t> bytesPlayed{0};
uint32_t readOffset = 0; // touched by the audio callback only

void audioCallback(void*, Uint8* out, int len)
{
    const uint8_t* r = ring.load(std::memory_order_acquire);
    const uint32_t size = ringBytes.load(std::memory_order_acquire);
    if (!r || size == 0) {
        SDL_memset(out, 0, static_cast<size_t>(len));
        return;
    }
    uint32_t remaining = static_cast<uint32_t>(len);
    while (remaining > 0) {
        if (readOffset >= size)
            readOffset = 0;
        const uint32_t n = std::min(remaining, size - readOffset);
        SDL_memcpy(out, r + readOffset, n);
        out += n;
        readOffset += n;
        remaining -= n;
    }
    bytesPlayed.fetch_add(static_cast<uint32_t>(len), std::memory_order_release);
}
}

bool platformAudioOpen(uint32_t rate)
{
    platformAudioClose();
    sdlClearFailure();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        sdlRecordFailure();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    SDL_AudioSpec have{};
    audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audioDevice == 0)
        sdlRecordFailure();
    return audioDevice != 0;
}

void platformAudioPlayLoop(const void* buffer, uint32_t bytes)
{
    if (!audioDevice)
        return;
    SDL_LockAudioDevice(audioDevice);
    ring.store(static_cast<const uint8_t*>(buffer), std::memory_order_release);
    ringBytes.store(bytes & ~3u, std::memory_order_release);
    bytesPlayed.store(0, std::memory_order_release);
    readOffset = 0;
    SDL_UnlockAudioDevice(audioDevice);
    SDL_PauseAudioDevice(audioDevice, 0);
}

uint32_t platformAudioPosition() { return bytesPlayed.load(std::memory_order_acquire); }

void platformAudioReset()
{
    if (!audioDevice)
        return;
    SDL_PauseAudioDevice(audioDevice, 1);
    SDL_LockAudioDevice(audioDevice);
    ring.store(nullptr, std::memory_order_release);
    ringBytes.store(0, std::memory_order_release);
    SDL_UnlockAudioDevice(audioDevice);
}

void platformAudioClose()
{
    if (!audioDevice)
        return;
    platformAudioReset();
    SDL_CloseAudioDevice(audioDevice);
    audioDevice = 0;
}

// The headless backend's controls, with no GL in them: the clock, the dialog's answer, the
// events, the audio device and the frame-rate clock move only when the caller says so.
// A GL half (headless_gl.cpp, or headless_gles.cpp in the gl11 tests) makes the context they
// present into and calls in here through controls.h; nothing here calls a GL half.
#include "platform/headless/controls.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

namespace {

// What the caller set, one record per concern, one instance each: a process runs one headless
// backend, as it opens one window. Only this file touches them.

// The clock: set by the caller, or moved on by each presented frame at a fixed frame rate.
// The ticks are read by the music player's streaming thread too, hence atomic.
struct HeadlessClock {
    std::atomic<uint32_t> ticks{0};
    double frameRate = 0; // 0: the clock moves only when set
    uint32_t frameRateStartTicks = 0;
    uint64_t frameRateFrames = 0;
};
HeadlessClock clockState;

// The settings dialog's answer: whether it could be shown, and the word it gives.
struct HeadlessDialog {
    uint32_t word = 0;
    bool shown = false;
};
HeadlessDialog dialogState;

// The audio device: whether it opens, the ring it plays and its play position, which the
// caller moves (the streaming thread reads it, hence atomic).
struct HeadlessAudio {
    bool available = true;
    const void* ring = nullptr;
    uint32_t ringBytes = 0;
    std::atomic<uint32_t> position{0};
};
HeadlessAudio audioState;

// The window: its forced size and supersampling, the frames presented, the callback after
// each, and the events waiting for the show.
struct HeadlessWindow {
    int forcedWidth = 0;
    int forcedHeight = 0;
    int supersample = 1;
    uint64_t framesPresented = 0;
    HeadlessFrameFn frameCallback = nullptr;
    void* frameCallbackUser = nullptr;
    std::deque<PlatformEvent> events;
};
HeadlessWindow windowState;

} // namespace

void headlessWindowSize(int* width, int* height)
{
    if (windowState.forcedWidth > 0 && windowState.forcedHeight > 0) {
        *width = windowState.forcedWidth;
        *height = windowState.forcedHeight;
    }
}

void headlessWindowOpened() { windowState.framesPresented = 0; }

void headlessSetTicks(uint32_t ms) { clockState.ticks.store(ms, std::memory_order_release); }

void headlessSetDialogResult(uint32_t optionFlags, bool shown)
{
    dialogState.word = optionFlags;
    dialogState.shown = shown;
}

void headlessSetAudioAvailable(bool available) { audioState.available = available; }

void headlessAdvanceAudio(uint32_t bytes) { audioState.position.fetch_add(bytes, std::memory_order_acq_rel); }

const void* headlessAudioRing(uint32_t* bytes)
{
    if (bytes)
        *bytes = audioState.ringBytes;
    return audioState.ring;
}

void headlessQueueEvent(int event) { windowState.events.push_back(static_cast<PlatformEvent>(event)); }

uint64_t headlessFramesPresented() { return windowState.framesPresented; }

void headlessSetFrameRate(double fps)
{
    clockState.frameRate = fps;
    clockState.frameRateStartTicks = clockState.ticks.load(std::memory_order_acquire);
    clockState.frameRateFrames = 0;
}

void headlessSetFrameCallback(HeadlessFrameFn fn, void* user)
{
    windowState.frameCallback = fn;
    windowState.frameCallbackUser = user;
}

void headlessSetWindowSize(int width, int height)
{
    windowState.forcedWidth = width;
    windowState.forcedHeight = height;
}

void headlessSetSupersample(int k) { windowState.supersample = std::clamp(k, 1, 4); }

int headlessSupersample() { return windowState.supersample; }

uint32_t platformTicks() { return clockState.ticks.load(std::memory_order_acquire); }

void platformSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void platformErrorBox(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s", caption, text);
    std::fflush(stderr);
}

void platformExit(int code) { std::exit(code); }

bool platformSettingsDialog(uint32_t* optionFlags)
{
    if (!dialogState.shown)
        return false;
    if (dialogState.word != 0)
        *optionFlags = dialogState.word;
    return true;
}

void platformScreenSize(int* width, int* height)
{
    *width = 1024;
    *height = 768;
}

void platformSwapBuffers()
{
    // A pbuffer has one colour buffer: what was drawn stays, as the show's trails expect.
    ++windowState.framesPresented;
    // The callback sees the clock as the frame saw it; then the clock moves to the next frame.
    if (windowState.frameCallback &&
        !windowState.frameCallback(windowState.framesPresented, windowState.frameCallbackUser))
        windowState.events.push_front(PlatformEvent::keyDown);
    if (clockState.frameRate > 0) {
        ++clockState.frameRateFrames;
        const auto ms = static_cast<uint64_t>(
            static_cast<double>(clockState.frameRateFrames) * 1000.0 / clockState.frameRate + 0.5);
        clockState.ticks.store(clockState.frameRateStartTicks + static_cast<uint32_t>(ms), std::memory_order_release);
    }
}

PlatformEvent platformPollEvent()
{
    if (windowState.events.empty())
        return PlatformEvent::none;
    const PlatformEvent e = windowState.events.front();
    windowState.events.pop_front();
    return e;
}

bool platformAudioOpen(uint32_t) { return audioState.available; }

void platformAudioPlayLoop(const void* ring, uint32_t bytes)
{
    audioState.ring = ring;
    audioState.ringBytes = bytes;
    audioState.position.store(0, std::memory_order_release);
}

uint32_t platformAudioPosition() { return audioState.position.load(std::memory_order_acquire); }

void platformAudioReset()
{
    audioState.ring = nullptr;
    audioState.ringBytes = 0;
}

void platformAudioClose() { platformAudioReset(); }

struct PlatformThread {
    std::thread thread;
};

PlatformThread* platformStartThread(void (*fn)(void*), void* arg)
{
    auto* t = new PlatformThread;
    t->thread = std::thread(fn, arg);
    return t;
}

void platformJoinThread(PlatformThread* thread)
{
    if (!thread)
        return;
    if (thread->thread.joinable())
        thread->thread.join();
    delete thread;
}

// The headless backend's controls, with no GL in them: the clock, the dialog's answer, the
// events, the audio device and the frame-rate clock move only when the caller says so.
// A GL half (headless.cpp, or headless_gles.cpp in the gl11 tests) makes the context they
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
std::atomic<uint32_t> ticks{0};
uint32_t dialogWord = 0;
bool dialogShown = false;
bool audioAvailable = true;
const void* audioRing = nullptr;
uint32_t audioRingBytes = 0;
std::atomic<uint32_t> audioPosition{0};
std::deque<PlatformEvent> events;
uint64_t framesPresented = 0;
double frameRate = 0;
uint32_t frameRateStartTicks = 0;
uint64_t frameRateFrames = 0;
HeadlessFrameFn frameCallback = nullptr;
void* frameCallbackUser = nullptr;
int forcedWidth = 0;
int forcedHeight = 0;
int supersample = 1;
}

void headlessWindowSize(int* width, int* height)
{
    if (forcedWidth > 0 && forcedHeight > 0) {
        *width = forcedWidth;
        *height = forcedHeight;
    }
}

void headlessWindowOpened() { framesPresented = 0; }

void headlessSetTicks(uint32_t ms) { ticks.store(ms, std::memory_order_release); }

void headlessSetDialogResult(uint32_t optionFlags, bool shown)
{
    dialogWord = optionFlags;
    dialogShown = shown;
}

void headlessSetAudioAvailable(bool available) { audioAvailable = available; }

void headlessAdvanceAudio(uint32_t bytes) { audioPosition.fetch_add(bytes, std::memory_order_acq_rel); }

const void* headlessAudioRing(uint32_t* bytes)
{
    if (bytes)
        *bytes = audioRingBytes;
    return audioRing;
}

void headlessQueueEvent(int event) { events.push_back(static_cast<PlatformEvent>(event)); }

uint64_t headlessFramesPresented() { return framesPresented; }

void headlessSetFrameRate(double fps)
{
    frameRate = fps;
    frameRateStartTicks = ticks.load(std::memory_order_acquire);
    frameRateFrames = 0;
}

void headlessSetFrameCallback(HeadlessFrameFn fn, void* user)
{
    frameCallback = fn;
    frameCallbackUser = user;
}

void headlessSetWindowSize(int width, int height)
{
    forcedWidth = width;
    forcedHeight = height;
}

void headlessSetSupersample(int k) { supersample = std::clamp(k, 1, 4); }

int headlessSupersample() { return supersample; }

uint32_t platformTicks() { return ticks.load(std::memory_order_acquire); }

void platformSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void platformErrorBox(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s", caption, text);
    std::fflush(stderr);
}

void platformExit(int code) { std::exit(code); }

bool platformSettingsDialog(uint32_t* optionFlags)
{
    if (!dialogShown)
        return false;
    if (dialogWord != 0)
        *optionFlags = dialogWord;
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
    ++framesPresented;
    // The callback sees the clock as the frame saw it; then the clock moves to the next frame.
    if (frameCallback && !frameCallback(framesPresented, frameCallbackUser))
        events.push_front(PlatformEvent::keyDown);
    if (frameRate > 0) {
        ++frameRateFrames;
        const auto ms = static_cast<uint64_t>(static_cast<double>(frameRateFrames) * 1000.0 / frameRate + 0.5);
        ticks.store(frameRateStartTicks + static_cast<uint32_t>(ms), std::memory_order_release);
    }
}

PlatformEvent platformPollEvent()
{
    if (events.empty())
        return PlatformEvent::none;
    const PlatformEvent e = events.front();
    events.pop_front();
    return e;
}

bool platformAudioOpen(uint32_t) { return audioAvailable; }

void platformAudioPlayLoop(const void* ring, uint32_t bytes)
{
    audioRing = ring;
    audioRingBytes = bytes;
    audioPosition.store(0, std::memory_order_release);
}

uint32_t platformAudioPosition() { return audioPosition.load(std::memory_order_acquire); }

void platformAudioReset()
{
    audioRing = nullptr;
    audioRingBytes = 0;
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

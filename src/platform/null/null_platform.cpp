// The null backend: platform.h with no window system, no sound device, no threads and no wall
// clock, for programs that only load and render music offline (the XM fuzzer) and for tests
// that need no GL.
//
// - Time: platformTicks reads a clock that stands still until the caller sets it
//   (nullSetTicks) or something sleeps: platformSleep moves it on by the time asked and
//   returns at once, so a wait for time to pass ends without waiting.
// - Window: platformOpenWindow fails with classFailed (there is no window system at all, as
//   when a display cannot be opened), so nothing draws; the sizes are 0 x 0, there are no
//   events, and swapping and closing do nothing.
// - Sound: platformAudioOpen fails as on a machine without a sound card, so openOutput fails
//   and play is never reached; offline rendering (openOffline, startOffline, renderBlock)
//   needs no device and works. The other audio calls do nothing; the position stays 0.
// - Threads: platformStartThread fails (null), so a play that got this far fails cleanly
//   instead of leaving a device looping two seconds for ever.
// - Dialog: none can be shown; the settings word stays as it was.
// - Errors: platformLastError is 0; platformLastErrorText names what this backend lacks after
//   a window or sound device was refused. The error box writes to standard error.
#include "platform/null/null.h"
#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<uint32_t> ticks{0};
const char* lastErrorText = "";
}

void nullSetTicks(uint32_t ms) { ticks.store(ms, std::memory_order_release); }

uint32_t platformTicks() { return ticks.load(std::memory_order_acquire); }

void platformSleep(uint32_t milliseconds) { ticks.fetch_add(milliseconds, std::memory_order_acq_rel); }

int platformLastError() { return 0; }

const char* platformLastErrorText() { return lastErrorText; }

void platformErrorBox(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }

void platformExit(int code) { std::exit(code); }

bool platformSettingsDialog(uint32_t*) { return false; }

PlatformWindowResult platformOpenWindow(bool, int, int)
{
    lastErrorText = "no window system (null platform)";
    return PlatformWindowResult::classFailed;
}

void platformPictureSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
}

void platformScreenSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
}

void platformSwapBuffers() { }

PlatformEvent platformPollEvent() { return PlatformEvent::none; }

void platformCloseWindow() { }

bool platformAudioOpen(uint32_t)
{
    lastErrorText = "no sound device (null platform)";
    return false;
}

void platformAudioPlayLoop(const void*, uint32_t) { }

uint32_t platformAudioPosition() { return 0; }

void platformAudioReset() { }

void platformAudioClose() { }

PlatformThread* platformStartThread(void (*)(void*), void*) { return nullptr; }

void platformJoinThread(PlatformThread*) { }

// The null backend: platform.h with no window system, no sound device, no threads and no wall
// clock, wherever no device is needed: the XM fuzzer and qorvelint-xm-bench, which only load
// and render music offline. It is also the template a new backend starts from: every function
// of platform.h in platform.h's order, each with what a real backend does there and what this
// one does instead.
//
// Rendering music offline (openOffline, startOffline, renderBlock) needs nothing here; play
// fails cleanly at platformAudioOpen. Nothing draws: platformOpenWindow fails as when no
// display can be opened.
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

// ---- time -------------------------------------------------------------------------

// Real: a monotonic millisecond clock (SDL_GetTicks, timeGetTime). Null: stands still until
// nullSetTicks or a sleep moves it.
uint32_t platformTicks() { return ticks.load(std::memory_order_acquire); }

// Real: blocks the thread. Null: moves the clock on by the time asked and returns at once.
void platformSleep(uint32_t milliseconds) { ticks.fetch_add(milliseconds, std::memory_order_acq_rel); }

// ---- errors and process -----------------------------------------------------------

// Real: the system's code for the last failure (errno, GetLastError, EGL's). Null: none, 0.
int platformLastError() { return 0; }

// Real: the library's words for it (SDL_GetError). Null: what this backend lacks, once refused.
const char* platformLastErrorText() { return lastErrorText; }

// Real: a modal box with one OK button. Null: the message on standard error.
void platformErrorBox(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }

// Real: ends the process after the backend's own cleanup. Null: nothing to clean, so exit.
void platformExit(int code) { std::exit(code); }

// ---- settings dialog --------------------------------------------------------------

// Real: the dialog built from platform/settings_dialog.h's control table. Null: none can be
// shown, the word stays as it was.
bool platformSettingsDialog(uint32_t*) { return false; }

// ---- window and GL context ----------------------------------------------------------

// Real: a window with a current GL context, full screen or centred. Null: no window system,
// classFailed as when no display can be opened.
PlatformWindowResult platformOpenWindow(bool, int, int)
{
    lastErrorText = "no window system (null platform)";
    return PlatformWindowResult::classFailed;
}

// Real: the size the show draws into (the drawable, or the scaler's framebuffer). Null: 0 x 0.
void platformPictureSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
}

// Real: the primary screen's size, for centring and full screen. Null: 0 x 0.
void platformScreenSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
}

// Real: presents the back buffer (through the scaler when full screen). Null: nothing drawn.
void platformSwapBuffers() { }

// Real: takes one pending window event without waiting. Null: there are none.
PlatformEvent platformPollEvent() { return PlatformEvent::none; }

// Real: releases the context and restores the desktop mode. Null: nothing was opened.
void platformCloseWindow() { }

// ---- audio device -----------------------------------------------------------------

// Real: opens 16-bit stereo PCM at the rate. Null: fails as on a machine without a sound card,
// so openOutput fails and play is never reached.
bool platformAudioOpen(uint32_t)
{
    lastErrorText = "no sound device (null platform)";
    return false;
}

// Real: loops the caller's ring endlessly from its start. Null: never reached (no device).
void platformAudioPlayLoop(const void*, uint32_t) { }

// Real: bytes played since the loop started, wrapping at 2^32. Null: 0.
uint32_t platformAudioPosition() { return 0; }

// Real: stops playback, the device stays open. Null: nothing plays.
void platformAudioReset() { }

// Real: closes the device. Null: none was opened.
void platformAudioClose() { }

// ---- threads ----------------------------------------------------------------------

// Real: starts fn(arg) at time-critical priority. Null: fails (null), so a play that got this
// far fails cleanly instead of leaving a device looping for ever.
PlatformThread* platformStartThread(void (*)(void*), void*) { return nullptr; }

// Real: waits for the thread and releases it. Null: none was started.
void platformJoinThread(PlatformThread*) { }

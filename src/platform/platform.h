#pragma once
// The only door to the operating system. Everything above src/platform/ is portable
// C++ that calls these free functions; each backend (sdl, win32, web, headless, null)
// implements all of them and an executable links exactly one. null/null_platform.cpp is the
// one to copy when starting a new backend.
#include <cstdint>

// ---- time -------------------------------------------------------------------------
// Milliseconds since some fixed point; wraps around at 2^32.
uint32_t platformTicks();
void platformSleep(uint32_t milliseconds);

// ---- errors and process -----------------------------------------------------------
// The operating system's error code for the failure just reported (GetLastError on
// Windows); 0 where the platform gives none.
int platformLastError();
// The platform's own words for the failure just reported (SDL's error text, say), or an
// empty string where it has none. Read after platformLastError.
const char* platformLastErrorText();
// A modal message box with one OK button and no owner; standard error where none can be shown.
void platformErrorBox(const char* caption, const char* text);
[[noreturn]] void platformExit(int code);

// ---- settings dialog --------------------------------------------------------------
// Runs the settings dialog modally and writes its result word to *optionFlags
// (left untouched when the viewer cancels). Returns false when no dialog could be shown.
bool platformSettingsDialog(uint32_t* optionFlags);

// ---- window and GL context ----------------------------------------------------------
enum class PlatformWindowResult { ok, classFailed, contextFailed };
// Opens the show's window with a current GL context: double buffered RGBA with a 16-bit
// depth buffer, client area width x height, full screen or centred on the primary screen.
PlatformWindowResult platformOpenWindow(bool fullscreen, int width, int height);
// Size in pixels of the picture the show draws into: the size asked for, except where
// the backend was told otherwise (the headless backend renders at any size).
void platformPictureSize(int* width, int* height);
// Size of the primary screen in pixels.
void platformScreenSize(int* width, int* height);
void platformSwapBuffers();
// contextLost: the GL context was taken away under the show (a browser's WebGL after a
// graphics driver reset), with its textures and lists; the window layer makes it the fatal
// error, with the platform's reason in platformLastErrorText.
enum class PlatformEvent { none, keyDown, closeRequested, other, contextLost };
// Removes and handles at most one pending event; never waits.
PlatformEvent platformPollEvent();
// Releases the GL context and restores the desktop display mode; the window may stay.
void platformCloseWindow();

// ---- audio device -----------------------------------------------------------------
// 16-bit stereo PCM at the given rate. False when there is no device.
bool platformAudioOpen(uint32_t rate);
// Plays ring[0 .. bytes) as one endlessly looping buffer, from its start. The memory
// stays the caller's and must live until platformAudioReset or platformAudioClose.
void platformAudioPlayLoop(const void* ring, uint32_t bytes);
// Bytes played since platformAudioPlayLoop, as a 32-bit count that may wrap.
uint32_t platformAudioPosition();
// Stops playback; the device stays open.
void platformAudioReset();
void platformAudioClose();

// ---- threads ----------------------------------------------------------------------
struct PlatformThread;
// Starts fn(arg) on a new thread at time-critical priority (as high as the system allows).
PlatformThread* platformStartThread(void (*fn)(void*), void* arg);
// Waits for the thread to end and releases it.
void platformJoinThread(PlatformThread* thread);

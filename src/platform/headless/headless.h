#pragma once
// Controls of the headless backend, for tests and the capture tool: the clock and the
// audio device move only when the caller says so, and frames are read back from GL.
// Each GL half (headless_gl.cpp, headless_gles.cpp) defines the last two; controls.cpp the rest.
// The capture tool's read-back is in platform/headless_gl/readback.h.
#include <cstdint>
#include <vector>

// ---- controls (controls.cpp) -------------------------------------------------------
// Sets the value platformTicks() returns.
void headlessSetTicks(uint32_t ms);
// Answers for the settings dialog: the word it writes, and whether a dialog "can be shown".
void headlessSetDialogResult(uint32_t optionFlags, bool shown = true);
// When false, platformAudioOpen fails as with no sound device.
void headlessSetAudioAvailable(bool available);
// Moves the audio device's play position forward.
void headlessAdvanceAudio(uint32_t bytes);
// The ring last handed to platformAudioPlayLoop, or null.
const void* headlessAudioRing(uint32_t* bytes);
// Events that platformPollEvent returns, one per call, before it returns none.
void headlessQueueEvent(int event); // a PlatformEvent value
// Number of platformSwapBuffers calls since the window opened.
uint64_t headlessFramesPresented();
// Frame-rate clock: after the n-th platformSwapBuffers since this call the clock reads
// start + round(n * 1000 / fps) milliseconds (fps <= 0: off).
void headlessSetFrameRate(double fps);
// Called on every platformSwapBuffers with the number of frames presented so far
// (1 for the first); returning false ends the show as a key press would.
using HeadlessFrameFn = bool (*)(uint64_t frame, void* user);
void headlessSetFrameCallback(HeadlessFrameFn fn, void* user);
// The show's window opens at this size whatever the settings word says (0 x 0: as asked).
void headlessSetWindowSize(int width, int height);
// The desktop GL half draws the show at k times the window's size each way and averages it
// down before each read (headless_gl/supersample.h); 1 to 4, default 1. The ES half draws at 1
// whatever is set.
void headlessSetSupersample(int k);

// ---- GL (either GL half) -----------------------------------------------------------
// Opens the off-screen context without going through the show's window code.
bool headlessInitGl(int width, int height);
// The last frame drawn (the back buffer), RGBA, top row first.
std::vector<uint8_t> headlessReadPixels(int* width, int* height);

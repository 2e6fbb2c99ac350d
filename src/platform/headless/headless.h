#pragma once
// Controls of the headless backend, for tests and the capture tool: the clock and the
// audio device move only when the caller says so, and frames are read back from GL.
#include <cstdint>
#include <vector>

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
// The last frame drawn (the back buffer), RGBA, top row first.
std::vector<uint8_t> headlessReadPixels(int* width, int* height);
// Opens the off-screen context without going through the show's window code.
bool headlessInitGl(int width, int height);
// Frame-rate clock: after the n-th platformSwapBuffers since this call the clock reads
// start + round(n * 1000 / fps) milliseconds (fps <= 0: off).
void headlessSetFrameRate(double fps);
// Called on every platformSwapBuffers with the number of frames presented so far
// (1 for the first); returning false ends the show as a key press would.
using HeadlessFrameFn = bool (*)(uint64_t frame, void* user);
void headlessSetFrameCallback(HeadlessFrameFn fn, void* user);
// Read-back that keeps the renderer drawing: each frame is copied into a pixel buffer object
// and handed over a frame later still mapped, so the receiver can turn it into what it writes
// on another thread while the next frames are drawn, and gives the buffer back when done.
// Where the GL has no pixel buffer objects (before 2.1, without the extension) each frame is
// read at once with glReadPixels into one of as many plain buffers, handed over the same way.
// Frames arrive in the order drawn, each exactly the pixels of its own frame: BGRA (the
// pbuffer's own order, so no conversion), rows bottom-up as GL keeps them.
struct HeadlessFrame {
    const uint8_t* bottomUpBgra;
    int width;
    int height;
    int buffer; // to give back with headlessReleaseReadback
};
// Called on the GL thread. Returning false refuses the frame; its buffer is not given back then.
using HeadlessPixelsFn = bool (*)(const HeadlessFrame& frame, void* user);
enum class HeadlessReadback { off, plain, pixelBuffers };
// Starts handing frames to fn through `buffers` (2 to 8) buffers; needs the context open
// (call it from the frame callback). Returns the path taken.
HeadlessReadback headlessStartReadback(int buffers, HeadlessPixelsFn fn, void* user);
// Starts the read-back of the frame just drawn and hands over the frames before it; when every
// buffer is out it waits for one to be given back. False when fn refused a frame.
bool headlessQueueReadback();
// From any thread: the receiver is done with the buffer.
void headlessReleaseReadback(int buffer);
// Hands over every frame still waiting, waits until every buffer is given back, and stops.
// Closing the window does the same, so no frame that was queued is lost. False when fn refused one.
bool headlessFinishReadback();
// The show's window opens at this size whatever the settings word says (0 x 0: as asked).
void headlessSetWindowSize(int width, int height);

#pragma once
// The headless backend's read-back for the capture tool, on the desktop GL half (headless_gl.cpp);
// the gl11 tests' ES half has none.
#include <cstdint>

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
// For benchmarks: with timing on, each read-back first waits for the frame's drawing to finish
// (glFinish), then times the supersampling filter (up to a second glFinish) and the read
// (glReadPixels; on a GL that copies into a pixel buffer object later, only the call), in wall
// time and in the process's CPU time (every thread: Mesa's rasteriser threads too), and the
// time the renderer waited with every buffer out.
struct HeadlessReadbackTimes {
    int64_t frames = 0;
    double filterSeconds = 0;
    double readSeconds = 0;
    double filterCpu = 0;
    double readCpu = 0;
    double waitSeconds = 0; // waiting for the receiver to give a buffer back
};
void headlessTimeReadback(bool on);
HeadlessReadbackTimes headlessReadbackTimes();
// Waits until everything drawn so far is drawn (glFinish): a render-only benchmark ends each
// frame with it, as a read-back would, so that it times the drawing of each frame in full.
void headlessFinishDrawing();

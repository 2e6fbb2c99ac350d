#pragma once
// The show rendered off-screen at a fixed frame rate: the real run sequence on the
// headless backend, with the clock following the frames instead of the wall. Tests and
// the capture tool see every show frame as it is presented.
#include <cstdint>

struct OffscreenOptions {
    int width = 1280;
    int height = 720;
    double fps = 60.0;
    bool sound = false;
    int supersample = 1; // the picture drawn at K x the size, averaged down before it is read
};

// Called after each show frame is presented (frame 0 at show time 0); read the picture
// with headlessReadPixels. Returning false ends the show after this frame.
using OffscreenFrameFn = bool (*)(int64_t frame, float showTime, void* user);

// Runs the whole show once; returns runShow's exit code. One show per process.
int renderShowOffscreen(const OffscreenOptions& options, OffscreenFrameFn onFrame, void* user);

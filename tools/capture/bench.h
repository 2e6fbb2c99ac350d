#pragma once
// The render-only pass of --bench: the same show, the same range and the same sound, with no
// read-back and no output, for the capture's speed to be compared with.
#include "capture/options.h"
#include "offscreen/offscreen.h"

#include <chrono>
#include <cstdint>

struct PassFigures {
    int64_t frames = 0;
    double seconds = 0;
    double cpuSeconds = 0;
};

// The same figures for the frames written alone (from --from on), which both passes time the
// same way: wall and process CPU (every thread, ffmpeg not) from the end of the frame before the
// first to the end of the last.
struct RangeClock {
    PassFigures figures;
    std::chrono::steady_clock::time_point wallStart;
    double cpuStart = 0;
};
void startRangeClock(RangeClock* c);
void stopRangeClock(RangeClock* c, int64_t frames);

// Renders frames 0 to lastFrame in a child process: the show runs once per process, so this
// must come before the capture itself touches GL (the child is then forked without driver
// threads). False when it failed (it said why) or was interrupted; *exitCode is then what the
// capture exits with: 2 for a picture larger than the GL can draw, 1 for any other failure.
// range: the frames written alone, frames firstFrame to lastFrame.
bool renderOnlyPass(const Options& options, int64_t firstFrame, int64_t lastFrame, const OffscreenOptions& show,
                    PassFigures* figures, PassFigures* range, int* exitCode);

#pragma once
// What a finished capture cost, printed at its end: the time, the rate, the CPU time of the
// capture and of ffmpeg, the read-back path taken, and with --bench the render-only pass beside it.
#include "capture/bench.h"
#include "capture/options.h"
#include "platform/headless_gl/readback.h"

#include <cstdint>

struct CaptureFigures {
    int64_t written = 0;      // frames written
    int64_t rendered = 0;     // show frames rendered, written or not
    double seconds = 0;       // wall time from the first frame to the output's end
    double renderedAfter = 0; // wall time until the last frame was drawn
    double ffmpegSeconds = 0; // CPU time of the ffmpeg processes
    HeadlessReadback readback = HeadlessReadback::off;
    HeadlessReadbackTimes readbackTimes; // with --bench
    PassFigures range;                   // with --bench: the frames written, wall and CPU without ffmpeg
    bool interrupted = false;
};

// renderOnly: the --bench pass's figures, or null; renderOnlyRange: its figures for the frames
// written alone.
void printSummary(const Options& options, const CaptureFigures& capture, const PassFigures* renderOnly,
                  const PassFigures* renderOnlyRange);

#pragma once
// The render-only pass of --bench: the same show, the same range and the same sound, with no
// read-back and no output, for the capture's speed to be compared with.
#include "capture/options.h"
#include "offscreen/offscreen.h"

#include <cstdint>

struct PassFigures {
    int64_t frames = 0;
    double seconds = 0;
    double cpuSeconds = 0;
};

// Renders frames 0 to lastFrame in a child process: the show runs once per process, so this
// must come before the capture itself touches GL (the child is then forked without driver
// threads). False when it failed (it said why) or was interrupted; *exitCode is then what the
// capture exits with: 2 for a picture larger than the GL can draw, 1 for any other failure.
bool renderOnlyPass(const Options& options, int64_t lastFrame, const OffscreenOptions& show, PassFigures* figures,
                    int* exitCode);

#pragma once
// How far a pass over the frames has come, on standard error. On a terminal a bar redrawn in
// place; elsewhere (a log file, CI) a plain line every few seconds and one at the end, so a log
// holds a few readable lines instead of one line of hundreds of redrawn bars.
#include <chrono>
#include <cstdint>
#include <string>

struct Progress {
    const char* what = ""; // before the figures: "render  ", "capture " or ""
    std::string size;      // after them: the size rendered at and the samples a pixel
    int64_t total = 0;     // frames in the pass
    std::chrono::steady_clock::time_point started;
    bool terminal = false;
    double lastLine = 0; // seconds after started of the last plain line
};

// Seconds between two plain lines.
constexpr double progressLineSeconds = 5;

Progress startProgress(const char* what, int64_t total, std::string size);
// Frame `frame` (from 0) at show time t is done; `last` ends the pass.
void showProgress(Progress* p, int64_t frame, float t, bool last);
// What goes before a message after the progress: a line break where the bar may be mid-line.
const char* afterProgress(const Progress& p);

double secondsSince(std::chrono::steady_clock::time_point t);

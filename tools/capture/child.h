#pragma once
// The ffmpeg processes the capture feeds. Each runs in a process group of its own: a Ctrl-C at
// the terminal then reaches only the capture, which finishes the file through them instead of
// losing it with them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

// The encoders take the time the renderer leaves: on a machine whose cores the renderer keeps
// busy (Mesa's software rasteriser spreads over all of them) they run in its gaps and while it
// waits for a free buffer, instead of taking turns with it frame by frame. The capture's own
// writer thread runs at the same priority.
constexpr int encoderNice = 10;

struct Child {
    pid_t pid = -1;
    int input = -1; // the write end of its standard input, or -1
};

// Starts argv[0], looked up on PATH, with standard input a pipe (when withInput) or /dev/null.
// False with errno set when it cannot be started.
bool startChild(const std::vector<std::string>& argv, bool withInput, Child* child);
// Writes all of data to its standard input. False with errno set when it stopped reading
// (EPIPE when it is gone).
bool writeToChild(const Child& child, const uint8_t* data, size_t size);
// Closes its standard input and waits for it. Returns "" when it exited with 0, otherwise what
// happened ("exited with code 1", "was killed by signal 9"); adds its CPU time to *cpuSeconds.
std::string finishChild(Child* child, double* cpuSeconds);

// User and system time of a process's usage, in seconds.
double cpuSecondsOf(const rusage& usage);

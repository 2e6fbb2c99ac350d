#pragma once
// The writer thread: takes the frames from the renderer in order, turns each read-back buffer
// into what is written, gives the buffer back and writes the frame. It shares only the frame
// queue with the renderer, and runs at the encoders' lower priority.
#include "capture/frame_queue.h"
#include "capture/output.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

// Read-back buffers: one being copied into, three with the writer.
constexpr int readbackBuffers = 4;

struct Writer {
    FrameQueue queue;
    std::thread thread;
    Output* output = nullptr;
    // Set by the writer thread; read after stopWriter.
    int64_t written = 0;
    std::string error; // why it stopped writing
};

// `soundBytes`: the most sound that comes with one frame.
void startWriter(Writer* writer, Output* output, size_t soundBytes);
// Once the renderer has handed over its last frame: waits until all are written.
void stopWriter(Writer* writer);

#pragma once
// A video through the ffmpeg program. One ffmpeg codes the picture and another the sound, each
// into a file of its own (one input each, so neither ever waits for the other); at the end a
// third copies both into the output. Without sound the picture goes straight to the output.
#include "capture/child.h"
#include "capture/options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FfmpegRun {
    picture, // raw frames on its standard input to the coded picture
    sound,   // raw 16-bit stereo sound on its standard input to the coded sound
    join,    // the two copied into the output
};

// The command line of one of the runs of ffmpeg a capture with these options makes, the program's
// name first; empty when that run is not made (no sound, or PNG frames).
std::vector<std::string> ffmpegCommand(const Options& options, FfmpegRun run);

struct VideoOutput {
    Child picture;
    Child sound;
    std::string picturePath;
    std::string soundPath;
    bool createdOutput = false; // there was no file of the output's name before
    int64_t framesWritten = 0;
    double ffmpegSeconds = 0; // CPU time of the ffmpeg processes that have ended
};

// Whether the ffmpeg program can be run; says what to install when it cannot.
bool findFfmpeg();
// Checks the output can be written and starts the ffmpeg processes. Says why when it fails.
bool openVideo(const Options& options, VideoOutput* video);
// Bytes of a frame as ffmpeg takes it.
size_t videoFrameBytes(const Options& options);
// A frame as ffmpeg takes it, made from GL's copy: x264's planes, or BGRA top row first for FFV1.
// `top` is the top row and `stride` the step to the next row down.
void makeVideoFrame(const Options& options, const uint8_t* top, ptrdiff_t stride, uint8_t* out);
// Hands the frame's sound and then its picture to ffmpeg; on failure says why in *error.
bool writeVideoFrame(VideoOutput* video, const std::vector<uint8_t>& frame, const std::vector<uint8_t>& sound,
                     std::string* error);
// Waits for the ffmpeg processes and, when all went well (`ok`), puts the picture and the sound
// into the output. The side files are removed, and so is an empty output the capture made.
// Says what failed; returns whether the output is complete.
bool finishVideo(const Options& options, VideoOutput* video, bool ok);

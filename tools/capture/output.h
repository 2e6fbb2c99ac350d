#pragma once
// Where the frames and the sound go: a video through ffmpeg, or PNG frames and a WAV file.
#include "capture/ffmpeg_output.h"
#include "capture/frames_output.h"
#include "capture/options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Output {
    Options options;
    VideoOutput video;
    FramesOutput frames;
};

// What the output needs before anything is rendered: the ffmpeg program, or the directory.
// Says why when it is missing.
bool prepareOutput(const Options& options);
// For a run that stops before openOutput: removes what prepareOutput made (an empty directory).
void discardPreparedOutput(const Options& options);
// Starts writing (ffmpeg started, audio.wav begun); says why when it cannot.
bool openOutput(Output* output);
// Bytes of a frame as it is written.
size_t outputFrameBytes(const Output& output);
// A frame as it is written, made from GL's copy: rows bottom-up BGRA.
void makeOutputFrame(const Output& output, const uint8_t* bottomUpBgra, uint8_t* out);
// Writes frame `number` (from 0) with the sound that goes before it; on failure says why in *error.
bool writeOutputFrame(Output* output, int64_t number, const std::vector<uint8_t>& frame,
                      const std::vector<uint8_t>& sound, std::string* error);
// Completes the output after the last frame; `ok` false when the capture failed before. Says
// what failed; returns whether the output is complete.
bool finishOutput(Output* output, bool ok);
// CPU time of the ffmpeg processes.
double ffmpegSeconds(const Output& output);

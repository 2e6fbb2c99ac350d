#pragma once
// PNG frames in a directory, numbered from 000000.png, with the sound beside them in audio.wav.
#include "capture/options.h"
#include "capture/wav_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FramesOutput {
    WavFile wav; // open when there is sound
    int64_t framesWritten = 0;
};

// Makes the directory; says why when it cannot.
bool makeFramesDirectory(const Options& options);
// Removes the directories makeFramesDirectory made, those still empty: for a run refused
// before it wrote anything, which leaves nothing behind.
void removeMadeDirectories();
// Starts audio.wav when there is sound; says why when it cannot.
bool openFrames(const Options& options, FramesOutput* frames);
// RGBA, top row first, opaque, made from GL's copy (`top` the top row, `stride` the step to the
// next row down).
void makePngFrame(const Options& options, const uint8_t* top, ptrdiff_t stride, uint8_t* out);
// Appends the frame's sound to audio.wav and writes its picture as frame `number`; on failure
// says why in *error.
bool writePngFrame(const Options& options, FramesOutput* frames, int64_t number, const std::vector<uint8_t>& rgba,
                   const std::vector<uint8_t>& sound, std::string* error);
// Gives audio.wav its length. Says why when that fails (and `ok`, nothing was said before).
bool finishFrames(FramesOutput* frames, bool ok);

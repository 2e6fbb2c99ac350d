#pragma once
// The show's sound as the headless device plays it: each picture frame moves the play position
// on by its share of sound (44,100 / fps frames), and the sound played in the kept range is
// copied out of the device's ring first.
#include <cstdint>
#include <vector>

struct Sound {
    uint64_t framesPlayed = 0;
    uint64_t keepFrom = 0; // the sound kept: [keepFrom, keepTo) in sound frames
    uint64_t keepTo = 0;
    uint64_t kept = 0; // kept up to here
};

// Sound frame at the end of picture frame `frame`.
uint64_t soundFrameAfter(int64_t frame, double fps);

// Moves the device on to the end of picture frame `frame` and, when keep is given, appends the
// sound kept up to there. False when the show's sound thread stopped rendering.
bool playFrameAudio(Sound* sound, double fps, int64_t frame, std::vector<uint8_t>* keep);

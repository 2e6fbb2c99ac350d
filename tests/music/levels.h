#pragma once
// How loud a render is over time, to set two renders of the same song side by side: ours
// against an outside player's, or a damaged file's against the whole one's.
#include <cstdint>
#include <string>
#include <vector>

// The 16-bit PCM of a WAV file (interleaved as stored); empty when it has no data chunk.
std::vector<int16_t> wavSamples(const std::string& path);

// Root-mean-square level of interleaved stereo PCM over each window of frames (the last,
// partial window left out).
std::vector<double> rmsLevels(const std::vector<int16_t>& pcm, int windowFrames);

// Zero crossings of the channels' sum per window of frames: a rough pitch for a plain tone,
// which moves with portamento, vibrato and arpeggio where the level does not.
std::vector<double> crossingRates(const std::vector<int16_t>& pcm, int windowFrames);

// Pearson correlation of two level curves over the windows both have: 1 for the same shape
// (and for two flat curves), 0 when only one is flat.
double levelAgreement(const std::vector<double>& a, const std::vector<double>& b);

// How far one curve lies from a reference, whatever their shapes: the sum of the windows'
// absolute differences over the reference's sum. 0 for the same curve, 1 for silence against
// a sounding reference. Where a curve is flat (a held tone, a file that cancels to silence)
// its correlation says little, but a wrong loudness or pitch still shows here.
double curveDistance(const std::vector<double>& ours, const std::vector<double>& reference);

// The song generator: synthesises every sample, composes every pattern and writes an XM file.
// Everything is computed with plain arithmetic (no library transcendental functions), so the
// output is the same bytes on every run and every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songgen {

// Deterministic maths: polynomial approximations built only from +, -, *, / and floor.
double qsin(double x);
double qcos(double x);
double qexp2(double x);
double qexp(double x);
double qtanh(double x);
constexpr double kPi = 3.14159265358979323846;

// xorshift32: the noise source of every sample.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed) { }
    uint32_t next();
    double bipolar(); // -1 .. 1
};

struct EnvelopePoint {
    uint16_t x; // tick
    uint16_t y; // 0..64
};

struct SampleDef {
    std::vector<int8_t> data; // decoded values; delta encoding happens when writing
    uint32_t loopStart = 0;
    uint32_t loopLength = 0; // 0 = no loop
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    std::string name;
};

struct InstrumentDef {
    std::string name;
    std::vector<SampleDef> samples; // empty for a placeholder instrument
    std::vector<EnvelopePoint> volumeEnvelope;
    int volumeSustain = -1; // point index, -1 = none
    uint16_t fadeout = 0;   // file value
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct Cell {
    uint8_t note = 0; // 1..96, 97 = key-off
    uint8_t instrument = 0;
    uint8_t volume = 0; // volume-column byte
    uint8_t effect = 0;
    uint8_t parameter = 0;
    bool empty() const { return !note && !instrument && !volume && !effect && !parameter; }
};

constexpr int kChannels = 14;
constexpr int kPatternRows = 64;
constexpr int kOrders = 41;
constexpr int kSongRows = kOrders * kPatternRows;
constexpr uint8_t kKeyOff = 97;

struct SongDef {
    std::string title;
    std::string tracker;
    uint16_t speed = 3;
    uint16_t bpm = 144;
    std::vector<uint8_t> orders;
    std::vector<std::vector<Cell>> patterns; // each kPatternRows * kChannels cells, row-major
    std::vector<InstrumentDef> instruments;
};

// The master level: every written volume (sample defaults and the volume column) goes through
// it, so the whole mix can be raised or lowered in one place.
constexpr int kMixPercent = 114;
inline int mixLevel(int volume)
{
    const int v = (volume * kMixPercent + 50) / 100;
    return v > 64 ? 64 : v;
}

std::vector<InstrumentDef> makeInstruments();
// The whole piece as one row stream of kSongRows rows.
std::vector<Cell> composeRows(const std::vector<InstrumentDef>& instruments);
SongDef buildSongDef();
std::vector<uint8_t> writeXm(const SongDef& song);
std::vector<uint8_t> buildSong();

// First row of every section; the piece changes section on these rows.
std::vector<int> sectionStarts();

} // namespace songgen

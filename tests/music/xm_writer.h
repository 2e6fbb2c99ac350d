#pragma once
// A small XM writer for tests: tiny modules described in code, written in the file format
// the loader reads (version 0x0104, patterns stored unpacked, samples delta-encoded).
#include "music/music.h"

#include <cstdint>
#include <string>
#include <vector>

struct XmSample {
    std::vector<int16_t> frames;  // values as played; 8-bit samples use the high byte
    bool sixteenBit = false;
    uint8_t type = 0;  // bit 0 forward loop, bit 1 ping-pong
    uint32_t loopStart = 0;  // in frames
    uint32_t loopLength = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
};

struct XmInstrument {
    std::vector<XmSample> samples;
    uint8_t sampleMap[96] = {};
    std::vector<EnvelopePoint> volumeEnvelope;
    std::vector<EnvelopePoint> panningEnvelope;
    uint8_t volumeSustain = 0, volumeLoopStart = 0, volumeLoopEnd = 0;
    uint8_t panningSustain = 0, panningLoopStart = 0, panningLoopEnd = 0;
    uint8_t volumeType = 0, panningType = 0;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;  // the file's value (the loader doubles it)
};

struct XmPattern {
    int rows = 64;
    std::vector<Cell> cells;  // rows x channels; filled with zero cells when empty
    bool storeEmpty = false;  // write with packed size 0
};

struct XmSong {
    uint16_t channels = 1;
    uint16_t speed = 6;
    uint16_t bpm = 125;
    uint16_t flags = 1;  // linear frequency table
    uint16_t restart = 0;
    std::vector<uint8_t> orders = {0};
    std::vector<XmPattern> patterns = {XmPattern{}};
    std::vector<XmInstrument> instruments;

    Cell& cell(int pattern, int row, int channel);
};

std::vector<uint8_t> writeXm(const XmSong& song);

// A forward-looping square-ish sample instrument that maps every note to sample 0.
XmInstrument simpleInstrument(int frames = 64, uint8_t loopType = 1);

// Loads bytes through the in-memory source (the bytes are kept alive until the next call).
Module* loadXmBytes(const std::vector<uint8_t>& bytes);

#pragma once
// XM 0x0104 writer: a song described in plain structs, written in the layout the show's
// loader reads (and FastTracker 2 wrote). The song generator writes the show's song with it,
// the tests their tiny modules and damaged files.
#include <cstdint>
#include <string>
#include <vector>

struct XmCell {
    uint8_t note; // 0 none, 1..96, 97 key-off (0xFF, the loader's key-off, is written as 97)
    uint8_t instrument;
    uint8_t volume; // volume-column byte
    uint8_t effect;
    uint8_t parameter;
};

struct XmEnvelopePoint {
    uint16_t x; // tick
    uint16_t y; // 0..64
};

struct XmSample {
    std::vector<int16_t> frames; // values as played; 8-bit samples keep the high byte
    bool sixteenBit = false;
    uint8_t type = 0;       // bit 0 forward loop, bit 1 ping-pong
    uint32_t loopStart = 0; // in frames
    uint32_t loopLength = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    std::string name = "sample";
};

struct XmInstrument {
    std::string name = "instrument";
    std::vector<XmSample> samples;
    uint8_t sampleMap[96] = {};
    std::vector<XmEnvelopePoint> volumeEnvelope;
    std::vector<XmEnvelopePoint> panningEnvelope;
    uint8_t volumeSustain = 0, volumeLoopStart = 0, volumeLoopEnd = 0;
    uint8_t panningSustain = 0, panningLoopStart = 0, panningLoopEnd = 0;
    uint8_t volumeType = 0, panningType = 0;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0; // the file's value (the loader doubles it)
};

struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells; // rows x channels; missing cells are empty
    bool storeEmpty = false;   // write with packed size 0, whatever the cells hold
};

struct XmSong {
    std::string title;
    std::string tracker = "qorvelint";
    uint16_t channels = 1;
    uint16_t speed = 6;
    uint16_t bpm = 125;
    uint16_t flags = 1; // linear frequency table
    uint16_t restart = 0;
    std::vector<uint8_t> orders = {0};
    std::vector<XmPattern> patterns = {XmPattern{}};
    std::vector<XmInstrument> instruments;
    // Cells packed with a mask byte where that is shorter, and a pattern of empty cells
    // stored with no data; otherwise every cell takes its five bytes.
    bool packCells = false;
    // An instrument without samples ends after its sample count (a 29-byte header), or is
    // padded with zeros to the 263 bytes of an instrument with samples.
    bool shortEmptyInstruments = true;

    XmCell& cell(int pattern, int row, int channel);
};

std::vector<uint8_t> writeXm(const XmSong& song);

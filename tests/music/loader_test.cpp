// The module source and the XM loader: what it builds from tiny files, and what it refuses.
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
int opens = 0;
void* countingOpen(uint32_t name)
{
    ++opens;
    return memorySourceOpen(name);
}

// Byte offset of the first pattern header in files the writer makes.
constexpr size_t patternsStart = 60 + 276;
}

TEST(ModuleSource, MemorySourceReadsSeeksAndStopsAtTheEnd)
{
    uint8_t song[40];
    for (int i = 0; i < 40; ++i)
        song[i] = uint8_t(i);
    setMemorySong(song, sizeof song);
    void* h = memorySourceOpen(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(memorySourceTell(h), 0);
    uint8_t buffer[64] = {};
    EXPECT_EQ(memorySourceRead(buffer, 17, h), 17u);
    EXPECT_EQ(memorySourceTell(h), 17);
    EXPECT_EQ(buffer[16], 16);
    EXPECT_EQ(memorySourceRead(buffer, 0, h), 0u);
    EXPECT_EQ(memorySourceTell(h), 17);
    memorySourceSeek(h, 5, 1);
    EXPECT_EQ(memorySourceTell(h), 22);
    memorySourceSeek(h, 3, 2);  // unknown origin: no change
    EXPECT_EQ(memorySourceTell(h), 22);
    memorySourceSeek(h, 2, 0x100);  // only the low byte of the origin counts: 0
    EXPECT_EQ(memorySourceTell(h), 2);
    memorySourceSeek(h, 30, 0);
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(memorySourceRead(buffer, 20, h), 10u);  // only what is there
    EXPECT_EQ(buffer[9], 39);
    EXPECT_EQ(buffer[10], 0xEE);
    EXPECT_EQ(memorySourceRead(buffer, 4, h), 0u);
    memorySourceSeek(h, -1000, 1);
    EXPECT_EQ(memorySourceRead(buffer, 4, h), 0u);
    memorySourceClose(h);
}

TEST(ModuleSource, OneMissingCallbackClearsAll)
{
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    EXPECT_TRUE(moduleSourceReady());
    setModuleSource(memorySourceOpen, memorySourceClose, nullptr, memorySourceSeek, memorySourceTell);
    EXPECT_FALSE(moduleSourceReady());
    EXPECT_EQ(openStream(0), nullptr);
    EXPECT_EQ(loadModule(0, nullptr), nullptr);
    EXPECT_FALSE(openOutput(44100));  // refused before any device is asked
    ModuleStream* none = nullptr;
    EXPECT_EQ(readStream(nullptr, 4, none), 0u);
    EXPECT_EQ(tellStream(none), 0);
    closeStream(none);
}

TEST(XmLoader, HeaderOrdersAndPatterns)
{
    XmSong song;
    song.channels = 2;
    song.orders = {0, 50, 1};
    song.patterns.resize(2);
    song.patterns[1].rows = 3;
    song.patterns[1].storeEmpty = true;
    song.cell(0, 1, 1) = {12, 200, 0x40, 0xF, 3};
    song.instruments.push_back(simpleInstrument());
    std::vector<uint8_t> bytes = writeXm(song);
    bytes[80 + 3] = 0xFF;  // an order beyond the song length does not count
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->channelCount, 2);
    EXPECT_EQ(m->songLength, 3);
    EXPECT_EQ(m->usedPatternCount, 51);
    EXPECT_EQ(m->patternCount, 51);
    EXPECT_EQ(m->patterns[1].rows, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m->patterns[1].cells[i].note, 0);
    for (int p = 2; p <= 50; ++p)
        EXPECT_EQ(m->patterns[p].rows, 64);
    const Cell& c = m->patterns[0].cells[1 * 2 + 1];
    EXPECT_EQ(c.note, 12);
    EXPECT_EQ(c.instrument, 0);  // above 128
    EXPECT_EQ(c.volume, 0x40);
    EXPECT_EQ(m->initialGlobalVolume, 64);
    EXPECT_EQ(m->tickHandler, playTick);
    freeModule(m);
}

TEST(XmLoader, PackedCells)
{
    XmSong song;
    song.patterns[0].rows = 1;
    song.channels = 4;
    std::vector<uint8_t> bytes = writeXm(song);
    // Replace the pattern's data by hand: mask 0x80 (empty), mask 0x9F (all five),
    // plain key-off (97), and mask 0x81 with note 5.
    const size_t data = patternsStart + 9;
    const uint8_t cells[] = {0x80, 0x9F, 1, 2, 3, 4, 5, 97, 0, 0, 0, 0, 0x81, 5};
    bytes.resize(data);
    bytes.insert(bytes.end(), cells, cells + sizeof cells);
    bytes[patternsStart + 7] = sizeof cells;
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    const Cell* c = m->patterns[0].cells;
    EXPECT_EQ(c[0].note + c[0].instrument + c[0].volume + c[0].effect + c[0].parameter, 0);
    EXPECT_EQ(c[1].note, 1);
    EXPECT_EQ(c[1].parameter, 5);
    EXPECT_EQ(c[2].note, 0xFF);
    EXPECT_EQ(c[3].note, 5);
    EXPECT_EQ(c[3].instrument, 0);
    freeModule(m);
}

TEST(XmLoader, SamplesLoopsAndEnvelopes)
{
    XmSong song;
    XmInstrument empty;  // no samples
    song.instruments.push_back(empty);
    XmInstrument ins;
    XmSample pingPong;
    pingPong.frames = {256, 512, 0, -256};
    pingPong.type = 3;  // both bits: ping-pong
    pingPong.loopStart = 1;
    pingPong.loopLength = 2;
    XmSample zeroLoop;
    zeroLoop.frames = {256, 256};
    zeroLoop.type = 1;
    zeroLoop.loopLength = 0;
    XmSample sixteen;
    sixteen.sixteenBit = true;
    sixteen.frames = {1000, -1000, 32767};
    sixteen.type = 1;
    sixteen.loopStart = 0;
    sixteen.loopLength = 3;
    XmSample beyond;
    beyond.frames = {256, 256, 256, 256};
    beyond.type = 1;
    beyond.loopStart = 2;
    beyond.loopLength = 1000;  // reaches past the sample: cut at its end
    ins.samples = {pingPong, zeroLoop, sixteen, beyond};
    ins.volumeEnvelope = {{0, 64}};  // one point: off
    ins.volumeType = 1;
    ins.panningEnvelope = {{0, 32}, {10, 200}, {5, 0}};  // value clamped, backward point dropped
    ins.panningType = 7;
    ins.panningSustain = 2;  // beyond the usable points: sustain off
    ins.fadeout = 0x9000;
    song.instruments.push_back(ins);
    Module* m = loadXmBytes(writeXm(song));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->instrumentCount, 2);
    const Instrument& e = m->instruments[0];
    EXPECT_EQ(e.sampleCount, 0);
    for (const Sample* s : e.samples)
        EXPECT_EQ(s, &emptySample);
    const Instrument& i = m->instruments[1];
    ASSERT_EQ(i.sampleCount, 4);
    EXPECT_EQ(i.samples[4], &emptySample);
    const Sample& p = *i.samples[0];
    EXPECT_EQ(p.loopMode, loopPingPong);
    EXPECT_EQ(p.bits, 16);
    EXPECT_EQ(p.data[0], 256);
    EXPECT_EQ(p.data[1], 512);
    // The guard after the loop (frames after a loop are never played) repeats its last frame.
    EXPECT_EQ(p.data[p.loopStart + p.loopLength], p.data[2]);
    const Sample& z = *i.samples[1];
    EXPECT_EQ(z.loopMode, loopNone);
    EXPECT_EQ(z.loopLength, z.length);
    EXPECT_EQ(z.data[2], 0);
    const Sample& s16 = *i.samples[2];
    EXPECT_EQ(s16.length, 3u);
    EXPECT_EQ(s16.data[1], -1000);
    EXPECT_EQ(s16.data[3], 1000);  // forward guard: a copy of the loop start
    const Sample& b = *i.samples[3];
    EXPECT_EQ(b.loopStart, 2u);
    EXPECT_EQ(b.loopLength, 2u);
    EXPECT_EQ(i.volumeType, 0);
    EXPECT_EQ(i.panningPointCount, 2);
    EXPECT_EQ(i.panningEnvelope[1].y, 64);
    EXPECT_EQ(i.panningType, 5);
    EXPECT_EQ(i.fadeout, 0x2000);  // doubled, wrapping at 16 bits
    freeModule(m);
}

TEST(XmLoader, EightBitDeltasAndOddSixteenBitLengths)
{
    XmSong song;
    XmInstrument ins = simpleInstrument(4, 0);
    song.instruments.push_back(ins);
    song.instruments.push_back(simpleInstrument(4, 0));
    std::vector<uint8_t> bytes = writeXm(song);
    // First instrument's sample: deltas 1, 1, 0xFE.
    const size_t insStart = patternsStart + 9 + 64 * 5;
    const size_t sampleHeader = insStart + 263;
    const size_t data = sampleHeader + 40;
    bytes[sampleHeader] = 3;
    bytes[data] = 1;
    bytes[data + 1] = 1;
    bytes[data + 2] = 0xFE;
    bytes.erase(bytes.begin() + data + 3);
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    const Sample& s = *m->instruments[0].samples[0];
    ASSERT_EQ(s.length, 3u);
    EXPECT_EQ(s.data[0], 256);
    EXPECT_EQ(s.data[1], 512);
    EXPECT_EQ(s.data[2], 0);
    EXPECT_EQ(m->instruments[1].samples[0]->data[0], 100 * 256);
    freeModule(m);

    // A 16-bit sample of 1001 bytes has 500 frames and consumes 1000 bytes.
    XmSong odd;
    XmInstrument a = simpleInstrument(500, 0);
    a.samples[0].sixteenBit = true;
    odd.instruments = {a, simpleInstrument(4, 0)};
    bytes = writeXm(odd);
    const size_t lengthAt = insStart + 263;
    bytes[lengthAt] = 1001 & 0xFF;
    bytes[lengthAt + 1] = 1001 >> 8;
    m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->instruments[0].samples[0]->length, 500u);
    EXPECT_EQ(m->instruments[1].samples[0]->data[0], 100 * 256);
    freeModule(m);
}

TEST(XmLoader, RejectsDamage)
{
    XmSong song;
    song.instruments.push_back(simpleInstrument());
    const std::vector<uint8_t> good = writeXm(song);
    Module* loaded = loadXmBytes(good);
    ASSERT_NE(loaded, nullptr);
    freeModule(loaded);
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    } const cases[] = {
        {"lower-case m in the signature", 9, 'm'},
        {"33 channels", 68, 33},
        {"song length 257", 65, 1},
        {"129 instruments", 73, 1},
        {"300 rows", patternsStart + 6, 1},
        {"33 samples in an instrument", patternsStart + 9 + 320 + 27, 33},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.offset == 65)
            bytes[64] = 1;  // 257 = 0x0101
        if (c.offset == 73)
            bytes[72] = 129;
        if (c.offset == patternsStart + 6)
            bytes[patternsStart + 5] = 300 & 0xFF;
        bytes[c.offset] = c.value;
        EXPECT_EQ(loadXmBytes(bytes), nullptr) << c.what;
    }
    // Cut anywhere inside the header, the patterns or the sample data.
    for (size_t size : {size_t(10), size_t(70), patternsStart + 4, patternsStart + 100, good.size() - 1}) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + size);
        EXPECT_EQ(loadXmBytes(cut), nullptr) << size;
    }
    // A failed open is a failed load.
    opens = 0;
    setModuleSource([](uint32_t) -> void* { ++opens; return nullptr; }, memorySourceClose, memorySourceRead,
                    memorySourceSeek, memorySourceTell);
    EXPECT_EQ(loadModule(0, nullptr), nullptr);
    EXPECT_EQ(opens, 1);
    setModuleSource(countingOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
}

TEST(XmLoader, TrailingInstrumentsMissingLeavesThemEmpty)
{
    XmSong song;
    song.instruments = {simpleInstrument(), simpleInstrument()};
    std::vector<uint8_t> bytes = writeXm(song);
    bytes[patternsStart - 276 + 12] = 4;  // four instruments announced, two stored
    bytes.resize(bytes.size() + 10, 0);   // and a scrap of a third
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->instrumentCount, 4);
    EXPECT_EQ(m->instruments[1].sampleCount, 1);
    EXPECT_EQ(m->instruments[2].sampleCount, 0);
    EXPECT_EQ(m->instruments[3].samples[0], &emptySample);
    freeModule(m);
}

TEST(XmLoader, SampleDataHookFillsInsteadOfTheFile)
{
    XmSong song;
    song.instruments.push_back(simpleInstrument(8, 0));
    static int calls = 0;
    static uint32_t seenBytes = 0;
    calls = 0;
    const std::vector<uint8_t> bytes = writeXm(song);
    setMemorySong(bytes.data(), bytes.size());
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    Module* m = loadModule(0, [](void* buffer, uint32_t byteCount, int bits, int ins, int smp) {
        ++calls;
        seenBytes = byteCount;
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(ins, 0);
        EXPECT_EQ(smp, 0);
        std::memset(buffer, 2, byteCount);  // not delta-decoded afterwards
    });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenBytes, 8u);
    EXPECT_EQ(m->instruments[0].samples[0]->data[5], 512);
    freeModule(m);
}

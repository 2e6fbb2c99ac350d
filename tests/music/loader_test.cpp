// The module source and the XM loader: what it builds from tiny files, and what it refuses.
#include "support/files.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {
// Counts calls through countingOpen and through the failing open installed in
// RefusesDamageAndSaysWhere, which resets it to 0 first so that exactly one open can be checked.
int opens = 0;
// Opens from the memory source and counts the call; RefusesDamageAndSaysWhere installs it as the
// module source when it ends, so a working set of callbacks stays in place after the test.
void* countingOpen(uint32_t name)
{
    ++opens;
    return memorySourceOpen(name);
}

// Byte offset of the first pattern header in files the writer makes.
constexpr size_t patternsStart = 60 + 276;
}

// song[i] is i, so each byte read back equals its own offset, and a read shows where it began and
// how far it went.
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
    // A read of 17 bytes from 0 moves the position to 17, and the last byte read, buffer[16], is
    // 16.
    EXPECT_EQ(memorySourceRead(buffer, 17, h), 17u);
    EXPECT_EQ(memorySourceTell(h), 17);
    EXPECT_EQ(buffer[16], 16);
    EXPECT_EQ(memorySourceRead(buffer, 0, h), 0u);
    EXPECT_EQ(memorySourceTell(h), 17);
    // Origin 1 moves from the current position: 17 + 5 = 22.
    memorySourceSeek(h, 5, 1);
    EXPECT_EQ(memorySourceTell(h), 22);
    memorySourceSeek(h, 3, 2); // unknown origin: no change
    EXPECT_EQ(memorySourceTell(h), 22);
    memorySourceSeek(h, 2, 0x100); // only the low byte of the origin counts: 0
    EXPECT_EQ(memorySourceTell(h), 2);
    // From 30 only 40 - 30 = 10 bytes remain, so the read of 20 below returns 10, buffer[9] holds
    // byte 39 and buffer[10] keeps the 0xEE fill.
    memorySourceSeek(h, 30, 0);
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(memorySourceRead(buffer, 20, h), 10u); // only what is there
    EXPECT_EQ(buffer[9], 39);
    EXPECT_EQ(buffer[10], 0xEE);
    EXPECT_EQ(memorySourceRead(buffer, 4, h), 0u);
    // Whatever position this seek leaves, the read after it must yield no bytes.
    memorySourceSeek(h, -1000, 1);
    EXPECT_EQ(memorySourceRead(buffer, 4, h), 0u);
    memorySourceClose(h);
}

// setModuleSource takes the five callbacks as a set: with read null, moduleSourceReady is false
// and every entry point below refuses rather than calling the others.
TEST(ModuleSource, OneMissingCallbackClearsAll)
{
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    EXPECT_TRUE(moduleSourceReady());
    setModuleSource(memorySourceOpen, memorySourceClose, nullptr, memorySourceSeek, memorySourceTell);
    EXPECT_FALSE(moduleSourceReady());
    EXPECT_EQ(openStream(0), nullptr);
    EXPECT_EQ(loadModule(0, nullptr), nullptr);
    EXPECT_FALSE(openOutput(44100)); // refused before any device is asked
    ModuleStream* none = nullptr;
    // A null stream reads 0 bytes and tells 0; closing it must not fail.
    EXPECT_EQ(readStream(nullptr, 4, none), 0u);
    EXPECT_EQ(tellStream(none), 0);
    closeStream(none);
}

// Orders {0, 50, 1} name pattern 50, so the module gets 51 patterns, though the file stores two;
// patterns 2 to 50 come out with 64 rows.
TEST(XmLoader, HeaderOrdersAndPatterns)
{
    XmSong song;
    song.channels = 2;
    song.orders = {0, 50, 1};
    song.patterns.resize(2);
    song.patterns[1].rows = 3;
    song.patterns[1].storeEmpty = true;
    // Instrument 200 lies above 128, so the loader stores 0 for it.
    song.cell(0, 1, 1) = {12, 200, 0x40, 0xF, 3};
    song.instruments.push_back(simpleInstrument());
    std::vector<uint8_t> bytes = writeXm(song);
    // Offset 80 is where the order table begins; the fourth entry lies past song length 3, so 0xFF
    // there must neither raise the pattern count nor be refused.
    bytes[80 + 3] = 0xFF; // an order beyond the song length does not count
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->channelCount, 2);
    EXPECT_EQ(m->songLength, 3);
    EXPECT_EQ(m->usedPatternCount, 51);
    EXPECT_EQ(m->patternCount, 51);
    EXPECT_EQ(m->patterns[1].rows, 3);
    // Pattern 1 is stored empty: 3 rows of 2 channels give 6 cells, all without a note.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m->patterns[1].cells[i].note, 0);
    for (int p = 2; p <= 50; ++p)
        EXPECT_EQ(m->patterns[p].rows, 64);
    // Cells are row-major: row 1, channel 1 of 2 channels is index 1 x 2 + 1 = 3.
    const Cell& c = m->patterns[0].cells[1 * 2 + 1];
    EXPECT_EQ(c.note, 12);
    EXPECT_EQ(c.instrument, 0); // above 128
    EXPECT_EQ(c.volume, 0x40);
    EXPECT_EQ(m->initialGlobalVolume, 64);
    EXPECT_EQ(m->tickHandler, playTick);
    freeModule(m);
}

// One row of 4 channels gives 4 cells, each cell taking either a mask byte or a plain 5-byte form.
TEST(XmLoader, PackedCells)
{
    XmSong song;
    song.patterns[0].rows = 1;
    song.channels = 4;
    std::vector<uint8_t> bytes = writeXm(song);
    // Replace the pattern's data by hand: mask 0x80 (empty), mask 0x9F (all five),
    // plain key-off (97), and mask 0x81 with note 5.
    const size_t data = patternsStart + 9;
    // 0x80 is a mask with no fields; 0x9F is followed by all five fields 1 to 5; 97 starts a plain
    // 5-byte cell; 0x81 is followed by a note only, so its instrument stays 0.
    const uint8_t cells[] = {0x80, 0x9F, 1, 2, 3, 4, 5, 97, 0, 0, 0, 0, 0x81, 5};
    bytes.resize(data);
    bytes.insert(bytes.end(), cells, cells + sizeof cells);
    // Only the low byte of the packed size is written; 14 fits in it.
    bytes[patternsStart + 7] = sizeof cells;
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    const Cell* c = m->patterns[0].cells;
    EXPECT_EQ(c[0].note + c[0].instrument + c[0].volume + c[0].effect + c[0].parameter, 0);
    EXPECT_EQ(c[1].note, 1);
    EXPECT_EQ(c[1].parameter, 5);
    // Note 97 in the file is a key-off, which the loader stores as 0xFF.
    EXPECT_EQ(c[2].note, 0xFF);
    EXPECT_EQ(c[3].note, 5);
    EXPECT_EQ(c[3].instrument, 0);
    freeModule(m);
}

// A pattern header longer than its 9 bytes (272 here, with text in the rest, as in a file
// FastTracker 2 plays) is skipped to its end: the cells are those after it, not the padding.
TEST(XmLoader, LongPatternHeaderIsSkippedToItsEnd)
{
    // One pattern of 1 row on 2 channels: the two cells after the header are a note with an
    // instrument (mask 0x83) and a note alone (mask 0x81).
    XmSong song;
    song.patterns[0].rows = 1;
    song.channels = 2;
    std::vector<uint8_t> bytes = writeXm(song);
    const uint8_t cells[] = {0x83, 49, 1, 0x81, 61};
    bytes.resize(patternsStart + 9);
    // 9 + 263 filler bytes = 272, the header length written below in little-endian order.
    bytes.insert(bytes.end(), 263, 'x');
    bytes.insert(bytes.end(), cells, cells + sizeof cells);
    bytes[patternsStart] = 272 & 0xFF;
    bytes[patternsStart + 1] = 272 >> 8;
    bytes[patternsStart + 7] = sizeof cells;
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    const Cell* c = m->patterns[0].cells;
    EXPECT_EQ(c[0].note, 49);
    EXPECT_EQ(c[0].instrument, 1);
    EXPECT_EQ(c[1].note, 61);
    EXPECT_EQ(c[1].instrument, 0);
    freeModule(m);
}

// Each of the four samples and both envelopes take one path through the loader's checks:
// ping-pong, a loop of length 0, 16-bit data, a loop past the end, a one-point envelope and a
// backward point.
TEST(XmLoader, SamplesLoopsAndEnvelopes)
{
    XmSong song;
    XmInstrument empty; // no samples
    song.instruments.push_back(empty);
    XmInstrument ins;
    XmSample pingPong;
    pingPong.frames = {256, 512, 0, -256};
    pingPong.type = 3; // both bits: ping-pong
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
    beyond.loopLength = 1000; // reaches past the sample: cut at its end
    ins.samples = {pingPong, zeroLoop, sixteen, beyond};
    ins.volumeEnvelope = {{0, 64}}; // one point: off
    ins.volumeType = 1;
    ins.panningEnvelope = {{0, 32}, {10, 200}, {5, 0}}; // value clamped, backward point dropped
    ins.panningType = 7;
    ins.panningSustain = 2; // beyond the usable points: sustain off
    ins.fadeout = 0x9000;
    song.instruments.push_back(ins);
    Module* m = loadXmBytes(writeXm(song));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->instrumentCount, 2);
    const Instrument& e = m->instruments[0];
    EXPECT_EQ(e.sampleCount, 0);
    // An instrument without samples has every slot point at the shared emptySample, never at null.
    for (const Sample* s : e.samples)
        EXPECT_EQ(s, &emptySample);
    const Instrument& i = m->instruments[1];
    ASSERT_EQ(i.sampleCount, 4);
    // Slot 4 lies past the four samples loaded, so it holds emptySample.
    EXPECT_EQ(i.samples[4], &emptySample);
    const Sample& p = *i.samples[0];
    EXPECT_EQ(p.loopMode, loopPingPong);
    // Data is kept at 16 bits whatever the file stored: the 8-bit frames come out scaled, as 256
    // and 512 here.
    EXPECT_EQ(p.bits, 16);
    EXPECT_EQ(p.data[0], 256);
    EXPECT_EQ(p.data[1], 512);
    // The guard after the loop (frames after a loop are never played) repeats its last frame.
    EXPECT_EQ(p.data[p.loopStart + p.loopLength], p.data[2]);
    // A forward loop of length 0 becomes no loop, with the loop length set to the sample's length
    // (2); the guard frame after it is 0.
    const Sample& z = *i.samples[1];
    EXPECT_EQ(z.loopMode, loopNone);
    EXPECT_EQ(z.loopLength, z.length);
    EXPECT_EQ(z.data[2], 0);
    const Sample& s16 = *i.samples[2];
    EXPECT_EQ(s16.length, 3u);
    EXPECT_EQ(s16.data[1], -1000);
    // Loop 0 to 3, so the guard at index 3 copies frame 0 (1000).
    EXPECT_EQ(s16.data[3], 1000); // forward guard: a copy of the loop start
    const Sample& b = *i.samples[3];
    EXPECT_EQ(b.loopStart, 2u);
    // The loop from frame 2 is cut to the sample's end: 4 - 2 = 2 frames.
    EXPECT_EQ(b.loopLength, 2u);
    // A volume envelope of one point is switched off: type 1 becomes 0.
    EXPECT_EQ(i.volumeType, 0);
    // The third point (x = 5) runs back from x = 10 and is dropped, which leaves 2 points; y = 200
    // is clamped to 64.
    EXPECT_EQ(i.panningPointCount, 2);
    EXPECT_EQ(i.panningEnvelope[1].y, 64);
    // 7 loses bit 2 because sustain point 2 is past the 2 points kept: 7 becomes 5.
    EXPECT_EQ(i.panningType, 5);
    // 0x9000 x 2 = 0x12000, which wraps at 16 bits to 0x2000.
    EXPECT_EQ(i.fadeout, 0x2000); // doubled, wrapping at 16 bits
    freeModule(m);
}

// Checks that sample data stays aligned: after a first sample is changed, the second instrument's
// first frame must still be 100 x 256.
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
    // The header now says 3 bytes, so the fourth stored byte is removed to keep the next
    // instrument where the loader will look.
    bytes.erase(bytes.begin() + data + 3);
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    const Sample& s = *m->instruments[0].samples[0];
    ASSERT_EQ(s.length, 3u);
    // Deltas add up: 1, 1 + 1 = 2, 2 + 0xFE (-2) = 0, each scaled by 256.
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
    // Same offset as sampleHeader above: the length field of the first instrument's sample.
    const size_t lengthAt = insStart + 263;
    bytes[lengthAt] = 1001 & 0xFF;
    bytes[lengthAt + 1] = 1001 >> 8;
    m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    // An odd byte count of 16-bit data rounds down to whole frames: 1001 / 2 = 500. The next
    // instrument reading 100 x 256 shows no byte beyond the 1000 was taken from it.
    EXPECT_EQ(m->instruments[0].samples[0]->length, 500u);
    EXPECT_EQ(m->instruments[1].samples[0]->data[0], 100 * 256);
    freeModule(m);
}

namespace {
// Writes the low 16 bits of v in little-endian order, as XM fields are stored.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Writes all 32 bits as two little-endian halves, low half first.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// What loading the bytes says: the reason it was refused, or "loaded" (with a module).
std::string verdict(const std::vector<uint8_t>& bytes)
{
    // A module with an error status, or no module with ok, is reported as its own text, so a case
    // fails with a message instead of passing on the status alone.
    Module* m = loadXmBytes(bytes);
    const std::string text = xmStatusText(lastLoadStatus());
    if (m && lastLoadStatus().status != XmStatus::ok)
        return "a module, yet " + text;
    if (!m && lastLoadStatus().status == XmStatus::ok)
        return "no module, yet ok";
    freeModule(m);
    return text;
}
}

// The offsets below come from the writer's fixed sizes: a 9-byte pattern header plus 5 bytes a
// cell, 263 bytes an instrument header, 40 a sample header, and one byte per 8-bit frame.
TEST(XmLoader, RefusesDamageAndSaysWhere)
{
    // Two patterns (64 and 4 rows of 2 channels), instrument 1 with one 16-frame sample,
    // instrument 2 with a 16-frame and an 8-frame sample; every cell stored in 5 bytes.
    XmSong song;
    song.channels = 2;
    song.orders = {0, 1};
    song.patterns = {XmPattern{64, {}}, XmPattern{4, {}}};
    song.instruments = {simpleInstrument(16), simpleInstrument(16)};
    song.instruments[1].samples.push_back(simpleInstrument(8).samples[0]);
    const std::vector<uint8_t> good = writeXm(song);
    // Pattern 0: 64 rows x 2 channels x 5 bytes after its 9-byte header.
    const size_t pattern1 = patternsStart + 9 + 64 * 2 * 5;
    const size_t instrument1 = pattern1 + 9 + 4 * 2 * 5;
    // Instrument 1 is its header, one sample header and 16 bytes of data.
    const size_t instrument2 = instrument1 + 263 + 40 + 16;
    const size_t sampleHeaders2 = instrument2 + 263;
    const size_t sampleData2 = sampleHeaders2 + 2 * 40;
    // If the writer's layout ever changes, every offset above is off; this catches it before the
    // cases run.
    ASSERT_EQ(good.size(), sampleData2 + 16 + 8);

    using Damage = void (*)(std::vector<uint8_t>&, size_t);
    struct Case {
        const char* what;
        Damage damage;
        size_t at;
        std::string says;
    } const cases[] = {
        {"the file as written", [](std::vector<uint8_t>&, size_t) {}, 0, "loaded"},
        {"a text file", [](std::vector<uint8_t>& b, size_t) { b.assign(300, 'x'); }, 0, "not an XM file"},
        {"lower-case m in the signature", [](std::vector<uint8_t>& b, size_t at) { b[at] = 'm'; }, 9, "not an XM file"},
        {"cut inside the signature", [](std::vector<uint8_t>& b, size_t at) { b.resize(at); }, 10, "not an XM file"},
        {"cut inside the order table", [](std::vector<uint8_t>& b, size_t at) { b.resize(at); }, 200,
         "the song header ends early"},
        {"40 channels", [](std::vector<uint8_t>& b, size_t at) { put16(b, at, 40); }, 68, "40 channels (at most 32)"},
        {"song length 300", [](std::vector<uint8_t>& b, size_t at) { put16(b, at, 300); }, 64,
         "song length 300 (at most 256)"},
        {"257 patterns", [](std::vector<uint8_t>& b, size_t at) { put16(b, at, 257); }, 70,
         "257 patterns (at most 256)"},
        {"129 instruments", [](std::vector<uint8_t>& b, size_t at) { put16(b, at, 129); }, 72,
         "129 instruments (at most 128)"},
        {"song header size 2^31", [](std::vector<uint8_t>& b, size_t at) { put32(b, at, 0x80000000u); }, 60,
         "song header size 2147483648 reaches beyond 2 GiB"},
        {"cut inside pattern 0's header", [](std::vector<uint8_t>& b, size_t at) { b.resize(at); }, patternsStart + 4,
         "pattern 0 ends early"},
        {"cut inside pattern 1's cells", [](std::vector<uint8_t>& b, size_t at) { b.resize(at); }, pattern1 + 20,
         "pattern 1 ends early"},
        {"pattern 1 with 300 rows", [](std::vector<uint8_t>& b, size_t at) { put16(b, at, 300); }, pattern1 + 5,
         "pattern 1 has 300 rows (at most 256)"},
        {"instrument 2 with 33 samples", [](std::vector<uint8_t>& b, size_t at) { put16(b, at, 33); }, instrument2 + 27,
         "instrument 2 has 33 samples (at most 32)"},
        {"cut inside instrument 2's envelopes", [](std::vector<uint8_t>& b, size_t at) { b.resize(at); },
         instrument2 + 100, "instrument 2 ends early"},
        {"instrument 2's header size near 2^31", [](std::vector<uint8_t>& b, size_t at) { put32(b, at, 0x7FFFFFF0u); },
         instrument2, "instrument 2: header size 2147483632 reaches beyond 2 GiB"},
        {"cut inside the header of sample 1 of instrument 2", [](std::vector<uint8_t>& b, size_t at) { b.resize(at); },
         sampleHeaders2 + 40 + 10, "the header of sample 1 of instrument 2 ends early"},
        // Sample data that ends early plays (see below); a length no file could make up for is damage.
        {"cut inside the data of sample 1 of instrument 2", [](std::vector<uint8_t>& b, size_t at) { b.resize(at); },
         sampleData2 + 16 + 7, "loaded"},
        {"sample 1 of instrument 2 claiming 2 GiB",
         [](std::vector<uint8_t>& b, size_t at) { put32(b, at, 0x7FFFFFF0u); }, sampleHeaders2 + 40,
         "sample 1 of instrument 2 ends early"},
        {"Ogg Vorbis data in sample 0 of instrument 2",
         [](std::vector<uint8_t>& b, size_t at) { std::memcpy(b.data() + at, "OggS", 4); }, sampleData2 + 4,
         "sample 0 of instrument 2 is Ogg Vorbis (OXM), which is not supported"},
        // Trackers leave off trailing instruments, even in the middle of the first 29 bytes.
        {"instrument 2 left off", [](std::vector<uint8_t>& b, size_t at) { b.resize(at); }, instrument2, "loaded"},
        {"instrument 2 cut before its sample count", [](std::vector<uint8_t>& b, size_t at) { b.resize(at); },
         instrument2 + 20, "loaded"},
    };
    // Each case damages a fresh copy of the good file, so no damage carries over to the next.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, c.at);
        EXPECT_EQ(verdict(bytes), c.says) << c.what;
    }

    // A sample the hook fills, whose stored size no 32-bit offset reaches.
    std::vector<uint8_t> huge = good;
    // Sample 0 of instrument 1 now claims 2^31 bytes; a hook fills the data instead of the file,
    // yet the size is refused before the hook is called.
    put32(huge, instrument1 + 263, 0x80000000u);
    setMemorySong(huge.data(), huge.size());
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    // The hook does nothing, so only the size check can refuse the load.
    EXPECT_EQ(loadModule(0, [](void*, uint32_t, int, int, int) {}), nullptr);
    EXPECT_EQ(xmStatusText(lastLoadStatus()), "sample 0 of instrument 1: data size reaches beyond 2 GiB");

    // A failed open is a failed load.
    opens = 0;
    // An open that fails must be tried exactly once and give cannotOpen, not a later read error.
    setModuleSource(
        [](uint32_t) -> void* {
            ++opens;
            return nullptr;
        },
        memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    EXPECT_EQ(loadModule(0, nullptr), nullptr);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(lastLoadStatus().status, XmStatus::cannotOpen);
    EXPECT_EQ(xmStatusText(lastLoadStatus()), "cannot be opened");
    setModuleSource(countingOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
}

// Cut data is tolerated: missing bytes become silence and the warning names the first sample cut
// short with its missing byte count.
TEST(XmLoader, SampleDataCutShortPlaysWhatIsThereAndSilenceAfter)
{
    // Instrument 1: one 16-bit sample of 16 frames (32 bytes); instrument 2: 8-bit samples of
    // 16 and 8 frames. Each sample is +100 x 256 for its first half and -100 x 256 after.
    XmSong song;
    song.instruments = {simpleInstrument(16), simpleInstrument(16)};
    song.instruments[0].samples[0].sixteenBit = true;
    song.instruments[1].samples.push_back(simpleInstrument(8).samples[0]);
    const std::vector<uint8_t> whole = writeXm(song);
    // data1 is sample 0 of instrument 1; data2 is sample 0 of instrument 2, after 32 bytes of
    // 16-bit data, the second instrument's header and its two sample headers.
    const size_t data1 = patternsStart + 9 + 64 * 5 + 263 + 40;
    const size_t data2 = data1 + 32 + 263 + 2 * 40;
    ASSERT_EQ(whole.size(), data2 + 16 + 8);

    constexpr int16_t up = 100 * 256;
    constexpr int16_t down = -100 * 256;
    struct Case {
        const char* what;
        size_t kept;
        std::string warning;
        int instrument, sample;        // the sample whose frames are checked (from 0)
        std::vector<int16_t> frames;   // all of them, as loaded
        std::vector<uint32_t> lengths; // instrument 1 sample 0, instrument 2 samples 0 and 1
    } const cases[] = {
        {"5 of the last sample's 8 bytes",
         data2 + 16 + 5,
         "sample 1 of instrument 2 ends 3 bytes early; played as silence",
         1,
         1,
         {up, up, up, up, down, 0, 0, 0},
         {16, 16, 8}},
        {"none of the last sample's bytes",
         data2 + 16,
         "sample 1 of instrument 2 ends 8 bytes early; played as silence",
         1,
         1,
         {0, 0, 0, 0, 0, 0, 0, 0},
         {16, 16, 8}},
        {"10 of 16 bytes of the sample before it",
         data2 + 10,
         "sample 0 of instrument 2 ends 6 bytes early; played as silence",
         1,
         0,
         {up, up, up, up, up, up, up, up, down, down, 0, 0, 0, 0, 0, 0},
         {16, 16, 0}},
        {"11 of 32 bytes of a 16-bit sample, instrument 2 missing",
         data1 + 11,
         "sample 0 of instrument 1 ends 21 bytes early; played as silence",
         0,
         0,
         {up, up, up, up, up, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {16, 0, 0}},
        {"the whole file, after the cut ones",
         whole.size(),
         "",
         1,
         1,
         {up, up, up, up, down, down, down, down},
         {16, 16, 8}},
    };
    for (const Case& c : cases) {
        // Keeps the first c.kept bytes of the file.
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(c.kept));
        Module* m = loadXmBytes(bytes);
        ASSERT_NE(m, nullptr) << c.what << ": " << xmStatusText(lastLoadStatus());
        // The last case has no warning, so a warning from a cut load must not outlast the next
        // load.
        EXPECT_EQ(xmShortSampleText(lastShortSample()), c.warning) << c.what;
        EXPECT_EQ(m->instruments[0].samples[0]->length, c.lengths[0]) << c.what;
        EXPECT_EQ(m->instruments[1].samples[0]->length, c.lengths[1]) << c.what;
        EXPECT_EQ(m->instruments[1].samples[1]->length, c.lengths[2]) << c.what;
        const Sample& s = *m->instruments[c.instrument].samples[c.sample];
        ASSERT_EQ(s.length, c.frames.size()) << c.what;
        EXPECT_EQ(std::vector<int16_t>(s.data, s.data + s.length), c.frames) << c.what;
        freeModule(m);
    }
}

// The list must be in the order corpusFiles gives: each index's name is asserted before its
// verdict.
TEST(XmLoader, DamagedCorpusFilesSayWhyTheyAreRefused)
{
    // Read by hand: load_xm_orders_mismatch.xm is 187 bytes, the order table alone ends at
    // 336; the instrument of load_xm_invalid_instsize.xm has 33 of its 243 bytes; pattern 0 of
    // load_xm_invalid_pattern_length.xm (bytes 336-339) says its header is 2^31 bytes long, far
    // past the file's 1,350; the .oxm files carry "OggS" four bytes into the sample named.
    const std::pair<const char*, const char*> expected[] = {
        {"load_xm_invalid_comment_length.xm", "loaded"},
        {"load_xm_invalid_instsize.xm", "instrument 1 ends early"},
        {"load_xm_invalid_pattern_length.xm", "pattern 0 ends early"},
        {"load_xm_orders_mismatch.xm", "the song header ends early"},
        {"load_xm_vorbis_crash.oxm", "loaded"},
        {"load_xm_vorbis_crash2.oxm", "loaded"},
        {"load_xm_vorbis_crash3.oxm", "sample 1 of instrument 1 is Ogg Vorbis (OXM), which is not supported"},
        {"load_xm_vorbis_crash4.oxm", "sample 1 of instrument 1 is Ogg Vorbis (OXM), which is not supported"},
        {"load_xm_vorbis_leak.oxm", "loaded"},
        {"load_xm_vorbis_truncated.oxm", "loaded"},
        {"load_xm_vorbis_truncated2.oxm", "sample 0 of instrument 1 is Ogg Vorbis (OXM), which is not supported"},
        {"load_xm_vorbis_truncated3.oxm", "loaded"},
        {"load_xm_vorbis_truncated4.oxm", "loaded"},
        {"load_xm_zero_samples.xm", "loaded"},
        {"play_xm_bad_env_sustain.xm", "loaded"},
        {"play_xm_bad_instrument.xm", "loaded"},
        {"play_xm_vol_env_clamp.xm", "loaded"},
    };
    const auto files = corpusFiles("xm/malformed", {".xm", ".oxm"});
    ASSERT_EQ(files.size(), std::size(expected));
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_EQ(files[i].filename().string(), expected[i].first);
        EXPECT_EQ(verdict(readFile(files[i])), expected[i].second) << expected[i].first;
    }
}

TEST(XmLoader, TrailingInstrumentsMissingLeavesThemEmpty)
{
    XmSong song;
    song.instruments = {simpleInstrument(), simpleInstrument()};
    std::vector<uint8_t> bytes = writeXm(song);
    // Offset 60 + 12 is the song header's instrument count.
    bytes[patternsStart - 276 + 12] = 4; // four instruments announced, two stored
    // The ten zero bytes fall within a third instrument's first 29 bytes, which the loader takes
    // as left off, not as damage.
    bytes.resize(bytes.size() + 10, 0);  // and a scrap of a third
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    // All four announced instruments exist; the two not stored have no samples and slots pointing
    // at emptySample.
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
    // Static so that the capture-less lambda below can reach them, since only such a lambda
    // converts to the hook's function pointer; calls is reset because statics keep their values
    // between runs.
    static int calls = 0;
    static uint32_t seenBytes = 0;
    calls = 0;
    const std::vector<uint8_t> bytes = writeXm(song);
    setMemorySong(bytes.data(), bytes.size());
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    // Instruments and samples are numbered from 0 for the hook, and byteCount is the sample's
    // stored size: 8 frames of 8 bits give 8.
    Module* m = loadModule(0, [](void* buffer, uint32_t byteCount, int bits, int ins, int smp) {
        ++calls;
        seenBytes = byteCount;
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(ins, 0);
        EXPECT_EQ(smp, 0);
        std::memset(buffer, 2, byteCount); // not delta-decoded afterwards
    });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenBytes, 8u);
    // Every byte 2, as stored, scaled by 256 gives 512; had the bytes been read as deltas, frame 5
    // would have been 12 x 256.
    EXPECT_EQ(m->instruments[0].samples[0]->data[5], 512);
    freeModule(m);
}

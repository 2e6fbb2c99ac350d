// Exact numbers the player must produce: periods, frequencies, tick lengths, buffer sizes.
#include "tiny_songs.h"

#include <gtest/gtest.h>

// Each octave doubles the period: note 48 is 1712, 36 is 3424, 60 is 856.
TEST(MusicValues, AmigaPeriod)
{
    struct Case {
        int note, finetune, period;
    } const cases[] = {
        {48, 0, 1712}, {48, -128, 1813}, {48, 127, 1616}, {36, 0, 3424}, {60, 0, 856}, {0, -128, 28930},
    };
    for (const Case& c : cases)
        EXPECT_EQ(amigaPeriod(c.note, c.finetune), c.period) << c.note << " " << c.finetune;
}

TEST(MusicValues, Frequencies)
{
    Module linear{};
    linear.flags = 1;
    Module amiga{};
    // Linear note 48 is period 4608 at 8363 Hz, and twelve notes up or down doubles or halves the
    // frequency. Amiga period 1712 is 8362 Hz, and an offset of 1712 doubles the period, which
    // halves the frequency.
    struct Case {
        const Module* module;
        int period, offset, frequency;
    } const cases[] = {
        {&linear, 4608, 0, 8363},
        {&linear, notePeriodFor(&linear, 60, 0), 0, 16726},
        {&linear, notePeriodFor(&linear, 36, 0), 0, 4181},
        {&linear, 4608, 64, 8860}, // a positive offset raises the linear pitch a semitone
        {&amiga, 1712, 0, 8362},
        {&amiga, 1712, 1712, 4181}, // and lowers the Amiga pitch
    };
    for (const Case& c : cases)
        EXPECT_EQ(frequencyFor(c.module, c.period, c.offset), c.frequency) << c.period << "+" << c.offset;
    EXPECT_EQ(notePeriodFor(&linear, 48, 0), 4608);
    // -3 / 2 is -1, which lifts the period by one.
    EXPECT_EQ(notePeriodFor(&linear, 48, -3), 4609); // finetune / 2 truncates toward zero
}

TEST(MusicValues, FramesPerTick)
{
    struct Case {
        int bpm;
        uint32_t rate;
        int frames;
    } const cases[] = {
        {144, 44100, 765}, {125, 44100, 882}, {32, 44100, 3445},
        {255, 44100, 432}, {125, 48000, 960}, {125, 22050, 441},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framesPerTickFor(c.bpm, c.rate), c.frames) << c.bpm << " bpm at " << c.rate;
    // Every tempo from 32 to 255 must equal rate * 25 / (10 * bpm) truncated: 44100 * 25 / 1250 is
    // 882 at 125 bpm.
    for (int bpm = 32; bpm <= 255; ++bpm)
        for (uint32_t rate : {22050u, 44100u, 48000u})
            ASSERT_EQ(framesPerTickFor(bpm, rate), int(rate * 25 / (10 * uint64_t(bpm)))) << bpm << " " << rate;
}

TEST(MusicValues, OutputSizes)
{
    struct Case {
        uint32_t rate;
        int block, ring, ramp;
    } const cases[] = {{22050, 444, 44400, 64}, {44100, 884, 88400, 128}, {48000, 960, 96000, 139}};
    for (const Case& c : cases) {
        const OutputSizes s = outputSizesFor(c.rate);
        EXPECT_EQ(s.blockFrames, c.block);
        EXPECT_EQ(s.ringFrames, c.ring);
        // The cases give 100 blocks per ring, e.g. 88400 / 884 at 44100.
        EXPECT_EQ(s.ringFrames / s.blockFrames, blockCount);
        EXPECT_EQ(s.rampFrames, c.ramp);
    }
}

TEST(MusicValues, PlayingBlockFromDeviceBytes)
{
    ASSERT_TRUE(openOffline(44100));
    // Four bytes make a frame, and the frame modulo the 88400-frame ring is divided by the
    // 884-frame block: 176800 bytes is 44200 frames, block 50, and 353600 wraps to 0.
    EXPECT_EQ(playingBlockFor(0), 0);
    EXPECT_EQ(playingBlockFor(176800), 50);
    EXPECT_EQ(playingBlockFor(353600), 0);
    EXPECT_EQ(playingBlockFor(353600 + 884 * 4 * 3 + 4), 3);
    // Past the 32-bit count the widened count keeps the ring position continuous.
    const uint64_t beyond = (uint64_t(1) << 32) + 16;
    EXPECT_EQ(playingBlockFor(beyond), int((beyond / 4 % 88400) / 884));
}

TEST(MusicValues, ConvertToPcm16RoundsHalfToEvenAndClamps)
{
    const float in[] = {40000.4f, -40000.0f, 2.5f, 3.5f, -2.5f, -0.4f, 32767.4f, -32768.6f};
    int16_t out[8] = {};
    // Four frames are eight values: 2.5 and -2.5 round to even, 3.5 rounds to 4, and out-of-range
    // values clamp.
    convertToPcm16(out, in, 4);
    const int16_t expected[] = {32767, -32768, 2, 4, -2, 0, 32767, -32768};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << in[i];
    int16_t odd[8] = {}; // three frames: six values, the last two past the vector width
    convertToPcm16(odd, in, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(odd[i], expected[i]) << in[i];
    // Only six values are written.
    EXPECT_EQ(odd[6], 0);
    int16_t untouched[2] = {7, 7};
    // Zero or negative counts and a null output write nothing.
    convertToPcm16(untouched, in, 0);
    convertToPcm16(untouched, in, -1);
    convertToPcm16(nullptr, in, 1);
    EXPECT_EQ(untouched[0], 7);
}

// The mixer on hand-set voices: loops, ramps, stopping, panning, and what is never mixed.
#include "support/files.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {
constexpr float unity = 0.003921569f;

struct MixerTest : ::testing::Test {
    Sample sample{};
    std::vector<int16_t> data;

    void SetUp() override { ASSERT_TRUE(openOffline(44100)); }

    // A sample whose every frame holds the same value, with its guard frames.
    void constantSample(uint32_t length, int16_t value, uint8_t loopMode, uint32_t loopStart, uint32_t loopLength)
    {
        data.assign(length + 8, 0);
        for (uint32_t i = 0; i < length; ++i)
            data[i] = value;
        data[loopStart + loopLength] = loopMode == loopNone ? 0 : value;
        sample = Sample{data.data(), length, loopStart, loopLength, 64, 0, 128, 16, loopMode, 0, false};
    }

    // A sample holding its own frame numbers, so the output shows the position read.
    void rampSample(uint32_t length, uint8_t loopMode, uint32_t loopStart, uint32_t loopLength)
    {
        data.assign(length + 8, 0);
        for (uint32_t i = 0; i < length; ++i)
            data[i] = static_cast<int16_t>(i);
        const uint32_t end = loopStart + loopLength;
        data[end] = loopMode == loopForward ? data[loopStart] : loopMode == loopPingPong ? data[end - 1] : 0;
        sample = Sample{data.data(), length, loopStart, loopLength, 64, 0, 128, 16, loopMode, 0, false};
    }

    Voice& steadyVoice(int index, int32_t left, int32_t right)
    {
        Voice& v = mixerState.voices[index];
        v.sample = &sample;
        v.volumeLeft = v.rampTargetLeft = left;
        v.volumeRight = v.rampTargetRight = right;
        v.currentLeft = left * 256;
        v.currentRight = right * 256;
        v.direction = 1;
        v.step = 1;
        v.stepFraction = 0;
        return v;
    }
};
}

TEST_F(MixerTest, UnloopedSampleAtFullGainThenStops)
{
    constantSample(10, 1000, loopNone, 0, 10);
    steadyVoice(0, 255, 255);
    std::vector<float> out(2 * 16, 0.0f);
    mixVoices(out.data(), 16);
    for (int k = 0; k < 16; ++k) {
        const float expected = k < 10 ? float(1000 * double(255 * double(unity))) : 0.0f;
        EXPECT_FLOAT_EQ(out[2 * k], expected) << k;
        EXPECT_FLOAT_EQ(out[2 * k + 1], expected) << k;
    }
    EXPECT_EQ(mixerState.voices[0].sample, nullptr);
    EXPECT_EQ(mixerState.voices[0].position, 0u);
}

TEST_F(MixerTest, EachVoiceAddsIntoTheFloatWithOneRounding)
{
    // Voice 0 plays 28894 at gain 225, voice 1 plays -14158 at gain 56, into one frame.
    // By hand, with 1/255 as the float 0.003921568859368563:
    //   28894 x 225 x 0.003921568859... = 25494.70739008..., stored as 25494.70703125;
    //   25494.70703125 - 14158 x 56 x 0.003921568859... = 25494.70703125 - 3109.20802701...
    //   = 22385.49900423..., stored as 22385.498046875, which converts to 22385.
    // Rounding each product to a float first would store 22385.5 and give 22386.
    constantSample(4, 28894, loopForward, 0, 4);
    Sample first = sample;
    std::vector<int16_t> firstData = data;
    first.data = firstData.data();
    constantSample(4, -14158, loopForward, 0, 4);
    steadyVoice(0, 225, 0).sample = &first;
    steadyVoice(1, 56, 0);
    std::vector<float> out(2 * 1, 0.0f);
    mixVoices(out.data(), 1);
    EXPECT_EQ(out[0], 22385.498046875f);
    int16_t pcm[2] = {};
    convertToPcm16(pcm, out.data(), 1);
    EXPECT_EQ(pcm[0], 22385);
}

TEST_F(MixerTest, NothingHappensForEmptyCountsNullSamplesAndHighVoices)
{
    constantSample(100, 1000, loopForward, 0, 100);
    steadyVoice(0, 255, 255);
    std::vector<float> out(8, 0.0f);
    mixVoices(out.data(), 0);
    mixVoices(out.data(), -3);
    EXPECT_EQ(mixerState.voices[0].position, 0u);
    mixerState.voices[0].sample = nullptr;
    steadyVoice(64, 255, 255);
    steadyVoice(255, 255, 255);
    mixVoices(out.data(), 4);
    for (float f : out)
        EXPECT_EQ(f, 0.0f);
    // The shared empty sample stops at once and adds nothing.
    steadyVoice(1, 255, 255).sample = &emptySample;
    mixVoices(out.data(), 4);
    EXPECT_EQ(mixerState.voices[1].sample, nullptr);
    for (float f : out)
        EXPECT_EQ(f, 0.0f);
}

TEST_F(MixerTest, ForwardLoopWrapsKeepingTheFraction)
{
    rampSample(200, loopForward, 100, 50);
    Voice& v = steadyVoice(0, 255, 0);
    v.position = 149;
    v.positionFraction = 0x4CCCCCCD; // .3
    std::vector<float> out(2 * 2, 0.0f);
    mixVoices(out.data(), 2); // 149.3, then 150.3 wraps to 100.3
    EXPECT_EQ(v.position, 101u);
    EXPECT_EQ(v.positionFraction, 0x4CCCCCCDu);
    // The second frame was read at 100.3: between frames 100 and 101.
    EXPECT_NEAR(out[2] / (255 * unity), 100.3, 1e-3);
}

TEST_F(MixerTest, PingPongReflectsAtTheLoopEnd)
{
    rampSample(200, loopPingPong, 100, 50);
    Voice& v = steadyVoice(0, 255, 0);
    v.position = 149;
    v.positionFraction = 0xC0000000u; // 149.75, step 0.5
    v.step = 0;
    v.stepFraction = 0x80000000u;
    std::vector<float> out(2 * 1, 0.0f);
    mixVoices(out.data(), 1); // 149.75 -> 150.25, reflected to 149.75 minus one unit
    EXPECT_EQ(v.direction, 2);
    EXPECT_EQ(v.position, 149u);
    EXPECT_EQ(v.positionFraction, 0xBFFFFFFFu);
    // Backward it reflects at the start, forward again.
    v.position = 100;
    v.positionFraction = 0x40000000u; // 100.25 -> 99.75 -> 100.25 minus one unit
    mixVoices(out.data(), 1);
    EXPECT_EQ(v.direction, 1);
    EXPECT_EQ(v.position, 100u);
    EXPECT_EQ(v.positionFraction, 0x3FFFFFFFu);
}

TEST_F(MixerTest, PingPongReflectsAsOftenAsTheStepCarriedIt)
{
    // One frame each; the step carries the voice past the boundary, and the mirror images
    // about the end (2 x end - p - 2^-32) and the start (2 x start - p - 2^-32) alternate
    // until the position lies inside the loop. Worked by hand:
    struct Case {
        const char* what;
        uint32_t loopStart, loopLength;
        uint32_t position, fraction;
        int32_t direction;
        uint32_t step, stepFraction;
        uint32_t wantPosition, wantFraction;
        int32_t wantDirection;
    } const cases[] = {
        // 15 -> 7-u -> 13 -> 9-u -> 11 -> 11-u: five reflections, backward.
        {"loop 10..11, forward by 5", 10, 1, 10, 0, 1, 5, 0, 10, 0xFFFFFFFFu, 2},
        // 16 -> 6-u -> 14 -> 8-u -> 12 -> 10-u -> 10: six reflections, forward.
        {"loop 10..11, forward by 6", 10, 1, 10, 0, 1, 6, 0, 10, 0, 1},
        // 5.5 -> 14.5-u -> 7.5 -> 12.5-u -> 9.5 -> 10.5-u: five reflections, forward.
        {"loop 10..11, backward by 5", 10, 1, 10, 0x80000000u, 2, 5, 0, 10, 0x7FFFFFFFu, 1},
        // 302.75 is 202.75 past the start: 33 round trips of 6 frames and 4.75 more, so
        // 1.75 back from the end (101.25, less one unit per pair of reflections and one for
        // the last); 67 reflections, an odd number: backward.
        {"loop 100..103, forward by 200.25", 100, 3, 102, 0x80000000u, 1, 200, 0x40000000u, 101, 0x3FFFFFFFu, 2},
        // Within 2^-24 frames of the end the frame count is 0: one reflection, to 100 units
        // less one past the end, then one frame backward.
        {"a hair before the end", 10, 40, 49, 0xFFFFFF9Cu, 1, 1, 0, 49, 99, 2},
    };
    for (const Case& c : cases) {
        rampSample(400, loopPingPong, c.loopStart, c.loopLength);
        Voice& v = steadyVoice(0, 255, 0);
        v.position = c.position;
        v.positionFraction = c.fraction;
        v.direction = c.direction;
        v.step = c.step;
        v.stepFraction = c.stepFraction;
        std::vector<float> out(2 * 1, 0.0f);
        mixVoices(out.data(), 1);
        EXPECT_EQ(v.position, c.wantPosition) << c.what;
        EXPECT_EQ(v.positionFraction, c.wantFraction) << c.what;
        EXPECT_EQ(v.direction, c.wantDirection) << c.what;
    }
}

TEST_F(MixerTest, PositionsOnTheWrongSideNeverReadOutside)
{
    constantSample(10, 1000, loopNone, 0, 10);
    Voice& v = steadyVoice(0, 255, 255);
    v.position = 5000; // beyond the sample: a boundary at once
    std::vector<float> out(2 * 4, 0.0f);
    mixVoices(out.data(), 4);
    EXPECT_EQ(v.sample, nullptr);
    for (float f : out)
        EXPECT_EQ(f, 0.0f);
    // Backward below a ping-pong loop at 0 lands inside the loop.
    rampSample(64, loopPingPong, 0, 64);
    Voice& w = steadyVoice(1, 255, 255);
    w.direction = 2;
    w.position = 0;
    w.positionFraction = 0;
    mixVoices(out.data(), 4);
    EXPECT_LT(w.position, 64u);
    EXPECT_EQ(w.direction, 1);
}

TEST_F(MixerTest, NoteStartRampsInOverRampFrames)
{
    constantSample(1000, 10000, loopForward, 0, 1000);
    Voice& v = steadyVoice(0, 255, 0);
    v.currentLeft = 0;
    v.currentRight = 0;
    v.rampFramesLeft = 0;
    v.rampTargetLeft = -1; // a fresh note: the ramp is set up anew
    std::vector<float> out(2 * 200, 0.0f);
    mixVoices(out.data(), 60); // the ramp spans two calls
    mixVoices(out.data() + 120, 140);
    for (int k = 0; k < 200; ++k) {
        const double gain = out[2 * k] / 10000.0;
        const double expected = k < 128 ? k / 128.0 : 255 * double(unity);
        EXPECT_NEAR(gain, expected, 1e-4) << k;
        EXPECT_EQ(out[2 * k + 1], 0.0f);
    }
    EXPECT_EQ(v.rampFramesLeft, 0);
    EXPECT_EQ(v.currentLeft, 255 * 256);
}

TEST_F(MixerTest, TargetChangeMidRampRestartsFromTheGainReached)
{
    constantSample(1000, 10000, loopForward, 0, 1000);
    Voice& v = steadyVoice(0, 255, 0);
    v.currentLeft = 0;
    v.rampTargetLeft = -1;
    std::vector<float> out(2 * 300, 0.0f);
    mixVoices(out.data(), 64); // halfway: gain about 0.5
    v.volumeLeft = 0;          // now down to silence
    mixVoices(out.data() + 128, 236);
    const double reached = 64 / 128.0;
    for (int k = 64; k < 300; ++k) {
        const double expected = k < 64 + 128 ? reached * (1.0 - (k - 64) / 128.0) : 0.0;
        EXPECT_NEAR(out[2 * k] / 10000.0, expected, 2e-3) << k;
    }
}

TEST_F(MixerTest, PanningPutsTheVoiceIntoOneSide)
{
    // The channel's panning and panning envelope through the voice update into the mix, with
    // every volume input at its maximum: final volume 127. Final pan = pan + ((128 - |pan -
    // 128|) / 32) x (envelope - 32), held to 0..255; left = 127 x pan / 255, right = 127 x
    // (255 - pan) / 255; each side adds 5000 x its gain x 0.003921569.
    struct Case {
        int32_t panning, envelope;
        int32_t left, right;
    } const cases[] = {
        {0, 32, 0, 127},   {128, 32, 63, 63}, {255, 32, 127, 0}, // 32: no envelope shift
        {0, 64, 0, 127},                                         // (128 - 128) / 32 = 0
        {128, 64, 127, 0},                                       // 128 + 4 x 32, held to 255
        {128, 0, 0, 127},                                        // 128 - 4 x 32
        {255, 0, 127, 0},                                        // (128 - 127) / 32 = 0
        {64, 48, 47, 79},                                        // 64 + 2 x 16 = 96
    };
    constantSample(100, 5000, loopForward, 0, 100);
    Module m{};
    m.globalVolume = 64;
    m.flags = 1;
    for (const Case& k : cases) {
        Voice& v = steadyVoice(0, 0, 0);
        Channel c{};
        c.voice = &v;
        c.period = 7680 - 64 * 48;
        c.volume = 64;
        c.volEnvValue = 64;
        c.fadeoutVolume = 65536;
        c.panning = k.panning;
        c.panEnvValue = k.envelope;
        c.updateFlags = volumeChanged | panChanged | freqChanged;
        updateVoice(&c, &sample, &m);
        EXPECT_EQ(v.volume, 127);
        EXPECT_EQ(v.volumeLeft, k.left) << k.panning << " " << k.envelope;
        EXPECT_EQ(v.volumeRight, k.right) << k.panning << " " << k.envelope;
        // As after a finished ramp, so the frame shows the gains themselves.
        v.currentLeft = v.volumeLeft * 256;
        v.currentRight = v.volumeRight * 256;
        v.rampTargetLeft = v.volumeLeft;
        v.rampTargetRight = v.volumeRight;
        std::vector<float> out(2 * 1, 0.0f);
        mixVoices(out.data(), 1);
        EXPECT_EQ(out[0], float(5000 * (k.left * double(unity)))) << k.panning << " " << k.envelope;
        EXPECT_EQ(out[1], float(5000 * (k.right * double(unity)))) << k.panning << " " << k.envelope;
    }
}

TEST_F(MixerTest, AHairBeforeTheLoopEndCountsAsReachingIt)
{
    // Within 2^-24 frames of the end the frame count to the boundary rounds to 0: the loop
    // must still be taken, not hit again and again.
    rampSample(64, loopForward, 10, 40);
    Voice& v = steadyVoice(0, 255, 0);
    v.position = 49;
    v.positionFraction = 0xFFFFFF9Cu; // 100 units before 50
    std::vector<float> out(2 * 1, 0.0f);
    mixVoices(out.data(), 1);
    EXPECT_EQ(v.position, 10u);
    EXPECT_EQ(v.positionFraction, 0xFFFFFF9Cu);
}

// The mixer's output is fixed to the bit: the first 30 seconds of every corpus song and of the
// show's song, at 44,100 Hz, must have the fingerprints (64-bit FNV-1a of the PCM bytes) that
// qorvelint-xm --wav gave before the mixer was rewritten for speed (computed from those WAV
// files). Both the AVX2 path (on processors that have it) and the frame-by-frame path are held
// to them, and to each other at a second rate, where the steps differ, so that every gather
// and remainder is exercised, backward (ping-pong) runs included.
TEST(MixerPaths, RendersKeepTheirRecordedFingerprints)
{
    struct Song {
        std::filesystem::path path;
        uint64_t fingerprint;
    };
    const std::filesystem::path songs = corpusDir("xm/songs");
    const Song recorded[] = {
        {songs / "dontyou.xm", 0x25a63a37c5873fc7ull},
        {songs / "grass_near_the_house.xm", 0x1433aaee2067743bull},
        {songs / "ihana_paiva.xm", 0x9309b943a2c51e15ull},
        {songs / "lucifer.xm", 0xe75faa446a2085e1ull},
        {songs / "milky.xm", 0xab07d7491ca0a499ull},
        {songs / "rhino_sting.xm", 0x99a4e130a59cab2eull},
        {songs / "roadblas.xm", 0x5902347a34fd3851ull},
        {songs / "slumberjack.xm", 0xf2d1238af50893d9ull},
        {songs / "sv_ttt.xm", 0xe12b0ffddda98a8full},
        {std::filesystem::path(QV_SOURCE_DIR) / "assets" / "song.xm", 0x88cdede990b7ff0full},
    };
    auto render = [](const std::vector<uint8_t>& song, uint32_t rate) {
        std::vector<int16_t> pcm;
        EXPECT_TRUE(openOffline(rate));
        Module* m = loadXmBytes(song);
        EXPECT_NE(m, nullptr);
        if (!m)
            return pcm;
        startOffline(m);
        while (pcm.size() < size_t(rate) * 30 * 2) {
            const int16_t* block = renderBlock();
            pcm.insert(pcm.end(), block, block + 2 * outputState.blockFrames);
        }
        pcm.resize(size_t(rate) * 30 * 2);
        freeModule(m);
        return pcm;
    };
    auto fingerprint = [](const std::vector<int16_t>& pcm) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (const int16_t v : pcm) {
            for (const int byte : {v & 0xFF, (uint16_t(v) >> 8) & 0xFF}) {
                h ^= uint64_t(byte);
                h *= 0x100000001b3ull;
            }
        }
        return h;
    };
    const bool wide = setWideMixing(true);
    std::printf("the AVX2 path is %s\n", wide ? "on" : "not available here");
    for (const Song& song : recorded) {
        const std::vector<uint8_t> bytes = readFile(song.path);
        setWideMixing(false);
        EXPECT_EQ(fingerprint(render(bytes, 44100)), song.fingerprint) << song.path << ", frame by frame";
        if (!wide)
            continue;
        const std::vector<int16_t> baseline = render(bytes, 31337);
        setWideMixing(true);
        EXPECT_EQ(fingerprint(render(bytes, 44100)), song.fingerprint) << song.path << ", AVX2";
        EXPECT_TRUE(render(bytes, 31337) == baseline) << song.path << " at 31,337 Hz";
    }
    setWideMixing(true);
}

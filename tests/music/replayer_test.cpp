// The replayer tick by tick on tiny modules written here: row and tick effects, positions,
// envelopes, voice pairing. Each test plays its module with playTick and reads the channel,
// the voices and the module's position between ticks.
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr uint8_t C4 = 49; // cell note of C-4: 0-based note 48

struct ReplayerTest : ::testing::Test {
    XmSong song;
    Module* m = nullptr;

    void SetUp() override
    {
        song.speed = 3;
        song.instruments.push_back(simpleInstrument(64, 1));
    }
    void TearDown() override
    {
        if (m)
            freeModule(m);
    }
    XmCell& at(int row, int channel = 0, int pattern = 0) { return song.cell(pattern, row, channel); }
    void start()
    {
        ASSERT_TRUE(openOffline(44100));
        m = loadXmBytes(writeXm(song));
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(startOffline(m));
    }
    // Runs one tick; returns the row it processed when it was a row start, else -1.
    int tick()
    {
        const bool rowStart = m->tick == 0;
        playTick(m);
        return rowStart ? m->row : -1;
    }
    // The row the next tick starts as order x 100 + row, before a pattern loop can move the
    // row counter; -1 when the next tick is not a row start.
    int rowAboutToStart() const
    {
        if (m->tick != 0)
            return -1;
        const int order = m->nextOrder >= 0 ? m->nextOrder : m->orderPosition;
        int row = m->nextRow >= 0 ? m->nextRow : m->row;
        if (row >= m->patterns[m->orderTable[order]].rows)
            row = 0;
        return order * 100 + row;
    }
    // The rows started over the next n ticks.
    std::vector<int> rowsOver(int ticks)
    {
        std::vector<int> rows;
        for (int i = 0; i < ticks; ++i) {
            if (rowAboutToStart() >= 0)
                rows.push_back(rowAboutToStart());
            playTick(m);
        }
        return rows;
    }
    Channel& ch(int i = 0) { return replayState.channels[i]; }
};
}

TEST_F(ReplayerTest, SpeedAndPatternDelaySetTheRowLength)
{
    at(1) = {0, 0, 0, 14, 0xE1}; // EE1 at speed 3: six ticks
    start();
    std::vector<int> starts;
    for (int t = 0; t < 15; ++t)
        starts.push_back(tick());
    const std::vector<int> expected = {0, -1, -1, 1, -1, -1, -1, -1, -1, 2, -1, -1, 3, -1, -1};
    EXPECT_EQ(starts, expected);
}

TEST_F(ReplayerTest, EndOfOrdersGoesToRestartPosition)
{
    song.orders = {0, 1, 0};
    song.patterns = {XmPattern{2, {}}, XmPattern{2, {}}};
    song.speed = 1;
    song.restart = 1;
    start();
    EXPECT_EQ(rowsOver(8), (std::vector<int>{0, 1, 100, 101, 200, 201, 100, 101}));
}

TEST_F(ReplayerTest, RestartBeyondTheSongRestartsAtZero)
{
    song.orders = {0, 0};
    song.patterns[0].rows = 1;
    song.speed = 1;
    song.restart = 7;
    start();
    EXPECT_EQ(rowsOver(4), (std::vector<int>{0, 100, 0, 100}));
}

TEST_F(ReplayerTest, PatternLoopPlaysItsRowsFourTimes)
{
    song.speed = 1;
    at(8) = {0, 0, 0, 14, 0x60};
    at(16) = {0, 0, 0, 14, 0x63};
    start();
    const std::vector<int> rows = rowsOver(8 + 9 * 4 + 1);
    std::vector<int> expected;
    for (int r = 0; r < 8; ++r)
        expected.push_back(r);
    for (int pass = 0; pass < 4; ++pass)
        for (int r = 8; r <= 16; ++r)
            expected.push_back(r);
    expected.push_back(17);
    EXPECT_EQ(rows, expected);
}

TEST_F(ReplayerTest, LoopEndRowKeepsItsOwnCellsAfterTheJumpBack)
{
    song.speed = 4;
    at(0) = {C4, 1, 0, 0, 0};       // volume 64
    at(1) = {0, 0, 0, 14, 0x60};    // loop start
    at(2) = {0, 0, 0x62, 14, 0x61}; // slide down 2 on every tick, and loop back once
    start();
    std::vector<int> rows, volumes;
    for (int t = 0; t < 4 * 6; ++t) {
        if (rowAboutToStart() >= 0)
            rows.push_back(rowAboutToStart());
        tick();
        volumes.push_back(ch().volume);
    }
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 1, 2, 3}));
    // By the row's own cell, row 2 slides on all four ticks of both passes: 62 60 58 56,
    // then 54 52 50 48; in between row 1 holds 56.
    const std::vector<int> expected = {64, 64, 64, 64, 64, 64, 64, 64, 62, 60, 58, 56,
                                       56, 56, 56, 56, 54, 52, 50, 48, 48, 48, 48, 48};
    EXPECT_EQ(volumes, expected);
}

TEST_F(ReplayerTest, JumpsAndBreaks)
{
    song.orders = {0, 1, 2};
    song.patterns = {XmPattern{4, {}}, XmPattern{4, {}}, XmPattern{8, {}}};
    song.channels = 2;
    song.speed = 1;
    at(0, 0, 0) = {0, 0, 0, 13, 0x70}; // D70: row 70 is above 63: row 0 of the next order
    at(0, 0, 1) = {0, 0, 0, 13, 0x06}; // D06 in channel 0 ...
    at(0, 1, 1) = {0, 0, 0, 11, 0x09}; // ... then B09 beyond the song: order 0, row 0
    start();
    EXPECT_EQ(rowsOver(3), (std::vector<int>{0, 100, 0}));
    // A break to a row the target pattern lacks starts it at row 0.
    song.cell(0, 0, 0) = {0, 0, 0, 13, 0x06};
    song.cell(1, 0, 0) = {};
    song.cell(1, 0, 1) = {};
    song.orders = {0, 1};
    freeModule(m);
    m = nullptr;
    start();
    EXPECT_EQ(rowsOver(3), (std::vector<int>{0, 100, 101}));
}

TEST_F(ReplayerTest, NoteStartsTheSampleAtItsPitch)
{
    at(0) = {C4, 1, 0, 0, 0};
    start();
    tick();
    const Voice& v = mixerState.voices[0];
    ASSERT_EQ(v.sample, m->instruments[0].samples[0]);
    EXPECT_EQ(ch().period, 4608);
    EXPECT_EQ(v.frequency, 8363);
    EXPECT_EQ(v.step, 0u);
    EXPECT_EQ(v.stepFraction, uint32_t((uint64_t(8363) << 32) / 44100));
    EXPECT_EQ(v.volume, 127); // every input at its maximum
    EXPECT_EQ(v.panning, 128);
    EXPECT_EQ(v.volumeLeft, 127 * 128 / 255);
    EXPECT_EQ(v.volumeRight, 127 * 127 / 255);
}

TEST_F(ReplayerTest, ArpeggioAddsSemitonesByTick)
{
    song.speed = 6;
    at(0) = {C4, 1, 0, 0, 0x47};
    start();
    std::vector<int> offsets, frequencies;
    for (int t = 0; t < 6; ++t) {
        tick();
        offsets.push_back(ch().periodOffset);
        frequencies.push_back(mixerState.voices[0].frequency);
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 256, 448, 0, 256, 448}));
    // trunc(2^((4608 - 4608 + offset) x 0.0013020834f) x 8363): 2^0 x 8363 = 8363,
    // 2^0.33333334 x 8363 = 10536.72, 2^0.58333335 x 8363 = 12530.34.
    EXPECT_EQ(frequencies, (std::vector<int>{8363, 10536, 12530, 8363, 10536, 12530}));
}

TEST_F(ReplayerTest, AmigaArpeggioUsesPeriodDifferences)
{
    song.flags = 0;
    song.speed = 3;
    at(0) = {C4, 1, 0, 0, 0x0C};
    start();
    tick();
    EXPECT_EQ(ch().period, 1712);
    tick();
    EXPECT_EQ(ch().periodOffset, 0);
    tick();
    EXPECT_EQ(ch().periodOffset, 856 - 1712); // an octave up halves the period
}

TEST_F(ReplayerTest, NoteCutAndNoteDelay)
{
    at(0) = {C4, 1, 0, 14, 0xC0}; // EC0: never cuts
    at(1) = {C4, 1, 0, 14, 0xC2}; // EC2: silent from tick 2
    at(2) = {C4, 1, 0, 14, 0xD0}; // ED0: the note never starts
    start();
    for (int t = 0; t < 3; ++t)
        tick();
    EXPECT_EQ(ch().volume, 64);
    tick();
    tick();
    EXPECT_EQ(ch().volume, 64);
    tick();
    EXPECT_EQ(ch().volume, 0);
    EXPECT_EQ(mixerState.voices[0].volume, 0);
    const Voice before = mixerState.voices[32];
    const Voice* playing = ch().voice;
    for (int t = 0; t < 3; ++t)
        tick();
    EXPECT_EQ(ch().voice, playing); // no trigger: no move to the partner
    EXPECT_EQ(mixerState.voices[32].sample, before.sample);
}

TEST_F(ReplayerTest, NoteDelayStartsOnItsTick)
{
    at(0) = {C4, 1, 0x20, 14, 0xD2};
    start();
    tick();
    EXPECT_EQ(mixerState.voices[0].sample, nullptr);
    tick();
    EXPECT_EQ(mixerState.voices[0].sample, nullptr);
    tick();
    EXPECT_NE(mixerState.voices[0].sample, nullptr);
    EXPECT_EQ(ch().volume, 0x10); // the volume column applied with the delayed note
}

TEST_F(ReplayerTest, VoicePairingOnRetrigger)
{
    song.speed = 1;
    at(0) = {C4, 1, 0, 0, 0};
    at(1) = {C4 + 12, 1, 0, 0, 0};
    at(2) = {C4, 1, 0, 0, 0};
    start();
    tick();
    EXPECT_EQ(ch().voice, &mixerState.voices[0]);
    mixerState.voices[0].position = 10;
    tick();
    EXPECT_EQ(ch().voice, &mixerState.voices[32]);
    EXPECT_EQ(mixerState.voices[32].index, 32);
    EXPECT_EQ(mixerState.voices[0].index, 0);
    EXPECT_EQ(mixerState.voices[0].position, 10u); // the old note keeps its place and fades
    EXPECT_NE(mixerState.voices[0].sample, nullptr);
    EXPECT_EQ(mixerState.voices[0].volumeLeft, 0);
    EXPECT_EQ(mixerState.voices[0].volumeRight, 0);
    EXPECT_EQ(mixerState.voices[32].position, 0u);
    EXPECT_EQ(mixerState.voices[32].currentLeft, 0);
    EXPECT_EQ(mixerState.voices[32].frequency, 16726);
    tick();
    EXPECT_EQ(ch().voice, &mixerState.voices[0]);
    EXPECT_EQ(mixerState.voices[0].position, 0u);
}

TEST_F(ReplayerTest, PortamentoRowKeepsNoteAndSlides)
{
    song.speed = 4;
    XmInstrument second = simpleInstrument();
    second.samples[0].relativeNote = 12;
    song.instruments.push_back(second);
    at(0) = {C4, 1, 0, 0, 0};
    at(1) = {C4 + 1, 2, 0x30, 3, 0x10}; // note and instrument under 3xx
    start();
    for (int t = 0; t < 4; ++t)
        tick();
    ch().volume = 20;
    tick();
    EXPECT_EQ(ch().instrumentIndex, 0);
    EXPECT_EQ(ch().note, 48);
    EXPECT_EQ(ch().volume, 0x20); // reset from the old instrument's sample, then the column
    EXPECT_EQ(ch().portaTarget, 4608 - 64);
    EXPECT_EQ(ch().period, 4608);
    EXPECT_EQ(ch().voice, &mixerState.voices[0]); // no restart
    tick();
    EXPECT_EQ(ch().period, 4608 - 64); // 4 x 16 per tick, not beyond the target
}

TEST_F(ReplayerTest, VolumeEffects)
{
    song.speed = 2;
    at(0) = {C4, 1, 0, 12, 0x70};  // C70: stored as it is
    at(1) = {0, 0, 0, 10, 0x10};   // A10: slides up, capped at 64
    at(2) = {0, 0, 0x30, 7, 0x4F}; // volume 32; tremolo speed 4, depth 15: position 0 on tick 1
    at(3) = {0, 0, 0, 7, 0x00};    // the same tremolo: position 4 on tick 1
    at(4) = {0, 0, 0, 16, 0x50};   // no tremolo: its last offset stays; G50: capped at 64
    at(5) = {0, 0, 0, 17, 0x00};   // H00 before any H: memory 0, nothing changes
    at(6) = {0, 0, 0, 27, 0x71};   // R71: halve the volume every tick from 1
    start();
    tick();
    EXPECT_EQ(ch().volume, 0x70);
    tick();
    tick();
    tick();
    EXPECT_EQ(ch().volume, 64);
    tick();
    tick();
    EXPECT_EQ(ch().volume, 32);
    EXPECT_EQ(ch().volumeOffset, 0); // sine at position 0
    tick();
    tick();
    // Position 4: trunc(|sin(4 x 2 x 0.049087375)| x 256) = 97; (97 x 15) >> 6 = 22.
    EXPECT_EQ(ch().volumeOffset, 22);
    EXPECT_EQ(ch().volume, 32);
    tick();
    EXPECT_EQ(ch().volume, 54); // 32 + 22
    EXPECT_EQ(m->globalVolume, 64);
    tick();
    tick();
    tick();
    EXPECT_EQ(m->globalVolume, 64);
    tick();
    EXPECT_EQ(ch().volume, 54);
    tick();
    EXPECT_EQ(ch().volume, 27);
}

TEST_F(ReplayerTest, SampleOffsetBeyondTheSampleResetsThePosition)
{
    at(0) = {C4, 1, 0, 0, 0};
    at(1) = {C4, 1, 0, 9, 0x10}; // 0x1000 frames: beyond the 64-frame sample
    start();
    for (int t = 0; t < 3; ++t)
        tick();
    mixerState.voices[0].position = 30;
    tick();
    EXPECT_EQ(ch().voice, &mixerState.voices[0]); // no new note
    EXPECT_EQ(mixerState.voices[0].position, 0u);
}

TEST_F(ReplayerTest, SpeedAndTempoCommands)
{
    at(0) = {0, 0, 0, 15, 0x7D};
    at(1) = {0, 0, 0, 15, 0x00};
    start();
    tick();
    EXPECT_EQ(m->bpm, 125);
    EXPECT_EQ(m->framesPerTick, 882);
    tick();
    tick();
    tick();
    EXPECT_EQ(m->speed, 0);
    EXPECT_EQ(rowsOver(3), (std::vector<int>{2, 3, 4})); // every tick a row
}

TEST_F(ReplayerTest, KeyOffWithoutEnvelopeSilences)
{
    at(0) = {C4, 1, 0, 0, 0};
    at(1) = {0xFF, 0, 0, 0, 0};
    start();
    for (int t = 0; t < 4; ++t)
        tick();
    EXPECT_EQ(ch().keyOff, 1);
    EXPECT_EQ(ch().volEnvValue, 0);
    EXPECT_EQ(mixerState.voices[0].volume, 0);
}

TEST_F(ReplayerTest, NotesBeyondTheMapPlayNothing)
{
    at(0) = {C4, 1, 0, 0, 0};
    at(1) = {120, 1, 0, 0, 0};
    start();
    for (int t = 0; t < 4; ++t)
        tick();
    EXPECT_EQ(ch().voice->sample, &emptySample);
    std::vector<float> out(2 * 16, 0.0f);
    mixVoices(out.data(), 16);
    EXPECT_EQ(ch().voice->sample, nullptr);
}

TEST_F(ReplayerTest, VolumeEnvelopeHoldsAtSustainUntilKeyOff)
{
    XmInstrument& ins = song.instruments[0];
    ins.volumeEnvelope = {{0, 64}, {4, 32}, {8, 48}};
    ins.volumeType = envelopeOn | envelopeSustain;
    ins.volumeSustain = 1;
    song.speed = 7;
    at(0) = {C4, 1, 0, 0, 0};
    at(1) = {0xFF, 0, 0, 0, 0};
    start();
    std::vector<int> values;
    for (int t = 0; t < 14; ++t) {
        tick();
        values.push_back(ch().volEnvValue);
    }
    EXPECT_EQ(values, (std::vector<int>{64, 56, 48, 40, 32, 32, 32, 32, 36, 40, 44, 48, 48, 48}));
    EXPECT_EQ(ch().volEnvDone, 1);
}

TEST_F(ReplayerTest, VolumeEnvelopeLoops)
{
    XmInstrument& ins = song.instruments[0];
    ins.volumeEnvelope = {{0, 0}, {2, 64}, {4, 0}};
    ins.volumeType = envelopeOn | envelopeLoop;
    ins.volumeLoopStart = 0;
    ins.volumeLoopEnd = 2;
    at(0) = {C4, 1, 0, 0, 0};
    start();
    std::vector<int> values;
    for (int t = 0; t < 10; ++t) {
        tick();
        values.push_back(ch().volEnvValue);
    }
    EXPECT_EQ(values, (std::vector<int>{0, 32, 64, 32, 0, 32, 64, 32, 0, 32}));
}

TEST_F(ReplayerTest, EnvelopePositionCommand)
{
    XmInstrument& ins = song.instruments[0];
    ins.volumeEnvelope = {{0, 64}, {10, 0}, {20, 64}};
    ins.volumeType = envelopeOn;
    at(0) = {C4, 1, 0, 21, 15}; // L0F: halfway down the second segment
    at(1) = {0, 0, 0, 21, 40};  // beyond the last point
    start();
    tick();
    EXPECT_EQ(ch().volEnvPoint, 2);
    EXPECT_EQ(ch().volEnvTick, 15);
    EXPECT_EQ(ch().volEnvValue16, 5 * (64 * 65536 / 10));
    EXPECT_EQ(ch().volEnvValue, 31);
    tick();
    tick();
    tick();
    EXPECT_EQ(ch().volEnvDone, 1);
    EXPECT_EQ(ch().volEnvValue, 64);
}

TEST_F(ReplayerTest, EnvelopePositionBeforeTheFirstPointKeepsTheSegmentsCourse)
{
    XmInstrument& ins = song.instruments[0];
    ins.volumeEnvelope = {{10, 0}, {20, 64}};
    ins.volumeType = envelopeOn;
    at(0) = {C4, 1, 0, 21, 0}; // L00: ten ticks before the first point
    start();
    tick();
    // Slope 64 x 65536 / 10 = 419430; at tick 0 the value is (0 - 10) x 419430 = -4194300.
    EXPECT_EQ(ch().volEnvValue16, -4194300);
    std::vector<int> values = {ch().volEnvValue};
    for (int t = 1; t < 22; ++t) {
        tick();
        values.push_back(ch().volEnvValue);
    }
    // Each tick adds 419430: -64, -58, ... 0 at tick 10, 6, 12, ... 63 at tick 20, then the
    // last point, 64. What reaches the volume is held at 0 while the course is below it.
    const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 12, 19, 25, 31, 38, 44, 51, 57, 63, 64};
    EXPECT_EQ(values, expected);
}

TEST_F(ReplayerTest, ModulationShapes)
{
    Channel c{};
    c.vibratoPos = 16;
    c.vibratoDepth = 15;
    vibrato(&c);
    EXPECT_EQ(c.periodOffset, -116);
    c.vibratoPos = -16;
    vibrato(&c);
    EXPECT_EQ(c.periodOffset, 116);
    c.waveControl = 1; // ramp at -32: 255
    c.vibratoPos = -32;
    vibrato(&c);
    EXPECT_EQ(c.periodOffset, ((255 * 15) >> 5) & ~3);

    Channel t{};
    t.volume = 10;
    t.tremoloPos = -16;
    t.tremoloDepth = 15;
    t.tremoloSpeed = 20;
    tremolo(&t);
    EXPECT_EQ(t.volumeOffset, -10); // never below silence
    EXPECT_EQ(t.tremoloPos, 4);

    Channel r{};
    r.volume = 40;
    r.tremorOn = 2;
    r.tremorOff = 1;
    std::vector<int> offsets;
    for (int i = 0; i < 6; ++i) {
        r.volumeOffset = 0;
        tremor(&r);
        offsets.push_back(r.volumeOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 0, -40, 0, 0, -40}));

    Instrument ins{};
    ins.vibratoType = 1;
    ins.vibratoDepth = 8;
    ins.vibratoSweep = 2;
    ins.vibratoRate = 200;
    Channel a{};
    autoVibrato(&a, &ins);
    EXPECT_EQ(a.periodOffset, 0); // sweep starts at 0
    a.periodOffset = 0;
    autoVibrato(&a, &ins);
    EXPECT_EQ(a.periodOffset, (-64 * 8 * 1 / 2) >> 6); // position 200: the square's low half
    EXPECT_EQ(a.autoVibratoPos, 144);
    EXPECT_EQ(a.autoVibratoSweep, 2);
}

TEST_F(ReplayerTest, FadeoutAfterKeyOffWithAnEnvelope)
{
    XmInstrument& ins = song.instruments[0];
    ins.volumeEnvelope = {{0, 64}, {100, 64}};
    ins.volumeType = envelopeOn;
    ins.fadeout = 4096; // doubled by the loader: 8192 per tick
    at(0) = {C4, 1, 0, 0, 0};
    at(1) = {0, 0, 0, 20, 0}; // K00
    start();
    for (int t = 0; t < 3; ++t)
        tick();
    EXPECT_EQ(ch().fadeoutVolume, 65536);
    std::vector<int> fade, volume;
    for (int t = 0; t < 3; ++t) {
        tick();
        fade.push_back(ch().fadeoutVolume);
        volume.push_back(mixerState.voices[0].volume);
    }
    EXPECT_EQ(fade, (std::vector<int>{57344, 49152, 40960}));
    // 64 x 64 x fade x 64 x 255 >> 35
    EXPECT_EQ(volume[0], int((int64_t(64) * 64 * 57344 * 64 * 255) >> 35));
}

TEST_F(ReplayerTest, PanningEnvelopeMovesTheFinalPan)
{
    XmInstrument& ins = song.instruments[0];
    ins.samples[0].panning = 64;
    ins.panningEnvelope = {{0, 64}, {10, 64}}; // fully to one side of "no shift" (32)
    ins.panningType = envelopeOn;
    at(0) = {C4, 1, 0, 0, 0};
    start();
    tick();
    // 64 + ((128 - |64 - 128|) / 32) x (64 - 32) = 64 + 2 x 32
    EXPECT_EQ(mixerState.voices[0].panning, 128);
    EXPECT_EQ(mixerState.voices[0].volumeLeft, mixerState.voices[0].volume * 128 / 255);
    EXPECT_EQ(mixerState.voices[0].volumeRight, mixerState.voices[0].volume * 127 / 255);
}

TEST_F(ReplayerTest, SampleOffsetStartsInsideTheSample)
{
    song.instruments[0] = simpleInstrument(1024, 1);
    at(0) = {C4, 1, 0, 9, 2}; // 0x200 frames in
    at(1) = {C4, 1, 0, 9, 0}; // memory: the same offset again
    start();
    tick();
    EXPECT_EQ(mixerState.voices[0].position, 512u);
    EXPECT_EQ(mixerState.voices[0].startOffset, 0u);
    tick();
    tick();
    tick();
    EXPECT_EQ(ch().voice, &mixerState.voices[32]);
    EXPECT_EQ(mixerState.voices[32].position, 512u);
}

TEST_F(ReplayerTest, NoteDelayRowKeepsPitchVolumeAndPanningAtTickZero)
{
    at(0) = {C4, 1, 0, 0, 0};
    at(1) = {C4 + 7, 1, 0x10, 14, 0xD2};
    start();
    for (int t = 0; t < 3; ++t)
        tick();
    const int period = ch().period, volume = ch().volume, panning = ch().panning;
    tick();
    EXPECT_EQ(ch().period, period);
    EXPECT_EQ(ch().volume, volume);
    EXPECT_EQ(ch().panning, panning);
    EXPECT_EQ(ch().voice, &mixerState.voices[0]);
    tick();
    tick(); // tick 2: the delayed note
    EXPECT_EQ(ch().voice, &mixerState.voices[32]);
    EXPECT_EQ(ch().period, 4608 - 7 * 64);
    EXPECT_EQ(ch().volume, 0);
}

TEST_F(ReplayerTest, SustainOnTheLoopEndAppliesAfterTheLoop)
{
    XmInstrument& ins = song.instruments[0];
    ins.volumeEnvelope = {{0, 10}, {2, 30}, {4, 50}};
    ins.volumeType = envelopeOn | envelopeSustain | envelopeLoop;
    ins.volumeLoopStart = 0;
    ins.volumeLoopEnd = 2;
    ins.volumeSustain = 2;
    song.speed = 8;
    at(0) = {C4, 1, 0, 0, 0};
    start();
    std::vector<int> values;
    for (int t = 0; t < 8; ++t) {
        tick();
        values.push_back(ch().volEnvValue);
    }
    // At point 2 the loop is taken first; point 0 is not the sustain point, so it goes on.
    EXPECT_EQ(values, (std::vector<int>{10, 20, 30, 40, 10, 20, 30, 40}));
}

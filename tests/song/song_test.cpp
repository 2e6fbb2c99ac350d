// The embedded song: the generator reproduces it exactly, its layout is what the player and
// the show expect, and an outside player (libxmp) reads and renders it with the loudness and
// the section changes the show's schedule asks for.
#include "cues/cues.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Read once from the source tree and kept in a function-local static that every test shares.
const std::vector<uint8_t>& songBytes()
{
    static const std::vector<uint8_t> bytes = readFile(std::string(QV_SOURCE_DIR) + "/assets/song.xm");
    return bytes;
}

// Show seconds to the nearest row at speed 3, tempo 144 (19.2 rows a second).
int rowAt(double seconds) { return static_cast<int>(std::lround(seconds * 19.2)); }

// ---- a minimal XM reader -------------------------------------------------------------------

struct Cell {
    // One channel of one row; a zero field means that field is empty. Notes run 1 to 96, and 97 is
    // key-off.
    uint8_t note, instrument, volume, effect, parameter;
};

// The bits of type used below: the low two bits are the loop mode (1 forward, 2 ping-pong) and
// 0x10 marks 16-bit data.
struct Sample {
    uint32_t length, loopStart, loopLength;
    uint8_t volume, type, panning;
};

// The envelope fields are read only for instruments that have samples; the others keep zero.
struct Instrument {
    std::vector<Sample> samples;
    uint8_t volumePoints = 0, volumeSustain = 0, volumeType = 0;
    uint16_t fadeout = 0;
};

// Holds the header fields, the pattern sizes, the song flattened into rows and the instrument
// data.
struct Song {
    std::string signature, title, tracker;
    uint16_t version = 0, songLength = 0, restart = 0, channels = 0, patternCount = 0;
    uint16_t instrumentCount = 0, flags = 0, speed = 0, bpm = 0;
    uint8_t orders[256] = {};
    std::vector<uint16_t> packedSizes;
    std::vector<Cell> rows; // every order's pattern, one after another: the song's row stream
    std::vector<Instrument> instruments;
    size_t end = 0; // where reading stopped
};

// Reads little-endian values from the byte vector. A read past the end yields 0 and clears ok
// instead of touching memory, so callers must check ok.
struct Reader {
    const std::vector<uint8_t>& d;
    size_t pos = 0;
    bool ok = true;
    uint8_t u8()
    {
        if (pos >= d.size()) {
            ok = false;
            return 0;
        }
        return d[pos++];
    }
    uint16_t u16()
    {
        // The low byte is read in its own statement, so the two reads happen in file order.
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32()
    {
        const uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    std::string text(size_t n)
    {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<char>(u8());
        // Fixed-width text is cut at the first NUL, so a name padded with zeros comes back without
        // its padding.
        return s.substr(0, s.find('\0'));
    }
};

// Returns false when a pattern's packed size disagrees with its cells, when an order names a
// pattern that was not read, or when a read runs past the end.
bool readSong(const std::vector<uint8_t>& bytes, Song& song)
{
    Reader r{bytes};
    // The 17, 20, 1, 20 and 2 bytes read up to here end at offset 60, where the header size field
    // starts.
    song.signature = r.text(17);
    song.title = r.text(20);
    r.u8();
    song.tracker = r.text(20);
    song.version = r.u16();
    const uint32_t headerSize = r.u32();
    song.songLength = r.u16();
    song.restart = r.u16();
    song.channels = r.u16();
    song.patternCount = r.u16();
    song.instrumentCount = r.u16();
    song.flags = r.u16();
    song.speed = r.u16();
    song.bpm = r.u16();
    for (uint8_t& o : song.orders)
        o = r.u8();
    // The header size counts from its own field at offset 60, so the patterns start at 60 +
    // headerSize whatever the order table's length.
    r.pos = 60 + headerSize;
    std::vector<std::vector<Cell>> patterns;
    for (int p = 0; p < song.patternCount && r.ok; ++p) {
        const uint32_t length = r.u32();
        r.u8();
        const uint16_t rows = r.u16();
        const uint16_t packed = r.u16();
        // The 9 header bytes read so far (4 + 1 + 2 + 2) are subtracted, so any longer pattern
        // header is skipped.
        r.pos += length - 9;
        song.packedSizes.push_back(packed);
        // Cells start zeroed, so a pattern with packed size 0 reads as rows × channels empty
        // cells.
        std::vector<Cell> cells(static_cast<size_t>(rows) * song.channels, Cell{0, 0, 0, 0, 0});
        const size_t end = r.pos + packed;
        if (packed)
            for (Cell& c : cells) {
                uint8_t b = r.u8();
                uint8_t* fields[5] = {&c.note, &c.instrument, &c.volume, &c.effect, &c.parameter};
                // With the high bit set, bits 0 to 4 say which of the five fields follow; 0x83,
                // for example, brings a note and an instrument. Otherwise the byte itself is the
                // note and all four other fields follow.
                if (b & 0x80) {
                    for (int i = 0; i < 5; ++i)
                        if (b & (1 << i))
                            *fields[i] = r.u8();
                } else {
                    c.note = b;
                    for (int i = 1; i < 5; ++i)
                        *fields[i] = r.u8();
                }
            }
        if (r.pos != end)
            return false; // the packed size must match what the cells used
        patterns.push_back(std::move(cells));
    }
    // Each order appends its pattern, so a pattern that is played twice appears twice in the row
    // stream.
    for (int o = 0; o < song.songLength; ++o) {
        if (song.orders[o] >= patterns.size())
            return false;
        const std::vector<Cell>& p = patterns[song.orders[o]];
        song.rows.insert(song.rows.end(), p.begin(), p.end());
    }
    // Each instrument header is measured from its own start by the size read first.
    for (int i = 0; i < song.instrumentCount && r.ok; ++i) {
        const size_t start = r.pos;
        const uint32_t size = r.u32();
        // Skips to the sample count.
        r.pos += 23;
        Instrument ins;
        const uint16_t sampleCount = r.u16();
        if (sampleCount) {
            // Skips to the volume envelope's point count.
            r.pos += 4 + 96 + 96;
            ins.volumePoints = r.u8();
            r.u8();
            ins.volumeSustain = r.u8();
            r.pos += 5;
            ins.volumeType = r.u8();
            r.pos += 5;
            ins.fadeout = r.u16();
        }
        // Jumps past the instrument header whatever was read of it, so the sample headers start in
        // the right place.
        r.pos = start + size;
        // All of an instrument's sample headers come first, 40 bytes each (4 + 4 + 4 + 1 + 1 + 1 +
        // 1 + 24).
        for (int s = 0; s < sampleCount; ++s) {
            Sample smp{};
            smp.length = r.u32();
            smp.loopStart = r.u32();
            smp.loopLength = r.u32();
            smp.volume = r.u8();
            r.u8();
            smp.type = r.u8();
            smp.panning = r.u8();
            r.pos += 24;
            ins.samples.push_back(smp);
        }
        // The sample data follows all of the headers; it is skipped by its byte lengths, not read.
        for (const Sample& smp : ins.samples)
            r.pos += smp.length;
        song.instruments.push_back(ins);
    }
    // Kept so a test can check that the last sample ends exactly at the end of the file.
    song.end = r.pos;
    // A skip past the end of the data clears ok only if a later read fails; the end check in
    // HeaderMatchesTheShow catches the rest.
    return r.ok;
}

const Song& song()
{
    // Parsed once; a failure inside this initialiser is reported in the first test that calls
    // song().
    static const Song s = [] {
        Song parsed;
        EXPECT_TRUE(readSong(songBytes(), parsed));
        return parsed;
    }();
    return s;
}

// The row counts across the whole order list: with 64-row patterns, row 64 is the first row of
// order 1.
const Cell& cell(int row, int channel) { return song().rows[static_cast<size_t>(row) * song().channels + channel]; }

// ---- the generator -------------------------------------------------------------------------

TEST(SongGenerator, RegeneratesTheCommittedFileByteForByte)
{
    // mkdtemp replaces the XXXXXX in place, giving a fresh directory for this run.
    char dir[] = "/tmp/qv_song_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string out = std::string(dir) + "/song.xm";
    // The generator's standard output is discarded; std::system returns 0 when the generator
    // succeeds.
    const std::string command = std::string(QV_BIN_DIR) + "/qorvelint-assetgen-song " + out + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> fresh = readFile(out);
    // The temporary file and directory are removed before the comparison, so a failure leaves
    // nothing behind.
    std::remove(out.c_str());
    rmdir(dir);
    // Without this check, a missing committed file and an empty fresh file would compare equal.
    ASSERT_FALSE(songBytes().empty());
    EXPECT_TRUE(fresh == songBytes()) << "assets/song.xm is stale: regenerate it with qorvelint-assetgen-song";
}

TEST(SongGenerator, ReportsAnUnwritableOutput)
{
    // The directory does not exist, so the generator must fail with a nonzero status; its error
    // text is discarded.
    const std::string command =
        std::string(QV_BIN_DIR) + "/qorvelint-assetgen-song /nonexistent-dir/song.xm 2> /dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

// ---- the file ------------------------------------------------------------------------------

TEST(SongFile, HeaderMatchesTheShow)
{
    const Song& s = song();
    EXPECT_EQ(s.signature, "Extended Module: ");
    EXPECT_EQ(s.title, "qorvelint");
    EXPECT_NE(s.tracker.find("qorvelint"), std::string::npos) << s.tracker;
    EXPECT_EQ(s.version, 0x0104);
    EXPECT_EQ(s.channels, 14);
    EXPECT_EQ(s.songLength, 41);
    EXPECT_EQ(s.restart, 0);
    EXPECT_EQ(s.patternCount, 41);
    EXPECT_EQ(s.instrumentCount, 15);
    // Bit 0 of the flags selects the linear frequency table.
    EXPECT_EQ(s.flags & 1, 1) << "linear frequency table";
    EXPECT_EQ(s.speed, 3);
    EXPECT_EQ(s.bpm, 144);
    EXPECT_GE(songBytes().size(), 60u * 1024);
    EXPECT_LE(songBytes().size(), 120u * 1024);
    // Any byte after the last sample, or any shortfall, shows up as a mismatch here.
    EXPECT_EQ(s.end, songBytes().size()) << "the last sample must end the file";
}

TEST(SongFile, PatternsUseOnlyWhatThePlayerNeeds)
{
    const Song& s = song();
    // 41 orders × 64 rows × 14 channels is 36,736 cells.
    ASSERT_EQ(s.rows.size(), 41u * 64 * 14);
    int empty = 0;
    // Patterns whose packed size is 0; the song must have one or two of them.
    for (uint16_t size : s.packedSizes)
        empty += size == 0;
    EXPECT_GE(empty, 1);
    EXPECT_LE(empty, 2);
    std::set<int> effects;
    std::set<int> instruments;
    int keyOffs = 0;
    for (const Cell& c : s.rows) {
        // Effect 0 with a parameter is recorded as 0, and the check below then rejects it.
        if (c.effect || c.parameter)
            effects.insert(c.effect);
        if (c.volume) {
            // The volume column may only hold set-volume values, 0x10 to 0x50.
            EXPECT_TRUE(c.volume >= 0x10 && c.volume <= 0x50) << std::hex << int(c.volume);
        }
        EXPECT_TRUE(c.note <= 97);
        keyOffs += c.note == 97;
        if (c.instrument)
            instruments.insert(c.instrument);
    }
    for (int e : effects)
        EXPECT_TRUE(e == 0xA || e == 0xC || e == 0xF) << "effect " << e;
    EXPECT_GT(keyOffs, 100);
    // Every instrument a pattern plays has a sample; the three without are never played.
    int withoutSamples = 0;
    for (size_t i = 0; i < s.instruments.size(); ++i) {
        if (s.instruments[i].samples.empty()) {
            ++withoutSamples;
            // Cells number instruments from 1, hence i + 1.
            EXPECT_EQ(instruments.count(static_cast<int>(i + 1)), 0u) << "instrument " << i + 1;
        }
    }
    EXPECT_EQ(withoutSamples, 3);
    for (int i : instruments)
        EXPECT_LE(i, 15);
    // Speed and tempo are restated on the first row, so a wrap to order 0 starts in time.
    std::set<int> firstRow;
    // The set must equal {3, 144}, so row 0 may carry no other F value.
    for (int ch = 0; ch < 14; ++ch)
        if (cell(0, ch).effect == 0xF)
            firstRow.insert(cell(0, ch).parameter);
    EXPECT_EQ(firstRow, (std::set<int>{3, 144}));
}

TEST(SongFile, SamplesAndEnvelopes)
{
    int samples = 0, forwardLoops = 0, sustained = 0;
    for (const Instrument& ins : song().instruments) {
        for (const Sample& smp : ins.samples) {
            ++samples;
            // The 0x10 bit must be clear, so every sample is 8-bit.
            EXPECT_EQ(smp.type & 0x10, 0) << "8-bit";
            // Loop type 2 (ping-pong) and type 3 are both refused.
            EXPECT_NE(smp.type & 3, 2) << "no ping-pong";
            EXPECT_NE(smp.type & 3, 3);
            EXPECT_LE(smp.volume, 64);
            EXPECT_GT(smp.length, 0u);
            if ((smp.type & 3) == 1) {
                ++forwardLoops;
                EXPECT_GT(smp.loopLength, 0u);
                // The loop must lie entirely within the sample.
                EXPECT_LE(smp.loopStart + smp.loopLength, smp.length);
            }
        }
        // Low bits 1 and 2 set means the volume envelope is on and has a sustain point.
        if ((ins.volumeType & 3) == 3) {
            ++sustained;
            // The sustain point must index one of the envelope's points.
            EXPECT_LT(ins.volumeSustain, ins.volumePoints);
            EXPECT_GT(ins.fadeout, 0) << "a sustained sound needs a release";
        }
    }
    EXPECT_EQ(samples, 12);
    EXPECT_EQ(forwardLoops, 5);
    EXPECT_GE(sustained, 3);
}

// Each cut of the show starts a section on the row nearest it: a crash on the effects channel,
// led in by noise rising over the sixteen rows before; the glimpse hits sit where the pictures do.
TEST(SongFile, SectionsFollowTheSchedule)
{
    // noise is an instrument number, counted from 1, and effects is a channel index, counted from
    // 0.
    const int noise = 9, effects = 12;
    ASSERT_EQ(std::size(cues::cuts), 9u);
    for (const double cut : cues::cuts) {
        // A cut at 14.0 s is 268.8 rows, which rounds to row 269.
        const int row = rowAt(cut);
        EXPECT_LE(std::fabs(row - cut * 19.2), 0.5);
        EXPECT_EQ(cell(row, effects).instrument, noise) << "no crash at " << cut << " s";
        int steps = 0, lastPitch = 0;
        // Only the noise notes in the 16 rows before the cut count, and each must be higher than
        // the one before it, starting above 0.
        for (int r = row - 16; r < row; ++r) {
            const Cell& c = cell(r, effects);
            if (c.instrument != noise)
                continue;
            EXPECT_GT(c.note, lastPitch) << "the riser into " << cut << " s falls";
            lastPitch = c.note;
            ++steps;
        }
        EXPECT_GE(steps, 3) << "no riser into " << cut << " s";
        int started = 0;
        // Counts real notes, 1 to 96; key-offs and empty cells are left out.
        for (int ch = 0; ch < 14; ++ch)
            started += cell(row, ch).note > 0 && cell(row, ch).note < 97;
        EXPECT_GE(started, 3) << "too little starts at " << cut << " s";
    }
    const int stab = 10;
    // Each glimpse row must play instrument 10 on channel 11.
    for (const double hit : cues::glimpses)
        EXPECT_EQ(cell(rowAt(hit), 11).instrument, stab) << hit;
}

// ---- libxmp as an outside reference ----------------------------------------------------------

struct Render {
    // Empty when libxmp cannot load the song, so the size and layout checks then fail.
    std::vector<int16_t> frames; // interleaved stereo, 44,100 Hz
    int channels = 0, orders = 0, patterns = 0, instruments = 0, samples = 0, speed = 0, bpm = 0;
};

const Render& xmpRender()
{
    // Rendered once and shared by every libxmp and openmpt123 test.
    static const Render render = [] {
        Render out;
        xmp_context ctx = xmp_create_context();
        std::vector<uint8_t> copy = songBytes();
        if (xmp_load_module_from_memory(ctx, copy.data(), static_cast<long>(copy.size())) != 0) {
            xmp_free_context(ctx);
            return out;
        }
        xmp_module_info info;
        xmp_get_module_info(ctx, &info);
        out.channels = info.mod->chn;
        out.orders = info.mod->len;
        out.patterns = info.mod->pat;
        out.instruments = info.mod->ins;
        out.samples = info.mod->smp;
        out.speed = info.mod->spd;
        out.bpm = info.mod->bpm;
        // Flag 0 asks libxmp for signed 16-bit stereo at 44,100 Hz.
        xmp_start_player(ctx, 44100, 0);
        // Full stereo separation and linear interpolation.
        xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
        xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
        // 41 orders × 64 rows × 3 ticks, each 2.5 / 144 s long, is 136.67 s, or 6,027,000 frames.
        const size_t total = static_cast<size_t>(44100 * 41 * 64 * 3 * 2.5 / 144);
        std::vector<int16_t> buffer(4096 * 2);
        // The size passed is in bytes, 8192 samples × 2. Rendering stops at the total or when
        // xmp_play_buffer returns nonzero, and whole buffers are appended.
        while (out.frames.size() < total * 2 &&
               xmp_play_buffer(ctx, buffer.data(), static_cast<int>(buffer.size() * 2), 1) == 0)
            out.frames.insert(out.frames.end(), buffer.begin(), buffer.end());
        xmp_end_player(ctx);
        xmp_release_module(ctx);
        xmp_free_context(ctx);
        return out;
    }();
    return render;
}

TEST(SongXmp, ReadsTheSameLayout)
{
    const Render& r = xmpRender();
    EXPECT_EQ(r.channels, 14);
    EXPECT_EQ(r.orders, 41);
    EXPECT_EQ(r.patterns, 41 + 1); // libxmp appends a blank pattern of its own to every XM
    EXPECT_EQ(r.instruments, 15);
    EXPECT_EQ(r.samples, 12);
    EXPECT_EQ(r.speed, 3);
    EXPECT_EQ(r.bpm, 144);
}

// Level in dBFS of one channel (0 left, 1 right, 2 both) over [from, to) seconds.
struct Level {
    // rms and peak are in dBFS; dc is the mean sample as a fraction of full scale.
    double rms, peak, dc;
};
Level level(const std::vector<int16_t>& f, double from, double to, int channel = 2)
{
    // a and b are frame indices; from 13 to 14 s this covers frames 573,300 to 617,399. b is
    // clamped to the frames rendered.
    const size_t a = static_cast<size_t>(from * 44100), b = std::min(f.size() / 2, static_cast<size_t>(to * 44100));
    double sum = 0, sumSquares = 0, peak = 0;
    size_t n = 0;
    for (size_t i = a; i < b; ++i)
        for (int c = 0; c < 2; ++c) {
            // Channel 2 takes both samples of every frame.
            if (channel != 2 && channel != c)
                continue;
            const double v = f[2 * i + c] / 32768.0;
            sum += v;
            sumSquares += v * v;
            peak = std::max(peak, std::fabs(v));
            ++n;
        }
    if (!n)
        return {-200, -200, 0};
    // The small offsets keep log10 finite on silence; both then give -200 dB.
    return {10 * std::log10(sumSquares / n + 1e-20), 20 * std::log10(peak + 1e-10), sum / n};
}

TEST(SongXmp, RenderedLoudness)
{
    const Render& r = xmpRender();
    // At least 136 s must have been rendered.
    ASSERT_GE(r.frames.size() / 2, static_cast<size_t>(136 * 44100));
    const Level all = level(r.frames, 0, 137);
    EXPECT_LT(all.peak, -0.5);
    EXPECT_GE(all.rms, -20.0);
    EXPECT_LE(all.rms, -14.0);
    EXPECT_LT(std::fabs(all.dc), 0.002);
    for (int c = 0; c < 2; ++c)
        EXPECT_GT(level(r.frames, 0, 137, c).rms, -26.0) << "channel " << c;
    // The drop: the second after 14 s at least 6 dB above the second before.
    EXPECT_GE(level(r.frames, 14, 15).rms - level(r.frames, 13, 14).rms, 6.0);
    // The opening is quiet enough to follow the ending when the order list wraps.
    EXPECT_LT(level(r.frames, 0, 1.5).rms, all.rms - 12);
    // The last seconds must also sit 12 dB below the overall level, matching the opening.
    EXPECT_LT(level(r.frames, 133, 136.5).rms, all.rms - 12);
}

// openmpt123 (libopenmpt) mixes about 2.4 dB quieter than libxmp, but with the same structure:
// second by second the two renders differ by that offset alone, so both players find the same
// sections in the same places, and the drop at 14 s.
TEST(SongOpenmpt, SameSectionsAsLibxmp)
{
    // Skipped when openmpt123 is not on the path.
    if (std::system("command -v openmpt123 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "openmpt123 not installed";
    char dir[] = "/tmp/qv_song_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string xm = std::string(dir) + "/song.xm";
    {
        std::ofstream out(xm, std::ios::binary);
        out.write(reinterpret_cast<const char*>(songBytes().data()), static_cast<std::streamsize>(songBytes().size()));
    }
    // The render is read back from a file named after the input with .raw appended.
    const std::string command = "openmpt123 --quiet --no-float --output-type raw --samplerate 44100 --render --force " +
                                xm + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> raw = readFile(xm + ".raw");
    std::remove((xm + ".raw").c_str());
    std::remove(xm.c_str());
    rmdir(dir);
    std::vector<int16_t> openmpt(raw.size() / 2);
    for (size_t i = 0; i < openmpt.size(); ++i)
        openmpt[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    ASSERT_GE(openmpt.size() / 2, static_cast<size_t>(136 * 44100));

    std::vector<double> offsets;
    std::vector<int> seconds;
    for (int second = 0; second < 136; ++second) {
        const double a = level(xmpRender().frames, second, second + 1).rms;
        const double b = level(openmpt, second, second + 1).rms;
        // Only seconds where both renders are above -45 dB are compared.
        if (a > -45 && b > -45) {
            offsets.push_back(a - b);
            seconds.push_back(second);
        }
    }
    // More than 120 of the 136 seconds must qualify.
    ASSERT_GT(offsets.size(), 120u);
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    // The middle element, the upper one of the middle pair when the count is even.
    const double median = sorted[sorted.size() / 2];
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_NEAR(offsets[i], median, 1.5) << "second " << seconds[i];
    // openmpt123's render must show the same drop at 14 s.
    EXPECT_GE(level(openmpt, 14, 15).rms - level(openmpt, 13, 14).rms, 6.0);
}

} // namespace

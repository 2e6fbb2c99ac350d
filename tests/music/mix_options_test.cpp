// The rules a song is played by (the show's, or the trackers' where xmp and openmpt123 agree
// and the show's rules differ), channels muted and soloed, and stems that add up to the mix.
#include "support/files.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

const std::string tool = std::string(QV_BIN_DIR) + "/qorvelint-xm";
constexpr int rowFrames = 6 * 882; // speed 6 at 125 BPM, 44,100 Hz

std::string temporary(const std::string& name)
{
    return testing::TempDir() + "qv_mix_" + std::to_string(getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Exit code of the tool, its output (both streams) kept in output.
int runTool(const std::string& arguments, std::string* output = nullptr, const std::string& environment = "")
{
    std::FILE* p = popen((environment + " '" + tool + "' " + arguments + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        text.append(buffer, n);
    const int status = pclose(p);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One channel, one instrument without envelopes: a square wave of 64 frames, looped, at full
// volume; row 0 starts C-4, and the cells given follow. Sixteen rows at speed 6.
XmSong squareSong(std::initializer_list<std::pair<int, XmCell>> cells, uint16_t fadeout = 0)
{
    XmSong song;
    song.channels = 1;
    XmInstrument ins = simpleInstrument(64, 1);
    ins.fadeout = fadeout;
    song.instruments.push_back(ins);
    song.patterns[0].rows = 16;
    for (const auto& [row, cell] : cells)
        song.cell(0, row, 0) = cell;
    return song;
}

// The square song's note held on the first channel; the second sets the global volume to 0 at
// row 4 and back to 64 at row 8.
XmSong globalVolumeSong()
{
    XmSong song = squareSong({{0, {49, 1, 0, 0, 0}}});
    song.channels = 2;
    song.patterns[0].cells.clear();
    song.cell(0, 0, 0) = {49, 1, 0, 0, 0};
    song.cell(0, 4, 1) = {0, 0, 0, 0x10, 0x00};
    song.cell(0, 8, 1) = {0, 0, 0, 0x10, 0x40};
    return song;
}

// The largest sample of each of the first rows.
std::vector<int> rowPeaks(const std::vector<int16_t>& pcm, int rows)
{
    std::vector<int> peaks;
    for (int r = 0; r < rows; ++r) {
        int peak = 0;
        for (size_t i = size_t(2) * r * rowFrames; i < size_t(2) * (r + 1) * rowFrames && i < pcm.size(); ++i)
            peak = std::max(peak, std::abs(int(pcm[i])));
        peaks.push_back(peak);
    }
    return peaks;
}

std::vector<int16_t> renderInProcess(const std::vector<uint8_t>& bytes, PlayRules rules, int64_t frames)
{
    std::vector<int16_t> pcm;
    EXPECT_TRUE(openOffline(44100));
    Module* m = loadXmBytes(bytes);
    EXPECT_NE(m, nullptr);
    if (!m)
        return pcm;
    setPlayRules(m, rules);
    startOffline(m);
    while (int64_t(pcm.size()) < 2 * frames) {
        const int16_t* block = renderBlock();
        pcm.insert(pcm.end(), block, block + 2 * outputState.blockFrames);
    }
    freeModule(m);
    return pcm;
}

std::string describe(const std::vector<int>& peaks)
{
    std::string text;
    for (int p : peaks)
        text += std::to_string(p) + " ";
    return text;
}

// The WAV's samples as floats: 32-bit float data as stored, 16-bit PCM scaled to 1/32768.
std::vector<float> wavFloats(const std::string& path, int* formatTag = nullptr)
{
    const std::vector<uint8_t> b = readFile(path);
    std::vector<float> out;
    size_t at = 12;
    int tag = 0;
    int bits = 0;
    while (at + 8 <= b.size()) {
        const uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | uint32_t(b[at + 7]) << 24;
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            tag = b[at + 8] | b[at + 9] << 8;
            bits = b[at + 22] | b[at + 23] << 8;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            const size_t end = std::min(b.size(), at + 8 + size);
            for (size_t k = at + 8; k + bits / 8 <= end; k += size_t(bits / 8)) {
                if (tag == 3 && bits == 32) {
                    const uint32_t word = b[k] | b[k + 1] << 8 | b[k + 2] << 16 | uint32_t(b[k + 3]) << 24;
                    out.push_back(std::bit_cast<float>(word));
                } else if (tag == 1 && bits == 16) {
                    out.push_back(float(int16_t(b[k] | b[k + 1] << 8)) / 32768.0f);
                }
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (formatTag)
        *formatTag = tag;
    return out;
}
}

// Each fixture against xmp's and openmpt123's renders of the same file (xmp -o; openmpt123
// --render --no-float --dither 0), peak per row (or per row from its third tick on): rows at
// full volume peak at 7349 in xmp and 5740 in openmpt123, rows at half volume at 3675 and 2870,
// silent rows at 0 in both. Ours
// must lie within the peers' range there (2 % either side). The show's rules keep today's
// rendering of the same fixtures.
TEST(PlayRules, TrackerRulesPlayWhatBothPeersPlay)
{
    constexpr XmCell keyOff = {97, 0, 0, 0, 0};
    struct Case {
        const char* what;
        XmSong song;
        const char* tracker; // per row: F full, H half, 0 silent, . a row of change not judged
        const char* show;
        bool fromTickTwo = false; // judge each row from its third tick on
    } const cases[] = {
        {"key-off, then a volume without a note sounds the note again",
         squareSong({{0, {49, 1, 0, 0, 0}}, {4, keyOff}, {8, {0, 0, 0x50, 0, 0}}, {12, {0, 0, 0x30, 0, 0}}}),
         "FFFF.000FFFF.HHH", "FFFF.00000000000"},
        {"a key-off's own volume column sets the volume after it",
         squareSong({{0, {49, 1, 0, 0, 0}}, {4, {97, 0, 0x30, 0, 0}}}), "FFFF.HHHHHHHHHHH", "FFFF.00000000000"},
        {"a key-off's own C20 sets the volume after it",
         squareSong({{0, {49, 1, 0, 0, 0}}, {4, {97, 0, 0, 0xC, 0x20}}}), "FFFF.HHHHHHHHHHH", "FFFF.00000000000"},
        {"ED0 plays its cell at once: a key-off with a volume",
         squareSong({{0, {49, 1, 0, 0, 0}}, {4, {97, 0, 0x30, 0xE, 0xD0}}}), "FFFF.HHHHHHHHHHH", "FFFFF.0000000000"},
        {"ED0 plays its cell at once: a note", squareSong({{4, {49, 1, 0, 0xE, 0xD0}}}), "0000FFFFFFFFFFFF",
         "0000000000000000"},
        {"a key-off under ED3 comes at tick 3 and does not restart the note",
         squareSong({{0, {49, 1, 0, 0, 0}}, {4, {97, 0, 0, 0xE, 0xD3}}, {8, {0, 0, 0x50, 0, 0}}}), "FFFFF000.FFFFFFF",
         "FFFFFFFFFFFFFFFF"},
        {"K03 keys off at tick 3",
         squareSong({{0, {49, 1, 0, 0, 0}}, {4, {0, 0, 0, 0x14, 3}}, {8, {0, 0, 0x50, 0, 0}}}), "FFFFF000FFFFFFFF",
         "FFFF000000000000", true},
        {"G00 and G40 on the second channel reach the first in the same tick", globalVolumeSong(), "FFFF0000FFFFFFFF",
         "FFFFF0000FFFFFFF", true},
        {"a delayed note without an instrument keeps the channel's volume; with one it takes the sample's",
         squareSong(
             {{0, {49, 1, 0, 0, 0}}, {4, {0, 0, 0x10, 0, 0}}, {8, {49, 0, 0, 0xE, 0xD1}}, {12, {0, 1, 0, 0xE, 0xD1}}}),
         "FFFF.0000000FFFF", "FFFF.000FFFFFFFF"},
        // Here the peers disagree (openmpt123 fades the note out, xmp does not): ours keeps its
        // fade-out in both rule sets, as openmpt123 does.
        {"key-off with a fade-out and no envelope, then a volume",
         squareSong({{0, {49, 1, 0, 0, 0}}, {4, keyOff}, {8, {0, 0, 0x50, 0, 0}}}, 4000), "FFFF.00000000000",
         "FFFF.00000000000"},
    };
    auto peaksOf = [](const std::vector<int16_t>& pcm, bool fromTickTwo) {
        std::vector<int16_t> late;
        for (int r = 0; r < 16 && fromTickTwo; ++r) {
            const auto row = pcm.begin() + 2 * r * rowFrames;
            late.insert(late.end(), 2 * 2 * 882, 0);
            late.insert(late.end(), row + 2 * 2 * 882, row + 2 * rowFrames);
        }
        return rowPeaks(fromTickTwo ? late : pcm, 16);
    };
    auto judge = [](const std::vector<int>& peaks, const char* expected, const std::string& what) {
        for (size_t r = 0; r < peaks.size(); ++r) {
            const char e = expected[r];
            if (e == '.')
                continue;
            const int low = e == 'F' ? 5740 * 98 / 100 : e == 'H' ? 2870 * 98 / 100 : 0;
            const int high = e == 'F' ? 7349 * 102 / 100 : e == 'H' ? 3675 * 102 / 100 : 0;
            EXPECT_TRUE(peaks[r] >= low && peaks[r] <= high)
                << what << ": row " << r << " peaks at " << peaks[r] << "; all rows: " << describe(peaks);
        }
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = writeXm(c.song);
        judge(peaksOf(renderInProcess(bytes, PlayRules::tracker, 16 * rowFrames), c.fromTickTwo), c.tracker,
              std::string(c.what) + " (tracker)");
        judge(peaksOf(renderInProcess(bytes, PlayRules::show, 16 * rowFrames), c.fromTickTwo), c.show,
              std::string(c.what) + " (show)");
    }
}

// qorvelint-xm plays by the trackers' rules unless --rules show is given.
TEST(PlayRules, ToolChoosesTrackerRulesByDefault)
{
    const std::string song = temporary("keyoff.xm");
    writeFile(song, writeXm(squareSong({{0, {49, 1, 0, 0, 0}}, {4, {97, 0, 0, 0, 0}}, {8, {0, 0, 0x50, 0, 0}}})));
    const std::string wav = temporary("out.wav");
    struct Mode {
        const char* arguments;
        bool sounds; // rows 8 to 11
    } const modes[] = {{"", true}, {"--rules tracker", true}, {"--rules show", false}};
    for (const Mode& mode : modes) {
        std::string output;
        ASSERT_EQ(runTool("'" + song + "' " + mode.arguments + " --seconds 2 --wav '" + wav + "'", &output), 0)
            << output;
        const std::vector<float> f = wavFloats(wav);
        std::vector<int16_t> pcm;
        for (float v : f)
            pcm.push_back(static_cast<int16_t>(v * 32768.0f));
        const std::vector<int> peaks = rowPeaks(pcm, 12);
        for (int r = 8; r < 12; ++r)
            EXPECT_EQ(peaks[size_t(r)] > 5000, mode.sounds) << mode.arguments << ": " << describe(peaks);
    }
    std::string output;
    EXPECT_EQ(runTool("'" + song + "' --rules fasttracker --wav '" + wav + "'", &output), 2);
    EXPECT_NE(output.find("--rules needs tracker or show"), std::string::npos) << output;
    std::remove(song.c_str());
    std::remove(wav.c_str());
}

namespace {
// Two channels playing at once: C-4 on the first, G-4 on the second, both held.
XmSong twoChannelSong(bool first = true, bool second = true)
{
    XmSong song;
    song.channels = 2;
    song.instruments.push_back(simpleInstrument(64, 1));
    song.patterns[0].rows = 16;
    if (first)
        song.cell(0, 0, 0) = {49, 1, 0, 0, 0};
    if (second)
        song.cell(0, 0, 1) = {56, 1, 0x30, 0, 0};
    return song;
}

std::vector<std::vector<int16_t>> renderBlocks(const XmSong& song, int blocks, int muteFrom = -1, int muteUntil = -1)
{
    std::vector<std::vector<int16_t>> out;
    EXPECT_TRUE(openOffline(44100));
    Module* m = loadXmBytes(writeXm(song));
    EXPECT_NE(m, nullptr);
    startOffline(m);
    for (int b = 0; b < blocks; ++b) {
        setChannelMuted(1, b >= muteFrom && b < muteUntil);
        const int16_t* block = renderBlock();
        out.emplace_back(block, block + 2 * outputState.blockFrames);
    }
    setChannelMuted(1, false);
    freeModule(m);
    return out;
}
}

// A channel muted between two blocks leaves over the mixer's ramp (128 frames, so that muting
// does not click) at the next block's start and is then silent, exactly as if the song lacked
// it; unmuted, it comes back over the ramp where the song has got to, as if never muted.
TEST(ChannelMuting, LeavesTheChannelOutFromTheNextBlockAndItPlaysOn)
{
    const auto whole = renderBlocks(twoChannelSong(), 30);
    const auto firstOnly = renderBlocks(twoChannelSong(true, false), 30);
    const auto muted = renderBlocks(twoChannelSong(), 30, 10, 20);
    ASSERT_NE(whole[12], firstOnly[12]); // the second channel is heard
    constexpr size_t rampSamples = 2 * 128;
    for (int b = 0; b < 30; ++b) {
        const std::vector<int16_t>& expected = (b >= 10 && b < 20 ? firstOnly : whole)[size_t(b)];
        const std::vector<int16_t>& got = muted[size_t(b)];
        ASSERT_EQ(got.size(), expected.size());
        const size_t from = b == 10 || b == 20 ? rampSamples : 0;
        EXPECT_TRUE(std::equal(got.begin() + long(from), got.end(), expected.begin() + long(from))) << "block " << b;
        // Within the ramp the second channel is heard at a part of its gain: between the two.
        for (size_t k = 0; k < from; ++k) {
            const int low = std::min(whole[size_t(b)][k], firstOnly[size_t(b)][k]);
            const int high = std::max(whole[size_t(b)][k], firstOnly[size_t(b)][k]);
            EXPECT_GE(got[k], low - 1) << "block " << b << " sample " << k;
            EXPECT_LE(got[k], high + 1) << "block " << b << " sample " << k;
        }
    }
    // The ramp is a ramp: the first frame after muting is still nearly the whole mix.
    EXPECT_NEAR(muted[10][0], whole[10][0], 2 + std::abs(whole[10][0] - firstOnly[10][0]) / 64);

    setChannelMuted(3, true);
    EXPECT_TRUE(channelMuted(3));
    EXPECT_FALSE(channelMuted(2));
    setChannelMuted(3, false);
    EXPECT_FALSE(channelMuted(3));
    // Channels outside the 32 are no channel at all.
    setChannelMuted(-1, true);
    setChannelMuted(32, true);
    EXPECT_FALSE(channelMuted(-1));
    EXPECT_FALSE(channelMuted(32));
}

// --mute and --solo as the tool's user numbers channels (from 1), against renders of the song
// with the other channel's notes taken out.
TEST(ChannelMuting, ToolMutesAndSolosChannels)
{
    const std::string song = temporary("two.xm");
    const std::string first = temporary("first.xm");
    const std::string second = temporary("second.xm");
    writeFile(song, writeXm(twoChannelSong()));
    writeFile(first, writeXm(twoChannelSong(true, false)));
    writeFile(second, writeXm(twoChannelSong(false, true)));
    auto render = [&](const std::string& file, const std::string& options) {
        const std::string wav = temporary("out.wav");
        std::string output;
        EXPECT_EQ(runTool("'" + file + "' " + options + " --wav '" + wav + "'", &output), 0) << options << output;
        std::vector<uint8_t> bytes = readFile(wav);
        std::remove(wav.c_str());
        return bytes;
    };
    const std::vector<uint8_t> onlyFirst = render(first, "");
    const std::vector<uint8_t> onlySecond = render(second, "");
    ASSERT_NE(onlyFirst, onlySecond);
    EXPECT_EQ(render(song, "--mute 2"), onlyFirst);
    EXPECT_EQ(render(song, "--solo 1"), onlyFirst);
    EXPECT_EQ(render(song, "--mute 1"), onlySecond);
    EXPECT_EQ(render(song, "--solo 1-2 --mute 1"), onlySecond);
    EXPECT_EQ(render(song, "--solo 2,1"), render(song, ""));

    struct Bad {
        const char* options;
        const char* says;
    } const bad[] = {
        {"--mute 3", "channel 3 is not in the song: it has 2 channels"},
        {"--solo 1,33", "\"33\" is not a channel from 1 to 32"},
        {"--mute 0", "\"0\" is not a channel"},
        {"--mute 2-1", "\"2-1\" is not a channel"},
        {"--mute 1,,2", "\"\" is not a channel"},
        {"--solo x", "\"x\" is not a channel"},
        {"--mute", "--mute needs channel numbers"},
    };
    for (const Bad& b : bad) {
        std::string output;
        EXPECT_EQ(runTool("'" + song + "' --wav '" + temporary("bad.wav") + "' " + b.options, &output), 2) << b.options;
        EXPECT_NE(output.find(b.says), std::string::npos) << b.options << "\n" << output;
    }
    for (const std::string& path : {song, first, second})
        std::remove(path.c_str());
}

// Stems of three songs of the corpus, one with a channel muted: one 32-bit float WAV per
// channel and nothing else, which added up in channel order as floats give the float mix of
// the same pass exactly; the 16-bit mix of that pass is the plain render's within the last
// bit (the mix adds the same voices, only in another order).
TEST(Stems, AddUpToTheMixExactly)
{
    struct Song {
        const char* name;
        const char* options;
    } const songs[] = {{"milky.xm", ""}, {"sv_ttt.xm", "--mute 1"}, {"dontyou.xm", ""}};
    for (const Song& s : songs) {
        const std::string song = (corpusDir("xm/songs") / s.name).string();
        const std::string dir = temporary(std::string(s.name) + "_stems");
        const std::string mix = temporary("mix.wav");
        const std::string plain = temporary("plain.wav");
        const std::string mix16 = temporary("mix16.wav");
        fs::remove_all(dir);
        const std::string common = "'" + song + "' --seconds 12 " + s.options;
        std::string output;
        ASSERT_EQ(runTool(common + " --stems '" + dir + "' --wav '" + mix + "' --format f32", &output), 0) << output;
        ASSERT_EQ(runTool(common + " --stems '" + dir + "' --wav '" + mix16 + "'", &output), 0) << output;
        ASSERT_EQ(runTool(common + " --wav '" + plain + "'", &output), 0) << output;

        Module* m = loadXmBytes(readFile(song));
        ASSERT_NE(m, nullptr);
        const int channels = moduleInfo(m).channels;
        freeModule(m);
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        ASSERT_EQ(int(names.size()), channels) << s.name;
        int format = 0;
        const std::vector<float> mixed = wavFloats(mix, &format);
        EXPECT_EQ(format, 3);
        ASSERT_EQ(mixed.size(), size_t(12 * 44100 * 2));
        std::vector<float> sum(mixed.size(), 0.0f);
        for (int c = 0; c < channels; ++c) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.wav", c + 1);
            EXPECT_EQ(names[size_t(c)], name);
            const std::vector<float> stem = wavFloats(dir + "/" + name, &format);
            EXPECT_EQ(format, 3) << name;
            ASSERT_EQ(stem.size(), mixed.size()) << name;
            const bool muted = std::string(s.options) == "--mute 1" && c == 0;
            if (muted) {
                EXPECT_TRUE(std::all_of(stem.begin(), stem.end(), [](float v) { return v == 0.0f; })) << name;
            }
            for (size_t k = 0; k < sum.size(); ++k)
                sum[k] += stem[k];
        }
        float largest = 0.0f;
        for (size_t k = 0; k < sum.size(); ++k)
            largest = std::max(largest, std::abs(sum[k] - mixed[k]));
        EXPECT_EQ(largest, 0.0f) << s.name;

        const std::vector<float> a = wavFloats(mix16);
        const std::vector<float> b = wavFloats(plain);
        ASSERT_EQ(a.size(), b.size());
        float worst = 0.0f;
        for (size_t k = 0; k < a.size(); ++k)
            worst = std::max(worst, std::abs(a[k] - b[k]) * 32768.0f);
        EXPECT_LE(worst, 1.0f) << s.name;
        fs::remove_all(dir);
        for (const std::string& path : {mix, plain, mix16})
            std::remove(path.c_str());
    }
}

// A directory that cannot be made is refused with the reason, and no file is left behind.
TEST(Stems, RefusesADirectoryItCannotMake)
{
    const std::string song = temporary("two.xm");
    writeFile(song, writeXm(twoChannelSong()));
    const std::string file = temporary("a_file");
    writeFile(file, {1, 2, 3});
    std::string output;
    EXPECT_EQ(runTool("'" + song + "' --stems '" + file + "'", &output), 1);
    EXPECT_NE(output.find("cannot make the directory " + file), std::string::npos) << output;
    EXPECT_EQ(runTool("'" + song + "' --stems '" + file + "/sub'", &output), 1);
    EXPECT_NE(output.find("cannot make the directory"), std::string::npos) << output;
    EXPECT_EQ(readFile(file), (std::vector<uint8_t>{1, 2, 3}));
    std::remove(song.c_str());
    std::remove(file.c_str());
}

// With --format the stems take it (16-bit PCM here), and they add up, as the mix of the pass,
// to within the last bit of the plain render. A stem that cannot be written fails the whole
// render with the reason: no stem and no mix is left, not even under a temporary name.
TEST(Stems, TakeTheFormatAndAreWholeOrNothing)
{
    const std::string song = temporary("two.xm");
    writeFile(song, writeXm(twoChannelSong()));
    const std::string dir = temporary("stems");
    fs::remove_all(dir);
    std::string output;
    ASSERT_EQ(runTool("'" + song + "' --stems '" + dir + "' --format s16", &output), 0) << output;
    const std::string plain = temporary("plain.wav");
    ASSERT_EQ(runTool("'" + song + "' --wav '" + plain + "'", &output), 0) << output;
    int format = 0;
    const std::vector<float> first = wavFloats(dir + "/01.wav", &format);
    EXPECT_EQ(format, 1);
    const std::vector<float> second = wavFloats(dir + "/02.wav", &format);
    EXPECT_EQ(format, 1);
    const std::vector<float> mixed = wavFloats(plain);
    ASSERT_EQ(first.size(), mixed.size());
    ASSERT_EQ(second.size(), mixed.size());
    float worst = 0.0f;
    for (size_t k = 0; k < mixed.size(); ++k)
        worst = std::max(worst, std::abs(first[k] + second[k] - mixed[k]) * 32768.0f);
    EXPECT_LE(worst, 2.0f); // each stem rounded to 16 bits on its own
    EXPECT_NE(first, second);

    // 02.wav cannot be written: it is a directory.
    const std::string broken = temporary("broken");
    fs::remove_all(broken);
    fs::create_directories(broken + "/02.wav");
    const std::string mix = temporary("mix.wav");
    std::remove(mix.c_str());
    EXPECT_EQ(runTool("'" + song + "' --stems '" + broken + "' --wav '" + mix + "'", &output), 1);
    EXPECT_NE(output.find("02.wav"), std::string::npos) << output;
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(broken))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"02.wav"});
    EXPECT_FALSE(fs::exists(mix));
    const std::string temporaryMix = "." + fs::path(mix).filename().string() + ".";
    for (const fs::directory_entry& e : fs::directory_iterator(testing::TempDir()))
        EXPECT_NE(e.path().filename().string().rfind(temporaryMix, 0), 0u) << e.path();
    fs::remove_all(dir);
    fs::remove_all(broken);
    std::remove(song.c_str());
    std::remove(plain.c_str());
}

// qorvelint-xm end to end: arguments, errors, --info, --wav, and live play through SDL's
// file-writing audio driver, whose output must equal the WAV render.
#include "support/files.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
const std::string tool = std::string(QV_BIN_DIR) + "/qorvelint-xm";

struct ToolRun {
    int code;
    std::string output;
};

// The output is standard output and standard error together, or standard error alone.
ToolRun run(const std::string& arguments, const std::string& environment = "", bool errorsOnly = false)
{
    const std::string command =
        environment + " '" + tool + "' " + arguments + (errorsOnly ? " 2>&1 >/dev/null" : " 2>&1");
    ToolRun r{-1, {}};
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        r.output.append(buffer, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Per test and process: ctest runs the test cases side by side, and other checkouts on the
// machine may run them at the same time.
std::string temporary(const std::string& name)
{
    return testing::TempDir() + "qv_tool_" + std::to_string(getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

uint32_t little32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

std::string testSong()
{
    XmSong song;
    song.title = "test song";
    song.channels = 2;
    song.speed = 3;
    song.bpm = 125;
    song.instruments.push_back(simpleInstrument(100, 1));
    for (int row = 0; row < 64; row += 4)
        song.cell(0, row, row / 4 % 2) = {uint8_t(49 + row % 12), 1, 0, 0, 0};
    const std::string path = temporary("song.xm");
    writeFile(path, writeXm(song));
    return path;
}
}

TEST(XmTool, ArgumentsAndErrors)
{
    struct Case {
        std::string arguments;
        int code;
        const char* says;
    } const cases[] = {
        {"--help", 0, "usage:"},
        {"", 2, "no file given"},
        {"a.xm --bogus", 2, "unknown option --bogus"},
        {"a.xm --rate 5", 2, "--rate"},
        {"a.xm --rate 44100.5", 2, "--rate"},
        {"a.xm --seconds -1", 2, "--seconds"},
        {"a.xm --wav", 2, "--wav needs"},
        {"a.xm --wav x.wav --format s8", 2, "--format needs s16, s24 or f32"},
        {"a.xm --wav x.wav --gain 41", 2, "--gain needs"},
        {"a.xm --wav x.wav --gain loud", 2, "--gain needs"},
        {"a.xm --loops 0", 2, "--loops needs"},
        {"a.xm --loops 1.5", 2, "--loops needs"},
        {"a.xm --wav x.wav --fade -1", 2, "--fade needs"},
        {"a.xm --fade 3", 2, "--fade is for a render"},
        {"a.xm --format f32", 2, "--format is for a render"},
        {"a.xm b.xm --wav out.wav", 2, "more than one file"},
        {"--info a.xm b.xm", 2, "more than one file"},
        {"a.xm --start", 2, "--start needs"},
        {"a.xm --start -1", 2, "--start needs"},
        {"a.xm --start 1.5", 2, "--start needs"},
        {"/nonexistent/song.xm --info", 1, "cannot open /nonexistent/song.xm"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.arguments << "\n" << r.output;
    }
    const std::string junk = temporary("junk.xm");
    writeFile(junk, std::vector<uint8_t>(300, 'x'));
    for (const std::string& arguments : {"--info '" + junk + "'", "'" + junk + "' --wav " + temporary("junk.wav")}) {
        const ToolRun r = run(arguments);
        EXPECT_EQ(r.code, 1) << arguments;
        EXPECT_EQ(r.output, junk + ": not an XM file\n") << arguments;
    }
}

TEST(XmTool, Info)
{
    const ToolRun r = run("--info '" + testSong() + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    // 64 rows of 3 ticks of 882 frames at 44100 Hz: 3.84 s.
    for (const char* line :
         {"title:       test song", "tracker:     qorvelint", "duration:    0:03.84 (3.84 s)", "channels:    2",
          "orders:      1", "patterns:    1", "instruments: 1", "samples:     1", "speed:       3", "tempo:       125"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

TEST(XmTool, InfoNamesTheInstrumentsAndSamples)
{
    // Names where the file keeps them, behind patterns and sample data of every kind the walk
    // must step over: packed cells, an instrument without samples, 8- and 16-bit data; and
    // names with unprintable bytes, padding, or all 22 bytes used.
    XmSong song;
    song.title = "names";
    song.tracker = "Tracker\x01X 2";
    song.channels = 2;
    song.packCells = true;
    song.patterns.push_back(XmPattern{});
    song.orders = {0, 1};
    song.cell(1, 5, 1) = {49, 2, 0x40, 0, 0};
    XmInstrument drums = simpleInstrument(101, 0);
    drums.name = "drums";
    drums.samples[0].name = "kick";
    drums.samples.push_back(drums.samples[0]);
    drums.samples[1].name = "snare 16-bit";
    drums.samples[1].sixteenBit = true;
    XmInstrument empty;
    empty.name = "nothing here";
    XmInstrument pad = simpleInstrument(33, 1);
    pad.name = std::string("pad\0\0\0", 6);
    pad.samples[0].name = "ABCDEFGHIJKLMNOPQRSTUV"; // all 22 bytes
    song.instruments = {drums, empty, pad};
    const std::string path = temporary("names.xm");
    writeFile(path, writeXm(song));
    const ToolRun r = run("--info '" + path + "'", "", false);
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string expected = "instrument   1: drums\n"
                                 "  sample     0: kick\n"
                                 "  sample     1: snare 16-bit\n"
                                 "instrument   2: nothing here\n"
                                 "instrument   3: pad\n"
                                 "  sample     0: ABCDEFGHIJKLMNOPQRSTUV\n";
    EXPECT_NE(r.output.find("tracker:     Tracker X 2\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
}

TEST(XmTool, WavIsOnePassAndEqualsTheOfflineRender)
{
    const std::string song = testSong();
    const std::string wav = temporary("out.wav");
    ToolRun r = run("'" + song + "' --wav '" + wav + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    std::vector<uint8_t> b = readFile(wav);
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(little32(b, 24), 44100u);
    EXPECT_EQ(b[22], 2);  // stereo
    EXPECT_EQ(b[34], 16); // bits
    // One pass: 64 rows of 3 ticks of 882 frames, ending where the song would loop.
    const uint32_t frames = 64 * 3 * 882;
    EXPECT_EQ(little32(b, 40), frames * 4);
    ASSERT_EQ(b.size(), 44 + size_t(frames) * 4);

    // The same frames the player renders block by block.
    ASSERT_TRUE(openOffline(44100));
    Module* m = loadXmBytes(readFile(song));
    ASSERT_NE(m, nullptr);
    startOffline(m);
    std::vector<uint8_t> expected;
    while (expected.size() < size_t(frames) * 4) {
        const int16_t* block = renderBlock();
        const auto* bytes = reinterpret_cast<const uint8_t*>(block);
        expected.insert(expected.end(), bytes, bytes + outputState.blockFrames * 4);
    }
    freeModule(m);
    EXPECT_TRUE(std::equal(b.begin() + 44, b.end(), expected.begin()));

    r = run("'" + song + "' --wav '" + wav + "' --seconds 0.5 --rate 22050");
    ASSERT_EQ(r.code, 0) << r.output;
    b = readFile(wav);
    EXPECT_EQ(little32(b, 24), 22050u);
    EXPECT_EQ(little32(b, 40), 11025u * 4);
    EXPECT_EQ(run("'" + song + "' --wav /nonexistent/dir/out.wav").code, 1);
}

TEST(XmTool, StartRendersTheSongsTailFromThatOrder)
{
    // Three orders of 16 rows at speed 4 and 125 BPM (882 frames a tick): 56448 frames each.
    // A note every 4 rows; order 0 sets a global volume of 16 that order 2 must still have.
    XmSong song;
    song.speed = 4;
    song.orders = {0, 1, 2};
    song.patterns = {XmPattern{16, {}}, XmPattern{16, {}}, XmPattern{16, {}}};
    song.instruments.push_back(simpleInstrument(100, 1));
    song.cell(0, 1, 0) = {0, 0, 0, 0x10, 16};
    for (int p = 0; p < 3; ++p)
        for (int row = 0; row < 16; row += 4)
            song.cell(p, row, 0) = {uint8_t(49 + 3 * p + row / 4), 1, 0, 0, 0};
    const std::string path = temporary("three.xm");
    writeFile(path, writeXm(song));
    const std::string whole = temporary("whole.wav");
    const std::string tail = temporary("tail.wav");
    ASSERT_EQ(run("'" + path + "' --wav '" + whole + "'").code, 0);
    const ToolRun r = run("'" + path + "' --wav '" + tail + "' --start 2");
    ASSERT_EQ(r.code, 0) << r.output;
    const std::vector<uint8_t> a = readFile(whole);
    const std::vector<uint8_t> b = readFile(tail);
    constexpr size_t orderBytes = 16 * 4 * 882 * 4;
    ASSERT_EQ(a.size(), 44 + 3 * orderBytes);
    ASSERT_EQ(b.size(), 44 + orderBytes);
    // Only the note order 1 leaves sounding is missing: it fades out over the first 128 frames.
    EXPECT_TRUE(std::equal(b.begin() + 44 + 128 * 4, b.end(), a.begin() + 44 + 2 * orderBytes + 128 * 4));
    // On standard output the length is scanned first, from the same order: the same bytes.
    const std::string piped = temporary("piped.wav");
    // Standard output (written in place, its header never written again: the length is found
    // first); the tool's code is the shell's.
    auto pipe = [&](const std::string& options) {
        return run("'" + path + "' --wav - " + options + " > '" + piped + "' 2>/dev/null; exit $?");
    };
    ASSERT_EQ(pipe("--start 2").code, 0);
    EXPECT_EQ(readFile(piped), b);
    // Two passes from order 2: the rest of the song, then all of it again from order 0 (no
    // restart position); the fade is 0.5 s more after that, in the header of file and pipe.
    const std::string looped = temporary("looped.wav");
    ASSERT_EQ(run("'" + path + "' --wav '" + looped + "' --start 2 --loops 2 --fade 0.5").code, 0);
    ASSERT_EQ(pipe("--start 2 --loops 2 --fade 0.5").code, 0);
    const std::vector<uint8_t> c = readFile(looped);
    ASSERT_EQ(c.size(), 44 + 4 * orderBytes + 22050 * 4);
    EXPECT_EQ(little32(c, 40), 4 * orderBytes + 22050 * 4);
    EXPECT_EQ(readFile(piped), c);
    EXPECT_TRUE(std::equal(b.begin() + 44, b.end(), c.begin() + 44));

    const ToolRun beyond = run("'" + path + "' --wav '" + tail + "' --start 3");
    EXPECT_EQ(beyond.code, 2);
    EXPECT_NE(beyond.output.find("--start 3 is beyond the song, whose 3 orders are 0 to 2"), std::string::npos)
        << beyond.output;
}

TEST(XmTool, LivePlayEqualsTheWavRender)
{
    const std::string song = testSong();
    const std::string raw = temporary("live.raw");
    const std::string wav = temporary("live.wav");
    std::remove(raw.c_str());
    const ToolRun live = run("'" + song + "' --seconds 0.5", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw + "'");
    if (live.code != 0)
        GTEST_SKIP() << "SDL's disk audio driver is not available:\n" << live.output;
    // Standard error is not a terminal here: no progress line.
    EXPECT_EQ(live.output.find("order"), std::string::npos) << live.output;
    ASSERT_EQ(run("'" + song + "' --wav '" + wav + "' --seconds 2").code, 0);
    const std::vector<uint8_t> heard = readFile(raw);
    const std::vector<uint8_t> rendered = readFile(wav);
    ASSERT_GE(heard.size(), 22050u * 4);
    ASSERT_GT(rendered.size(), heard.size() + 44);
    // SDL writes silence while the device is paused, before the ring starts playing.
    size_t start = 0;
    while (start + 4096 <= heard.size() &&
           !std::equal(heard.begin() + long(start), heard.begin() + long(start) + 4096, rendered.begin() + 44))
        start += 4;
    ASSERT_LT(start, 44100u);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + long(start), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(heard.begin() + long(start), heard.end(), rendered.begin() + 44));
    // Several files without a terminal: in turn, one that cannot be read said and skipped, the
    // failure in the exit code; no status line.
    std::remove(raw.c_str());
    const ToolRun two = run("'" + song + "' /nonexistent/b.xm '" + song + "' --seconds 0.5",
                            "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw + "'");
    EXPECT_EQ(two.code, 1) << two.output;
    EXPECT_NE(two.output.find("cannot open /nonexistent/b.xm: No such file or directory"), std::string::npos)
        << two.output;
    EXPECT_EQ(two.output.find(" ord "), std::string::npos) << two.output;
    EXPECT_GE(readFile(raw).size(), 2 * 22050u * 4);
    // With no device at all the player says so.
    const ToolRun none = run("'" + song + "' --seconds 0.5", "SDL_AUDIODRIVER=none");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.output.find("cannot open the sound device"), std::string::npos) << none.output;
}

TEST(XmTool, SongCutInsideSampleDataWarnsOnceAndPlays)
{
    // The test song's one sample is its last 100 bytes: cut 75 of them.
    std::vector<uint8_t> bytes = readFile(testSong());
    bytes.resize(bytes.size() - 75);
    const std::string cut = temporary("cut.xm");
    writeFile(cut, bytes);
    const std::string warning = cut + ": sample 0 of instrument 1 ends 75 bytes early; played as silence\n";
    struct Mode {
        std::string arguments;
        std::string environment;
    } const modes[] = {
        {"--info '" + cut + "'", ""},
        {"'" + cut + "' --wav '" + temporary("cut.wav") + "' --seconds 0.5", ""},
        {"'" + cut + "' --seconds 0.2", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + temporary("cut.raw") + "'"},
    };
    for (const Mode& mode : modes) {
        const ToolRun r = run(mode.arguments, mode.environment, true);
        if (!mode.environment.empty() && r.output.find("sound device") != std::string::npos)
            continue; // no disk audio driver in this SDL
        EXPECT_EQ(r.code, 0) << mode.arguments << "\n" << r.output;
        // SDL's disk driver adds lines of its own after it.
        EXPECT_EQ(r.output.substr(0, r.output.find('\n') + 1), warning) << mode.arguments;
        EXPECT_EQ(r.output.find("played as silence"), r.output.rfind("played as silence")) << r.output;
    }
}

// Playback with keys: the map of one pass (row times, the song's length), a start at a later
// order that lands as the song itself gets there, muted channels and the channels' meters.
#include "music/internal/live.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
// Three orders of 16 rows, a note every 4 rows on the first channel. Order 0 sets speed 5 at
// row 0, 150 BPM at row 1 and a global volume of 32 at row 2, which a start at order 2 must keep.
XmSong threeOrders(uint16_t channels = 1)
{
    XmSong song;
    song.channels = channels;
    song.speed = 6;
    song.bpm = 125;
    song.orders = {0, 1, 2};
    song.patterns = {XmPattern{16, {}}, XmPattern{16, {}}, XmPattern{16, {}}};
    song.instruments.push_back(simpleInstrument(100, 1));
    song.cell(0, 0, 0) = {49, 1, 0, 0x0F, 5};
    song.cell(0, 1, 0) = {0, 0, 0, 0x0F, 150};
    song.cell(0, 2, 0) = {0, 0, 0, 0x10, 32};
    for (int p = 1; p < 3; ++p)
        for (int row = 0; row < 16; row += 4)
            song.cell(p, row, 0) = {uint8_t(49 + 5 * p + row / 4), 1, 0, 0, 0};
    return song;
}

// By hand: row 0 is 5 ticks of 882 frames (125 BPM), every later row 5 ticks of 735 (150 BPM).
constexpr int64_t order1Frame = 5 * 882 + 15 * 5 * 735; // 59535
constexpr int64_t order2Frame = order1Frame + 16 * 5 * 735;
constexpr int64_t songFrames = order2Frame + 16 * 5 * 735;

// From fresh voices: a render leaves its notes in them.
std::vector<int16_t> render(Module* m, int64_t frames, int32_t startOrder = 0, bool live = false)
{
    EXPECT_TRUE(openOffline(44100));
    if (live)
        watchLive(m);
    else
        watchSongEnd(m);
    startOffline(m);
    if (startOrder > 0) {
        EXPECT_TRUE(startAtOrder(m, startOrder));
    }
    std::vector<int16_t> out;
    while (int64_t(out.size()) < 2 * frames) {
        const int16_t* block = renderBlock();
        out.insert(out.end(), block, block + 2 * outputBlockFrames());
    }
    out.resize(size_t(2 * frames));
    stop(m);
    return out;
}

struct LiveTest : testing::Test {
    void SetUp() override { ASSERT_TRUE(openOffline(44100)); }
    void TearDown() override
    {
        for (int ch = 0; ch < 32; ++ch)
            setChannelMuted(ch, false);
        setMetering(false);
        setLooping(true);
    }
};
}

TEST_F(LiveTest, MapGivesEveryRowsTimeAndTheSongsLength)
{
    Module* m = loadXmBytes(writeXm(threeOrders()));
    ASSERT_NE(m, nullptr);
    const SongMap map = mapSong(m);
    EXPECT_EQ(map.endFrame, songFrames);
    ASSERT_EQ(map.rowFrames.size(), 256u * 256u);
    EXPECT_EQ(map.rowFrames[0], 0);
    EXPECT_EQ(map.rowFrames[1], 5 * 882);
    EXPECT_EQ(map.rowFrames[2], 5 * 882 + 5 * 735);
    EXPECT_EQ(map.rowFrames[256], order1Frame);
    EXPECT_EQ(map.rowFrames[2 * 256 + 15], songFrames - 5 * 735);
    EXPECT_EQ(map.rowFrames[3 * 256], -1); // no such order
    EXPECT_EQ(map.rowFrames[16], -1);      // no such row
    // The same end a render finds, and the map leaves the song at its start.
    std::vector<int16_t> pcm = render(m, songFrames + 2000);
    EXPECT_EQ(songEndFrame(), songFrames);
    freeModule(m);
}

// The player's length (the map's) and a render's (the scan's) are one figure; a scan from a
// later order ends where a pass from the start does, as a render from there does.
TEST_F(LiveTest, TheMapAndTheScanFindTheSameEnd)
{
    Module* m = loadXmBytes(writeXm(threeOrders()));
    ASSERT_NE(m, nullptr);
    const int64_t cap = int64_t(3600) * 44100;
    EXPECT_EQ(scanSongLength(m, 44100, 1, cap).frames, songFrames);
    ASSERT_TRUE(openOffline(44100));
    EXPECT_EQ(mapSong(m).endFrame, songFrames);
    EXPECT_EQ(scanSongLength(m, 44100, 1, cap, 2).frames, songFrames - order2Frame);
    // Two passes from order 2: the rest, then the whole song from its restart position (0),
    // whose row 0 now has 150 BPM from the pass before: 5 ticks of 735 frames, not of 882.
    EXPECT_EQ(scanSongLength(m, 44100, 2, cap, 2).frames, (songFrames - order2Frame) + songFrames - 5 * (882 - 735));
    ASSERT_TRUE(openOffline(44100));
    mapSong(m);
    render(m, songFrames, 2);
    EXPECT_EQ(songEndFrame(), songFrames - order2Frame);
    freeModule(m);
}

TEST_F(LiveTest, StartAtAnOrderPlaysAsTheSongDoesThere)
{
    Module* m = loadXmBytes(writeXm(threeOrders()));
    ASSERT_NE(m, nullptr);
    const std::vector<int16_t> whole = render(m, songFrames);
    mapSong(m);
    const std::vector<int16_t> tail = render(m, songFrames - order2Frame, 2);
    // Only the note order 1 leaves sounding is missing: it fades out over the first ramp
    // (128 frames) of the whole render. From there, speed, tempo and global volume held, the
    // two are the same.
    const size_t after = 2 * 256;
    int worst = 0;
    for (size_t i = after; i < tail.size(); ++i)
        worst = std::max(worst, std::abs(tail[i] - whole[size_t(2 * order2Frame) + i]));
    EXPECT_EQ(worst, 0);
    EXPECT_NE(*std::max_element(tail.begin(), tail.end()), 0);
    // Beyond the song: refused, and nothing moves.
    startOffline(m);
    EXPECT_FALSE(startAtOrder(m, 3));
    freeModule(m);
}

TEST_F(LiveTest, AMutedChannelIsUnheardAndComesBack)
{
    // Channel 0 plays; channel 1 plays the same notes an octave up.
    XmSong both = threeOrders(2);
    for (int p = 0; p < 3; ++p)
        for (int row = 0; row < 16; row += 4)
            both.cell(p, row, 1) = {uint8_t(61 + row / 4), 1, 0, 0, 0};
    // The same without channel 0's notes.
    XmSong second = both;
    for (int p = 0; p < 3; ++p)
        for (int row = 0; row < 16; ++row) {
            second.cell(p, row, 0).note = 0;
            second.cell(p, row, 0).instrument = 0;
        }
    Module* alone = loadXmBytes(writeXm(second));
    ASSERT_NE(alone, nullptr);
    const std::vector<int16_t> expected = render(alone, 40000);
    freeModule(alone);

    Module* m = loadXmBytes(writeXm(both));
    ASSERT_NE(m, nullptr);
    const std::vector<int16_t> mixed = render(m, 40000);
    setChannelMuted(0, true);
    EXPECT_TRUE(channelMuted(0));
    EXPECT_FALSE(channelMuted(1));
    const std::vector<int16_t> muted = render(m, 40000);
    EXPECT_EQ(muted, expected);
    EXPECT_NE(mixed, expected);
    setChannelMuted(0, false);
    EXPECT_EQ(render(m, 40000), mixed);
    freeModule(m);
}

TEST_F(LiveTest, MetersFollowEachChannel)
{
    Module* m = loadXmBytes(writeXm(threeOrders(2)));
    ASSERT_NE(m, nullptr);
    setMetering(true);
    watchSongEnd(m);
    startOffline(m);
    renderBlock();
    // Block 0 as the device would report it before it has played anything. The sample is
    // +-100 x 256 at full volume (64), panned to the middle (128): a gain of
    // 127 x 128 / 255 = 63 of 255, so 25600 x 63 / 255 / 32768 of full scale: 49.2 of 255,
    // rounded up so that a sound however faint shows.
    PlaybackPosition p = playbackPosition();
    EXPECT_EQ(p.levels[0], 50);
    EXPECT_EQ(p.levels[1], 0);
    setChannelMuted(0, true);
    startOffline(m);
    renderBlock();
    p = playbackPosition();
    EXPECT_EQ(p.levels[0], 0);
    freeModule(m);
}

TEST_F(LiveTest, AtTheSongsEndItLoopsOrFallsSilent)
{
    Module* m = loadXmBytes(writeXm(threeOrders()));
    ASSERT_NE(m, nullptr);
    constexpr int64_t frames = songFrames + 20000;
    const std::vector<int16_t> plain = render(m, frames);
    setLooping(true);
    EXPECT_EQ(render(m, frames, 0, true), plain);
    EXPECT_EQ(liveState.songEnds.load(), 1u);
    EXPECT_FALSE(liveState.ended.load());

    setLooping(false);
    const std::vector<int16_t> once = render(m, frames, 0, true);
    EXPECT_TRUE(liveState.ended.load());
    EXPECT_TRUE(std::equal(once.begin(), once.begin() + 2 * songFrames, plain.begin()));
    // The note the restart strikes fades out over the ramp (128 frames); then silence.
    EXPECT_TRUE(std::all_of(once.begin() + 2 * (songFrames + 128), once.end(), [](int16_t v) { return v == 0; }));
    EXPECT_NE(*std::max_element(plain.begin() + 2 * (songFrames + 128), plain.end()), 0);
    freeModule(m);
}

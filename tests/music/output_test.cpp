// The render step and the streaming thread on the headless sound device, whose play
// position only moves when the test says so.
#include "platform/headless/headless.h"
#include "support/sanitized.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {
// Frame offset at which each tick began, in order, appended by countingTick; tests clear it before
// installing the handler.
std::vector<int> tickFrames;
int64_t framesSoFar = 0;

// Stands in for the module's tick handler: it logs the start frame before playing the tick, then
// adds framesPerTick as it stands after the tick, so a tempo change made inside the tick is
// counted from the next one.
void countingTick(Module* m)
{
    tickFrames.push_back(static_cast<int>(framesSoFar));
    playTick(m);
    framesSoFar += m->framesPerTick;
}

// Two channels, 64 rows, alternating notes so every row starts something. Speed 3 at 144 BPM gives
// 765 frames per tick at 44100 Hz (2.5 s / 144 = 765.6, truncated), which the tick test relies on.
XmSong busySong()
{
    XmSong song;
    song.speed = 3;
    song.bpm = 144;
    song.channels = 2;
    song.instruments.push_back(simpleInstrument(100, 1));
    for (int row = 0; row < 64; row += 2) {
        song.cell(0, row, 0) = {uint8_t(40 + row % 12), 1, 0, 0, 0};
        song.cell(0, row + 1, 1) = {uint8_t(50 + row % 7), 1, 0x30, 0, 0};
    }
    return song;
}

// Polls the rendered-block count every millisecond and gives up after 5 s, so a stuck streaming
// thread fails an ASSERT instead of hanging the run. The acquire load pairs with the thread's
// publishing of each finished block.
bool waitFor(uint32_t blocks)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (outputState.blocksRendered.load(std::memory_order_acquire) < blocks)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Reference audio: the same bytes rendered block by block without the thread or the device, so the
// streamed ring can be compared with it byte for byte.
std::vector<int16_t> offlineBlocks(const std::vector<uint8_t>& bytes, int count)
{
    EXPECT_TRUE(openOffline(44100));
    Module* m = loadXmBytes(bytes);
    EXPECT_NE(m, nullptr);
    startOffline(m);
    std::vector<int16_t> pcm;
    for (int i = 0; i < count; ++i) {
        const int16_t* block = renderBlock();
        pcm.insert(pcm.end(), block, block + 2 * outputState.blockFrames);
    }
    freeModule(m);
    return pcm;
}

// Each test starts with a device present and ends with the output closed, so no thread or ring
// outlives its test.
struct OutputTest : ::testing::Test {
    void SetUp() override { headlessSetAudioAvailable(true); }
    void TearDown() override { closeOutput(); }
};
}

TEST_F(OutputTest, OpenFailsWithoutDeviceOrCallbacksOrUsableRate)
{
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    headlessSetAudioAvailable(false);
    EXPECT_FALSE(openOutput(44100));
    headlessSetAudioAvailable(true);
    EXPECT_FALSE(openOutput(0));
    EXPECT_TRUE(openOutput(48000));
    // 960 frames is 20 ms at 48000 Hz.
    EXPECT_EQ(outputState.blockFrames, 960);
    EXPECT_EQ(outputState.rampFrames, 139);
    EXPECT_EQ(mixerState.voices[5].index, 5);
    EXPECT_EQ(mixerState.voices[5].step, 1u);
}

TEST_F(OutputTest, TicksFallOnTheirFramesAcrossBlocks)
{
    ASSERT_TRUE(openOffline(44100));
    Module* m = loadXmBytes(writeXm(busySong()));
    ASSERT_NE(m, nullptr);
    startOffline(m);
    // Worked through the two blocks of 884 frames: ticks start at 0 and 765, both in block 0; the
    // next at 1530 lies 1530 - 884 = 646 frames past its end. Block 1 covers 884 to 1767 and holds
    // only that tick.
    ASSERT_EQ(m->framesPerTick, 765);
    tickFrames.clear();
    framesSoFar = 0;
    m->tickHandler = countingTick;
    renderBlock();
    EXPECT_EQ(tickFrames, (std::vector<int>{0, 765}));
    EXPECT_EQ(m->framesLeftInTick, 646);
    renderBlock();
    EXPECT_EQ(tickFrames, (std::vector<int>{0, 765, 1530}));
    EXPECT_EQ(outputState.writeBlock, 2);
    freeModule(m);
}

TEST_F(OutputTest, PlayPrerendersTheRingAndTheThreadFollowsTheDevice)
{
    const std::vector<uint8_t> bytes = writeXm(busySong());
    const std::vector<int16_t> expected = offlineBlocks(bytes, 103);

    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    ASSERT_TRUE(openOutput(44100));
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(play(m));
    // Before returning, play has filled the whole ring: 100 blocks of 884 stereo 16-bit frames,
    // 100 * 884 * 4 = 353600 bytes.
    EXPECT_EQ(outputState.blocksRendered.load(), 100u);
    uint32_t ringBytes = 0;
    const auto* ring = static_cast<const int16_t*>(headlessAudioRing(&ringBytes));
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ringBytes, 353600u);
    EXPECT_EQ(std::memcmp(ring, expected.data(), ringBytes), 0);

    // The device finishes three blocks: exactly those are rendered again, in order, with
    // the song's next audio.
    headlessAdvanceAudio(884 * 4 * 3 + 8);
    // The extra 8 bytes put the device just inside block 3, so only blocks 0 to 2 are free; the 30
    // ms sleep then shows that the thread stops at 103 rather than overwriting the block being
    // read.
    ASSERT_TRUE(waitFor(103));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(outputState.blocksRendered.load(), 103u);
    // Blocks 0 to 2 now hold the song's blocks 100 to 102, and block 3 still holds the song's
    // block 3.
    EXPECT_EQ(std::memcmp(ring, expected.data() + 100 * 884 * 2, 3 * 884 * 4), 0);
    EXPECT_EQ(std::memcmp(ring + 3 * 884 * 2, expected.data() + 3 * 884 * 2, 884 * 4), 0);

    EXPECT_TRUE(freeModule(m));
    EXPECT_TRUE(outputState.threadFinished.load());
}

TEST_F(OutputTest, StopDuringABurstReturnsAfterTheThreadEnded)
{
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    ASSERT_TRUE(openOutput(44100));
    Module* m = loadXmBytes(writeXm(busySong()));
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(play(m));
    headlessAdvanceAudio(884 * 4 * 90);
    // Waiting for block 101 makes sure the thread is mid-refill when stop is called, with up to 90
    // blocks still to render.
    ASSERT_TRUE(waitFor(101)); // the burst is under way
    EXPECT_TRUE(stop(m));
    EXPECT_TRUE(outputState.threadFinished.load());
    EXPECT_FALSE(outputState.rendering.load());
    const uint32_t after = outputState.blocksRendered.load();
    // Once stopped, moving the device must render nothing more; the sleep gives a still-running
    // thread time to show itself.
    headlessAdvanceAudio(884 * 4 * 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(outputState.blocksRendered.load(), after);
    // The device still loops the ring until the output closes.
    EXPECT_NE(headlessAudioRing(nullptr), nullptr);
    closeOutput();
    EXPECT_EQ(headlessAudioRing(nullptr), nullptr);
    EXPECT_TRUE(freeModule(m));
}

TEST_F(OutputTest, StopAndFreeOnModulesNeverPlayed)
{
    EXPECT_FALSE(stop(nullptr));
    EXPECT_FALSE(freeModule(nullptr));
    EXPECT_FALSE(play(nullptr));
    Module* m = loadXmBytes(writeXm(busySong()));
    ASSERT_NE(m, nullptr);
    // A loaded module that never played still reports the thread as finished.
    EXPECT_TRUE(stop(m)); // no thread to wait for
    EXPECT_TRUE(outputState.threadFinished.load());
    EXPECT_TRUE(freeModule(m));
}

TEST_F(OutputTest, CloseOutputWhilePlayingEndsTheThreadFirst)
{
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    ASSERT_TRUE(openOutput(44100));
    Module* m = loadXmBytes(writeXm(busySong()));
    ASSERT_TRUE(play(m));
    headlessAdvanceAudio(884 * 4 * 50);
    closeOutput();
    EXPECT_TRUE(outputState.threadFinished.load());
    EXPECT_TRUE(freeModule(m));
}

// The device reports its position as a 32-bit byte count; the player must extend it to 64 bits
// itself.
TEST_F(OutputTest, DevicePositionWrapAroundKeepsTheRingPosition)
{
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    ASSERT_TRUE(openOutput(44100));
    Module* m = loadXmBytes(writeXm(busySong()));
    ASSERT_TRUE(play(m));
    auto waitForFrames = [](uint64_t frames) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (playbackPosition().framesPlayed != frames && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return playbackPosition().framesPlayed == frames;
    };
    // The 32-bit byte count wraps after 2^32 bytes; the ring position must not jump back.
    headlessAdvanceAudio(0x80000000u);
    // 2^31 bytes at 4 bytes per frame is 2^29 frames.
    ASSERT_TRUE(waitForFrames(0x20000000u));
    // The total is now 2^32 + 3 blocks of bytes, which the 32-bit count shows as just three
    // blocks.
    headlessAdvanceAudio(0x80000000u + 884 * 4 * 3);
    const uint64_t frames = (uint64_t(1) << 30) + 884 * 3;
    ASSERT_TRUE(waitForFrames(frames));
    // With 2^30 + 2652 frames played and a ring of 88400 frames: 2^30 mod 88400 = 35424, plus 2652
    // is 38076, and 38076 / 884 gives block 43, against block 3 from the wrapped count.
    EXPECT_EQ(playingBlockFor(frames * 4), int((frames % 88400) / 884));
    EXPECT_NE(playingBlockFor(frames * 4), 3); // what the wrapped count alone would give
    EXPECT_TRUE(freeModule(m));
}

namespace {
// Runs in the death test's child process. The line it writes to stderr is what the parent matches,
// and _Exit ends the child at once, without running static destructors or the test framework's
// teardown under the memory limit.
[[noreturn]] void playWithNoRoomForItsBuffers()
{
    headlessSetAudioAvailable(true);
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    openOutput(44100);
    Module* m = loadXmBytes(writeXm(busySong()));
    // The ring and the accumulator need about 1 MB; a thread's stack needs more still.
    limitAddressSpace(128 * 1024);
    alarm(20); // a stop that never returns ends this process by a signal
    const bool played = play(m);
    headlessAdvanceAudio(884 * 4 * 10); // the device moves on
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool stopped = stop(m);
    std::fprintf(stderr, "play=%s stop=%s device=%s rendered=%u\n", played ? "true" : "false",
                 stopped ? "true" : "false", headlessAudioRing(nullptr) ? "looping" : "idle",
                 outputState.blocksRendered.load());
    std::_Exit(0);
}
}

TEST_F(OutputTest, PlayFailsWithoutRoomForItsBuffersAndStartsNothing)
{
#if QV_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocators end the process instead of returning null";
#endif
    // A fresh process: memory freed by earlier tests must not hold the buffers' room.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected line says play refused, stop still succeeded, the device was left idle and no
    // block was rendered.
    EXPECT_EXIT(playWithNoRoomForItsBuffers(), ::testing::ExitedWithCode(0),
                "play=false stop=true device=idle rendered=0\n");
}

// A player that takes keys: a short lead instead of the whole ring, a jump taken at once with
// what was ahead rendered again, a pause that stands the song still and plays silence.
TEST_F(OutputTest, WithALeadJumpsAndPausesAreRenderedAtOnce)
{
    XmSong song = busySong();
    // Three orders of the same pattern make order 2 a valid jump target.
    song.orders = {0, 0, 0};
    const std::vector<uint8_t> bytes = writeXm(song);
    const std::vector<int16_t> expected = offlineBlocks(bytes, 10);
    const size_t blockValues = 884 * 2;

    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    ASSERT_TRUE(openOutput(44100));
    Module* m = loadXmBytes(bytes);
    ASSERT_NE(m, nullptr);
    setPlaybackLead(150); // 8 blocks of 20 ms
    watchLive(m);
    ASSERT_TRUE(play(m));
    // With a lead, play renders only the lead's blocks, not the whole ring; the rest of the ring
    // stays zero until the thread reaches it.
    EXPECT_EQ(outputState.blocksRendered.load(), 8u);
    const auto* ring = static_cast<const int16_t*>(headlessAudioRing(nullptr));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(std::memcmp(ring, expected.data(), 8 * blockValues * 2), 0);
    EXPECT_TRUE(std::all_of(ring + 8 * blockValues, ring + 100 * blockValues, [](int16_t v) { return v == 0; }));

    // The device leaves block 0: block 8 follows, the song's next 20 ms.
    headlessAdvanceAudio(884 * 4 + 8);
    // One block freed by the device gives one more block: 8 + 1 = 9.
    ASSERT_TRUE(waitFor(9));
    EXPECT_EQ(std::memcmp(ring + 8 * blockValues, expected.data() + 8 * blockValues, blockValues * 2), 0);

    // Playing block 1: the jump starts at block 3, the device may already be reading block 2.
    requestOrder(2);
    // Six blocks, 3 to 8, are rendered again from order 2, so the count goes from 9 to 15; block 2
    // keeps order 0 because the device may already be reading it.
    ASSERT_TRUE(waitFor(15));
    EXPECT_EQ(outputState.blockOrder[2].load(), 0);
    for (int b = 3; b <= 8; ++b)
        EXPECT_EQ(outputState.blockOrder[b].load(), 2) << b;
    EXPECT_EQ(outputState.blockRow[3].load(), 0);

    // Paused: the blocks after the lead are silence, and the song stands where it was.
    setPaused(true);
    const int32_t orderAtPause = m->orderPosition;
    const int32_t rowAtPause = m->row;
    headlessAdvanceAudio(884 * 4 * 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Four more blocks freed move the write position from 9 to 13. The rendered count stays at 15,
    // so silence written while paused is not counted as rendered song.
    while (outputState.writeBlock != 13 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(outputState.writeBlock, 13);
    EXPECT_EQ(outputState.blocksRendered.load(), 15u);
    EXPECT_TRUE(std::all_of(ring + 9 * blockValues, ring + 13 * blockValues, [](int16_t v) { return v == 0; }));
    EXPECT_EQ(outputState.blockOrder[12].load(), orderAtPause);
    EXPECT_EQ(outputState.blockRow[12].load(), rowAtPause);

    EXPECT_TRUE(freeModule(m));
    // Pause and lead are reset so that later tests start unpaused with the full ring.
    setPaused(false);
    setPlaybackLead(0);
}

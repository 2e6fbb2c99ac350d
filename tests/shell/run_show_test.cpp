// The run sequence on the headless backend: each case runs the whole show in a child
// process, since a show runs once per process.
#include "effects/effects.h"
#include "gfx/texture_bank.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "support/sanitized.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Runs the show and exits with a code that encodes the result and the frames presented.
[[noreturn]] void runAndReport(uint32_t word, bool dialogShown, const std::vector<int>& events, uint32_t msPerFrame)
{
    headlessSetDialogResult(word, dialogShown);
    for (int e : events)
        headlessQueueEvent(e);
    headlessSetFrameRate(1000.0 / msPerFrame);
    const int code = runShow();
    std::fprintf(stderr, "exit=%d frames=%llu\n", code, static_cast<unsigned long long>(headlessFramesPresented()));
    std::exit(code);
}

constexpr int key = static_cast<int>(PlatformEvent::keyDown);
constexpr int other = static_cast<int>(PlatformEvent::other);
constexpr int closeWindow = static_cast<int>(PlatformEvent::closeRequested);
constexpr uint32_t window320Silent = 0x2002;

TEST(RunShow, CancelledDialogEndsQuietlyAndAMissingOneFailsWithoutAWindow)
{
    EXPECT_EXIT(runAndReport(0, true, {}, 10), ::testing::ExitedWithCode(0), "exit=0 frames=0\n");
    // No dialog could be shown: a failure, with what to use instead, not the cancel's quiet 0.
    EXPECT_EXIT(runAndReport(0x8020, false, {}, 10), ::testing::ExitedWithCode(1),
                "qorvelint: no display to show the settings dialog on.*qorvelint-capture.*exit=1 frames=0\n");
}

TEST(RunShow, KeyDuringLoadingEndsAfterTheFirstShowFrame)
{
    // Six loading frames, then one show frame; the key was handled on the first loading frame.
    EXPECT_EXIT(runAndReport(window320Silent, true, {key}, 10), ::testing::ExitedWithCode(0), "exit=0 frames=7\n");
}

TEST(RunShow, OneEventPerFrameAndTheShowEndsOnTheFrameThatHandlesTheKey)
{
    // Ten other events come first: the key is handled on the eleventh presented frame.
    std::vector<int> events(10, other);
    events.push_back(key);
    EXPECT_EXIT(runAndReport(window320Silent, true, events, 10), ::testing::ExitedWithCode(0), "exit=0 frames=11\n");
    events.back() = closeWindow;
    EXPECT_EXIT(runAndReport(window320Silent, true, events, 10), ::testing::ExitedWithCode(0), "exit=0 frames=11\n");
}

TEST(RunShow, EndsByItselfOnTheFirstFrameAtOrAfter142Seconds)
{
    // 100 ms a frame: show frames at 0.0, 0.1, ... 142.0 s, the last one still presented.
    EXPECT_EXIT(runAndReport(window320Silent, true, {}, 100), ::testing::ExitedWithCode(0), "exit=0 frames=1427\n");
}

} // namespace

namespace {

[[noreturn]] void runWithSound(bool deviceAvailable)
{
    headlessSetAudioAvailable(deviceAvailable);
    // Check the device at the first show frame: the ring has been handed over, pre-rendered.
    headlessSetFrameCallback(
        [](uint64_t, void*) {
            uint32_t bytes = 0;
            const auto* ring = static_cast<const int16_t*>(headlessAudioRing(&bytes));
            if (!ring)
                return true;
            int loud = 0;
            for (uint32_t i = 0; i < bytes / 2; ++i)
                loud += ring[i] != 0;
            std::fprintf(stderr, "ring=%u loud=%s\n", bytes, loud > 1000 ? "yes" : "no");
            return false;
        },
        nullptr);
    headlessSetDialogResult(window320Silent | 0x8000);
    headlessSetFrameRate(100);
    const int code = runShow();
    uint32_t bytes = 0;
    std::fprintf(stderr, "exit=%d closed=%s\n", code, headlessAudioRing(&bytes) ? "no" : "yes");
    std::exit(code);
}

TEST(RunShow, SoundOnHandsTheDeviceTwoSecondsOfTheSongAndClosesIt)
{
    EXPECT_EXIT(runWithSound(true), ::testing::ExitedWithCode(0), "ring=353600 loud=yes\nexit=0 closed=yes\n");
}

TEST(RunShow, NoSoundDeviceIsAFatalError)
{
    EXPECT_EXIT(runWithSound(false), ::testing::ExitedWithCode(1),
                "ERROR: error -?[0-9]+ \\(lasterror\\)\nCouldn't initialize soundcard.\n");
}

} // namespace

namespace {

// The loading step a presented frame shows: its progress squares, red for the steps done,
// white for the current one, dark red for those to come (at x = i / 10 - 0.8, y = -0.72 of
// the 16-step bar). -1 when the frame shows no such bar.
int loadingStepShown()
{
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> rgba = headlessReadPixels(&width, &height);
    const auto square = [&](int i) {
        const int x = int((i * 0.1 - 0.8 + 1) * 0.5 * width);
        const int y = int((1 - (-0.72 + 1) * 0.5) * height);
        return &rgba[(size_t(y) * width + x) * 4];
    };
    int step = 0;
    while (step <= 16 && square(step)[0] == 255 && square(step)[1] == 0)
        ++step;
    return step <= 16 && square(step)[0] == 255 && square(step)[1] == 255 ? step : -1;
}

// At every presented frame: the step on the screen, what is loaded and built, and how many
// entries the timeline holds.
bool recordLoadingState(uint64_t frame, void*)
{
    const int sceneSlots[] = {frameSlot, noiseSlot,  cloudsSlot, logoSlot,       title1Slot,
                              ringsSlot, flakesSlot, title2Slot, title2BoardSlot};
    int textures = 0;
    for (int slot : sceneSlots)
        textures += textureName(slot) != 0;
    int entries = 0;
    for (int i = 0; i < timelineCount(); ++i)
        entries += timelineEntry(i) != nullptr;
    std::fprintf(stderr, "frame %d: step %d, font %d, scene textures %d, lists 20 232 82: %d %d %d, entries %d\n",
                 int(frame), loadingStepShown(), textureName(fontSlot) != 0, textures, glIsList(20) == GL_TRUE,
                 glIsList(232) == GL_TRUE, glIsList(82) == GL_TRUE, entries);
    return frame < 7;
}

void neverRuns(const EffectArgs*) { }

[[noreturn]] void runAndRecordLoading()
{
    // An entry left from before: clearing the timeline empties its slot.
    addTimelineEntry(0, 0, neverRuns, 0);
    headlessSetDialogResult(window320Silent);
    headlessSetFrameRate(100);
    headlessSetFrameCallback(recordLoadingState, nullptr);
    std::exit(runShow());
}

TEST(RunShow, LoadsInOrderBetweenTheLoadingFrames)
{
    // The font before the first frame; the timeline cleared after step 0, the scene textures
    // loaded after step 1, the cube, flake and tentacle lists built after steps 5, 9 and 12;
    // the 35 scheduled entries there at the first show frame.
    EXPECT_EXIT(runAndRecordLoading(), ::testing::ExitedWithCode(0),
                "frame 1: step 0, font 1, scene textures 0, lists 20 232 82: 0 0 0, entries 1\n"
                "frame 2: step 1, font 1, scene textures 0, lists 20 232 82: 0 0 0, entries 0\n"
                "frame 3: step 5, font 1, scene textures 9, lists 20 232 82: 0 0 0, entries 0\n"
                "frame 4: step 9, font 1, scene textures 9, lists 20 232 82: 1 0 0, entries 0\n"
                "frame 5: step 12, font 1, scene textures 9, lists 20 232 82: 1 1 0, entries 0\n"
                "frame 6: step 15, font 1, scene textures 9, lists 20 232 82: 1 1 1, entries 0\n"
                "frame 7: step -1, font 1, scene textures 9, lists 20 232 82: 1 1 1, entries 35\n");
}

} // namespace

namespace {

// After the last loading frame (the sixth presented) the address space keeps room for loading
// the song and drawing, but not for the play buffers (about 1 MB).
[[noreturn]] void runWithoutRoomToPlay()
{
    headlessSetAudioAvailable(true);
    headlessSetFrameCallback(
        [](uint64_t frame, void*) {
            if (frame == 6) {
                long pages = 0;
                if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
                    if (std::fscanf(f, "%ld", &pages) != 1)
                        pages = 0;
                    std::fclose(f);
                }
                const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 768 * 1024;
                const rlimit both{limit, limit};
                setrlimit(RLIMIT_AS, &both);
            }
            return true;
        },
        nullptr);
    headlessSetDialogResult(window320Silent | 0x8000);
    headlessSetFrameRate(100);
    alarm(60); // a show that waits for ever ends by a signal
    const int code = runShow();
    std::fprintf(stderr, "exit=%d\n", code);
    std::exit(code);
}

} // namespace

TEST(RunShow, PlayThatCannotStartIsAFatalError)
{
#if QV_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocators end the process instead of returning null";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runWithoutRoomToPlay(), ::testing::ExitedWithCode(1),
                "ERROR: error -?[0-9]+ \\(lasterror\\)\nCouldn't initialize soundcard.\n");
}

// The run sequence on the headless backend: each case runs the whole show in a child
// process, since a show runs once per process.
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Whether a sanitizer's allocator stands in for the C library's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_SANITIZED 1
#endif
#endif
#ifndef QV_SANITIZED
#define QV_SANITIZED 0
#endif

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

TEST(RunShow, CancelledOrMissingDialogEndsQuietlyWithoutAWindow)
{
    EXPECT_EXIT(runAndReport(0, true, {}, 10), ::testing::ExitedWithCode(0), "exit=0 frames=0\n");
    EXPECT_EXIT(runAndReport(0x8020, false, {}, 10), ::testing::ExitedWithCode(0), "exit=0 frames=0\n");
}

TEST(RunShow, KeyDuringLoadingEndsAfterTheFirstShowFrame)
{
    // Six loading frames, then one show frame; the key was handled on the first loading frame.
    EXPECT_EXIT(runAndReport(window320Silent, true, {key}, 10), ::testing::ExitedWithCode(0),
                "exit=0 frames=7\n");
}

TEST(RunShow, OneEventPerFrameAndTheShowEndsOnTheFrameThatHandlesTheKey)
{
    // Ten other events come first: the key is handled on the eleventh presented frame.
    std::vector<int> events(10, other);
    events.push_back(key);
    EXPECT_EXIT(runAndReport(window320Silent, true, events, 10), ::testing::ExitedWithCode(0),
                "exit=0 frames=11\n");
    events.back() = closeWindow;
    EXPECT_EXIT(runAndReport(window320Silent, true, events, 10), ::testing::ExitedWithCode(0),
                "exit=0 frames=11\n");
}

TEST(RunShow, EndsByItselfOnTheFirstFrameAtOrAfter142Seconds)
{
    // 100 ms a frame: show frames at 0.0, 0.1, ... 142.0 s, the last one still presented.
    EXPECT_EXIT(runAndReport(window320Silent, true, {}, 100), ::testing::ExitedWithCode(0),
                "exit=0 frames=1427\n");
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

// After the last loading frame (the sixth presented) the address space keeps room for loading the song and
// drawing, but not for the play buffers (about 1 MB).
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
    alarm(60);  // a show that waits for ever ends by a signal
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

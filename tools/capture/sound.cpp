// The show's sound as the headless device plays it (sound.h): each frame moves the play
// position to the sound frame nearest its end ((frame + 1) x 44,100 / fps, so no rounding
// piles up), after the bytes of the kept range are copied out of the ring. It waits for the
// streaming thread only when that has not rendered so far yet, and gives up after 10 s.
#include "capture/sound.h"

#include "capture/options.h"
#include "music/music.h"
#include "platform/headless/headless.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Waits until the streaming thread has rendered sound frame `end - 1`.
bool waitForSound(uint64_t end)
{
    // Blocks count from the start of play, the ring's first filling included.
    const uint64_t needed = (end - 1) / static_cast<uint64_t>(outputBlockFrames()) + 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (renderedBlockCount() < needed) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace

uint64_t soundFrameAfter(int64_t frame, double fps)
{
    return static_cast<uint64_t>(std::llround(double(frame + 1) * audioRate / fps));
}

// The streaming thread keeps the ring (two seconds) rendered ahead of the play position, so what
// the device is about to play is already there and we wait for the thread only when it has fallen
// that far behind; the position never runs past what it rendered, so it cannot lose a ring.
bool playFrameAudio(Sound* sound, double fps, int64_t frame, std::vector<uint8_t>* keep)
{
    uint32_t ringBytes = 0;
    const auto* ring = static_cast<const uint8_t*>(headlessAudioRing(&ringBytes));
    if (!ring || ringBytes == 0 || outputBlockFrames() <= 0)
        return true; // no sound playing (yet)
    const uint64_t target = soundFrameAfter(frame, fps);
    if (keep) {
        const uint64_t from = std::max(sound->kept, sound->keepFrom);
        const uint64_t to = std::min(target, sound->keepTo);
        if (to > from) {
            if (!waitForSound(to))
                return false;
            uint64_t offset = (from * 4) % ringBytes;
            uint64_t left = (to - from) * 4;
            while (left > 0) {
                const uint64_t chunk = std::min<uint64_t>(left, ringBytes - offset);
                keep->insert(keep->end(), ring + offset, ring + offset + chunk);
                offset = (offset + chunk) % ringBytes;
                left -= chunk;
            }
            sound->kept = to;
        }
    }
    if (target <= sound->framesPlayed)
        return true;
    if (!waitForSound(target))
        return false;
    headlessAdvanceAudio(static_cast<uint32_t>((target - sound->framesPlayed) * 4));
    sound->framesPlayed = target;
    return true;
}

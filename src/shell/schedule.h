#pragma once
// The whole show as one table: every timeline entry with its window and parameter, in
// registration order, which is drawing order (where windows overlap, a later entry draws over
// an earlier one). The run sequence registers it (registerShowSchedule, shell.h); the tests'
// scene moments and the effects benchmark read their windows from it, so a window is written
// here and nowhere else. The moments the music shares with the pictures (the countdown, the
// glimpse bursts, the cuts) come from cues/cues.h; the few literal times are not cues.
// Needs only the effects' and the timeline's declarations; a constant expression, so a
// reader can look entries up at compile time.
#include "cues/cues.h"
#include "effects/effects.h"
#include "timeline/timeline.h"

#include <cstdint>

// One timeline entry as addTimelineEntry takes it; end is exclusive.
struct ScheduleEntry {
    EffectFn effect;
    float start;
    float end;
    int32_t parameter;
};

namespace schedule {

// Show seconds of a cue (whole seconds, exact in float).
constexpr float at(int cue) { return static_cast<float>(cue); }

// The countdown's numbers, the glimpse bursts and the cuts, as show seconds.
inline constexpr float three = at(cues::countdown[0]), two = at(cues::countdown[1]), one = at(cues::countdown[2]);
inline constexpr float burst1 = at(cues::glimpses[0]), burst2 = at(cues::glimpses[1]), burst3 = at(cues::glimpses[2]);
inline constexpr float mirror = at(cues::mirrorFloor), crystal = at(cues::crystalTrio);
inline constexpr float column = at(cues::twistingColumn), cubes = at(cues::cubeLattice);
inline constexpr float sphere = at(cues::tunnelAndSphere), tentacles = at(cues::tentacleBall);
inline constexpr float tunnel = at(cues::tunnelReturns), climax = at(cues::mirrorAndCrystal);
inline constexpr float ending = at(cues::endScene);

// The last entries end here, a second before the show does, after the song's last cue: the
// show's last second is only the fading trail of the final picture.
inline constexpr float lastEnd = 141.0f;

inline constexpr ScheduleEntry entries[] = {
    // Three bursts of short scene glimpses under the countdown and the cloud veil.
    {tunnelEffect, burst1, burst1 + 0.2f, 1},
    {mirrorFloorEffect, burst1 + 0.1f, burst1 + 0.3f, 0},
    {wobblingSphereEffect, burst1 + 0.2f, burst1 + 0.4f, 0},
    {countdownEffect, three, burst1 + 0.5f, 0},
    {cubeLatticeEffect, burst2, burst2 + 0.2f, 0},
    {crystalTrioEffect, burst2 + 0.1f, burst2 + 0.3f, 0},
    {twistingColumnEffect, burst2 + 0.2f, burst2 + 0.4f, 0},
    {countdownEffect, two, burst2 + 0.5f, 1},
    {twistingColumnEffect, burst3, burst3 + 0.2f, 0},
    {crystalTrioEffect, burst3 + 0.1f, burst3 + 0.3f, 0},
    {tunnelEffect, burst3 + 0.2f, burst3 + 0.4f, 1},
    {countdownEffect, one, burst3 + 0.5f, 2},
    // From 1 s, before the first number of the countdown: not a cue.
    {cloudVeilEffect, 1.0f, burst3 + 0.7f, 256},

    // The cuts, most opened by a flash.
    {flashEffect, mirror, mirror + 1.0f, 0},
    {mirrorFloorEffect, mirror, crystal, 0},
    {flashEffect, crystal, crystal + 1.0f, 0},
    {crystalTrioEffect, crystal, column, 0},
    {titleBannerEffect, column - 1.0f, cubes, 3},
    {twistingColumnEffect, column, cubes, 0},
    {flashEffect, column, column + 1.0f, 0},
    {cubeLatticeEffect, cubes, sphere, 0},
    {flashEffect, cubes, cubes + 1.0f, 0},
    {pulsingBannerEffect, cubes, sphere, 0},
    {flashEffect, sphere, sphere + 1.0f, 0},
    {tunnelEffect, sphere, tentacles, 512},
    {wobblingSphereEffect, sphere, tentacles, 0},
    {tentacleBallEffect, tentacles, lastEnd, 264},
    // The falling text ends at 128 s, inside the end scene: not a cue.
    {textFallEffect, tentacles, 128.0f, 0},
    {flashEffect, tentacles, tentacles + 1.0f, 0},
    {tunnelEffect, tunnel, lastEnd, 512},
    {mirrorFloorEffect, climax, ending, 0},
    {crystalTrioEffect, climax, ending, 2},
    {flashEffect, climax, climax + 1.0f, 0},
    {endSceneEffect, ending, lastEnd, 0},
    {fadeToBlackEffect, lastEnd - 2.5f, lastEnd, 0},
};

// The entry that runs effect from start; a pair the table lacks does not compile where the
// lookup is constant.
constexpr const ScheduleEntry& entryOf(EffectFn effect, float start)
{
    for (const ScheduleEntry& e : entries)
        if (e.effect == effect && e.start == start)
            return e;
    throw "not in the show's schedule";
}

// The one entry of an effect the show schedules once; an effect scheduled twice or not at all
// does not compile where the lookup is constant.
constexpr const ScheduleEntry& onlyEntryOf(EffectFn effect)
{
    const ScheduleEntry* found = nullptr;
    for (const ScheduleEntry& e : entries)
        if (e.effect == effect) {
            if (found)
                throw "scheduled more than once";
            found = &e;
        }
    if (!found)
        throw "not in the show's schedule";
    return *found;
}

} // namespace schedule

// The whole show as timeline entries. Registration order is drawing order: where windows
// overlap, a later row draws over an earlier one. The moments the music shares with the
// pictures (the countdown, the glimpse bursts, the cuts) come from cues/cues.h.
#include "cues/cues.h"
#include "effects/effects.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

void registerShowSchedule()
{
    // Show seconds from the whole seconds of the cues (exact in float).
    const auto at = [](int second) { return static_cast<float>(second); };
    const float three = at(cues::countdown[0]), two = at(cues::countdown[1]), one = at(cues::countdown[2]);
    const float burst1 = at(cues::glimpses[0]), burst2 = at(cues::glimpses[1]), burst3 = at(cues::glimpses[2]);
    const float mirror = at(cues::mirrorFloor), crystal = at(cues::crystalTrio), column = at(cues::twistingColumn);
    const float cubes = at(cues::cubeLattice), sphere = at(cues::tunnelAndSphere), tentacles = at(cues::tentacleBall);
    const float tunnel = at(cues::tunnelReturns), climax = at(cues::mirrorAndCrystal), ending = at(cues::endScene);
    const float end = 141.0f;

    // Three bursts of short scene glimpses under the countdown and the cloud veil.
    addTimelineEntry(burst1, burst1 + 0.2f, tunnelEffect, 1);
    addTimelineEntry(burst1 + 0.1f, burst1 + 0.3f, mirrorFloorEffect, 0);
    addTimelineEntry(burst1 + 0.2f, burst1 + 0.4f, wobblingSphereEffect, 0);
    addTimelineEntry(three, burst1 + 0.5f, countdownEffect, 0);
    addTimelineEntry(burst2, burst2 + 0.2f, cubeLatticeEffect, 0);
    addTimelineEntry(burst2 + 0.1f, burst2 + 0.3f, crystalTrioEffect, 0);
    addTimelineEntry(burst2 + 0.2f, burst2 + 0.4f, twistingColumnEffect, 0);
    addTimelineEntry(two, burst2 + 0.5f, countdownEffect, 1);
    addTimelineEntry(burst3, burst3 + 0.2f, twistingColumnEffect, 0);
    addTimelineEntry(burst3 + 0.1f, burst3 + 0.3f, crystalTrioEffect, 0);
    addTimelineEntry(burst3 + 0.2f, burst3 + 0.4f, tunnelEffect, 1);
    addTimelineEntry(one, burst3 + 0.5f, countdownEffect, 2);
    addTimelineEntry(1.0f, burst3 + 0.7f, cloudVeilEffect, 256);

    addTimelineEntry(mirror, mirror + 1.0f, flashEffect, 0);
    addTimelineEntry(mirror, crystal, mirrorFloorEffect, 0);
    addTimelineEntry(crystal, crystal + 1.0f, flashEffect, 0);
    addTimelineEntry(crystal, column, crystalTrioEffect, 0);
    addTimelineEntry(column - 1.0f, cubes, titleBannerEffect, 3);
    addTimelineEntry(column, cubes, twistingColumnEffect, 0);
    addTimelineEntry(column, column + 1.0f, flashEffect, 0);
    addTimelineEntry(cubes, sphere, cubeLatticeEffect, 0);
    addTimelineEntry(cubes, cubes + 1.0f, flashEffect, 0);
    addTimelineEntry(cubes, sphere, pulsingBannerEffect, 0);
    addTimelineEntry(sphere, sphere + 1.0f, flashEffect, 0);
    addTimelineEntry(sphere, tentacles, tunnelEffect, 512);
    addTimelineEntry(sphere, tentacles, wobblingSphereEffect, 0);
    addTimelineEntry(tentacles, end, tentacleBallEffect, 264);
    addTimelineEntry(tentacles, 128.0f, textFallEffect, 0);
    addTimelineEntry(tentacles, tentacles + 1.0f, flashEffect, 0);
    addTimelineEntry(tunnel, end, tunnelEffect, 512);
    addTimelineEntry(climax, ending, mirrorFloorEffect, 0);
    addTimelineEntry(climax, ending, crystalTrioEffect, 2);
    addTimelineEntry(climax, climax + 1.0f, flashEffect, 0);
    addTimelineEntry(ending, end, endSceneEffect, 0);
    addTimelineEntry(end - 2.5f, end, fadeToBlackEffect, 0);
}

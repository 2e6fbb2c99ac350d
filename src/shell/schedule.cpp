// The whole show as timeline entries. Registration order is drawing order: where windows
// overlap, a later row draws over an earlier one.
#include "effects/effects.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

void registerShowSchedule()
{
    // Three bursts of short scene glimpses under the countdown and the cloud veil.
    addTimelineEntry(5.0f, 5.2f, tunnelEffect, 1);
    addTimelineEntry(5.1f, 5.3f, mirrorFloorEffect, 0);
    addTimelineEntry(5.2f, 5.4f, wobblingSphereEffect, 0);
    addTimelineEntry(2.0f, 5.5f, countdownEffect, 0);
    addTimelineEntry(9.0f, 9.2f, cubeLatticeEffect, 0);
    addTimelineEntry(9.1f, 9.3f, crystalTrioEffect, 0);
    addTimelineEntry(9.2f, 9.4f, twistingColumnEffect, 0);
    addTimelineEntry(6.0f, 9.5f, countdownEffect, 1);
    addTimelineEntry(13.0f, 13.2f, twistingColumnEffect, 0);
    addTimelineEntry(13.1f, 13.3f, crystalTrioEffect, 0);
    addTimelineEntry(13.2f, 13.4f, tunnelEffect, 1);
    addTimelineEntry(10.0f, 13.5f, countdownEffect, 2);
    addTimelineEntry(1.0f, 13.7f, cloudVeilEffect, 256);

    addTimelineEntry(14.0f, 15.0f, flashEffect, 0);
    addTimelineEntry(14.0f, 29.0f, mirrorFloorEffect, 0);
    addTimelineEntry(29.0f, 30.0f, flashEffect, 0);
    addTimelineEntry(29.0f, 42.0f, crystalTrioEffect, 0);
    addTimelineEntry(41.0f, 58.0f, titleBannerEffect, 3);
    addTimelineEntry(42.0f, 58.0f, twistingColumnEffect, 0);
    addTimelineEntry(42.0f, 43.0f, flashEffect, 0);
    addTimelineEntry(58.0f, 79.0f, cubeLatticeEffect, 0);
    addTimelineEntry(58.0f, 59.0f, flashEffect, 0);
    addTimelineEntry(58.0f, 79.0f, pulsingBannerEffect, 0);
    addTimelineEntry(79.0f, 80.0f, flashEffect, 0);
    addTimelineEntry(79.0f, 85.0f, tunnelEffect, 512);
    addTimelineEntry(79.0f, 85.0f, wobblingSphereEffect, 0);
    addTimelineEntry(85.0f, 141.0f, tentacleBallEffect, 264);
    addTimelineEntry(85.0f, 128.0f, textFallEffect, 0);
    addTimelineEntry(85.0f, 86.0f, flashEffect, 0);
    addTimelineEntry(100.0f, 141.0f, tunnelEffect, 512);
    addTimelineEntry(114.0f, 124.0f, mirrorFloorEffect, 0);
    addTimelineEntry(114.0f, 124.0f, crystalTrioEffect, 2);
    addTimelineEntry(114.0f, 115.0f, flashEffect, 0);
    addTimelineEntry(124.0f, 141.0f, endSceneEffect, 0);
    addTimelineEntry(138.5f, 141.0f, fadeToBlackEffect, 0);
}

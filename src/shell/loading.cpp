// The show's loading, in the one order the run sequence, the frame tests, the gl11 goldens and
// the effects benchmark all use: the end scene's work buffers, the font (every loading frame
// draws text with it), then between the loading screen's frames the timeline cleared, the
// scene textures and the three fixed display lists. The order is part of the pictures: the
// flake field and the tentacles draw from the scenes' generator (rng/rng.h) as they are built.
// Needs an open GL context; a picture that does not decode stops the loading there.
#include "effects/effects.h"
#include "gfx/texture_bank.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

bool loadShowResources(LoadingFrame loadingFrame)
{
    const auto frame = [loadingFrame](int step) {
        if (loadingFrame)
            loadingFrame(step, 16);
    };
    allocateEndSceneBuffers();
    if (!loadFontTexture())
        return false;
    frame(0);
    clearTimeline();
    frame(1);
    if (!loadSceneTextures())
        return false;
    frame(5);
    buildCubeList();
    frame(9);
    buildFlakeList();
    frame(12);
    buildTentacleList();
    frame(15);
    return true;
}

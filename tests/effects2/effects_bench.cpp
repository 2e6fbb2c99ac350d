// Frame cost of each scene alone, headless, as the show draws it (state reset, half fade,
// timeline). Usage: qv_effects2_bench [frames per scene]
#include "effects/effects.h"
#include "gfx/texture_bank.h"
#include "platform/headless/headless.h"
#include "shell/frame.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Falls back to 60 frames without an argument; a non-numeric argument reads as 0 and is
    // rejected with the usage line.
    const int frames = argc > 1 ? std::atoi(argv[1]) : 60;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: qv_effects2_bench [frames per scene > 0]\n");
        return 1;
    }
    // Each scene is sampled evenly over its longest window in the show.
    const struct {
        // Seconds of the scene's longest window in the show; the scene's timeline entry runs from
        // 0 to this.
        const char* name;
        EffectFn effect;
        float span;
    } scenes[] = {
        {"crystal trio", crystalTrioEffect, 13},
        {"cube lattice", cubeLatticeEffect, 21},
        {"end scene", endSceneEffect, 17},
        {"twisting column", twistingColumnEffect, 16},
        {"wobbling sphere", wobblingSphereEffect, 6},
    };
    // Both sizes share one process, so the scene textures, font and cube list are set up again
    // after each headless context is made.
    const int sizes[][2] = {{640, 480}, {1280, 720}};
    for (const auto& size : sizes) {
        if (!headlessInitGl(size[0], size[1])) {
            std::fprintf(stderr, "no headless GL context\n");
            return 1;
        }
        allocateEndSceneBuffers();
        loadFontTexture();
        loadSceneTextures();
        buildCubeList();
        for (const auto& scene : scenes) {
            clearTimeline();
            addTimelineEntry(0, scene.span, scene.effect, 0);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i) {
                resetFrameState();
                fadeFrame(0.5f);
                // Frame i is drawn at span * i / frames, so with span 13 and 60 frames the times
                // run 0, 0.217, …, 12.78 and never reach the window's end.
                runTimeline(scene.span * static_cast<float>(i) / static_cast<float>(frames), 0);
                // glFinish keeps the driver's queued work inside the timed loop, so each frame's
                // cost is counted.
                glFinish();
            }
            // Average milliseconds per frame; frames/s is then 1000 / ms.
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
            std::printf("%-16s %4dx%-4d %8.2f ms/frame %7.1f frames/s\n", scene.name, size[0], size[1], ms,
                        1000.0 / ms);
        }
    }
    return 0;
}

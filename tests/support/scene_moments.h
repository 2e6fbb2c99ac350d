#pragma once
// Every scene and overlay as the tests and the effects benchmark run it alone: its window as
// the show's schedule (shell/schedule.h) holds it, looked up there by effect and cue, and the
// golden frames taken of it, and the moments of the whole show that have golden frames.
// Header only: the gl11 test and the benchmark build the effects their own way and do not
// link the test support library.
#include "cues/cues.h"
#include "effects/effects.h"
#include "shell/schedule.h"
#include "timeline/timeline.h"

#include <cstdint>
#include <ostream>
#include <string_view>

// A timeline entry: the window an effect runs in and its parameter, as the show registers it.
using EffectWindow = ScheduleEntry;

namespace scene_moments {

using schedule::at;
using schedule::entryOf;
using schedule::onlyEntryOf;

// The windows, with the schedule's parameters. Where the schedule runs an effect more than
// once, the run named by the cue it starts on. Looked up when the tests start, not at compile
// time: under the sanitizers GCC cannot compare function addresses in a constant expression.
// A lookup the table cannot answer throws then, and the test program stops.
inline const EffectWindow flash = entryOf(flashEffect, at(cues::mirrorFloor));
inline const EffectWindow fadeToBlack = onlyEntryOf(fadeToBlackEffect);
inline const EffectWindow cloudVeil = onlyEntryOf(cloudVeilEffect);
inline const EffectWindow countdownThree = entryOf(countdownEffect, at(cues::countdown[0]));
inline const EffectWindow countdownOne = entryOf(countdownEffect, at(cues::countdown[2]));
inline const EffectWindow titleBanner = onlyEntryOf(titleBannerEffect);
inline const EffectWindow pulsingBanner = onlyEntryOf(pulsingBannerEffect);
inline const EffectWindow tentacleBall = onlyEntryOf(tentacleBallEffect);
// The tunnel under the wobbling sphere, its return to the end, and its glimpse in the first
// burst.
inline const EffectWindow sphereTunnel = entryOf(tunnelEffect, at(cues::tunnelAndSphere));
inline const EffectWindow lateTunnel = entryOf(tunnelEffect, at(cues::tunnelReturns));
inline const EffectWindow glimpseTunnel = entryOf(tunnelEffect, at(cues::glimpses[0]));
inline const EffectWindow textFall = onlyEntryOf(textFallEffect);
inline const EffectWindow mirrorFloor = entryOf(mirrorFloorEffect, at(cues::mirrorFloor));
inline const EffectWindow crystalTrio = entryOf(crystalTrioEffect, at(cues::crystalTrio));
inline const EffectWindow twistingColumn = entryOf(twistingColumnEffect, at(cues::twistingColumn));
inline const EffectWindow cubeLattice = entryOf(cubeLatticeEffect, at(cues::cubeLattice));
inline const EffectWindow wobblingSphere = entryOf(wobblingSphereEffect, at(cues::tunnelAndSphere));
inline const EffectWindow endScene = onlyEntryOf(endSceneEffect);

// A window opening at 0 and not closing within any test: the five scenes' own goldens are of
// their local clock, not of a place in the show (their fades follow the window's length).
constexpr EffectWindow fromZero(EffectFn effect) { return {effect, 0, 1000, 0}; }

// The same window with another parameter.
constexpr EffectWindow withParameter(EffectWindow w, int32_t parameter)
{
    w.parameter = parameter;
    return w;
}

// Each effect once, named as the benchmark prints it: the long runs where there are two.
struct NamedEffect {
    const char* name;
    EffectWindow window;
};

inline const NamedEffect scheduledEffects[] = {
    {"flash", flash},
    {"fade to black", fadeToBlack},
    {"cloud veil", cloudVeil},
    {"countdown", countdownThree},
    {"title banner", titleBanner},
    {"pulsing banner", pulsingBanner},
    {"tentacle ball", tentacleBall},
    {"tunnel", lateTunnel},
    {"text fall", textFall},
    {"mirror floor", mirrorFloor},
    {"crystal trio", crystalTrio},
    {"cube lattice", cubeLattice},
    {"end scene", endScene},
    {"twisting column", twistingColumn},
    {"wobbling sphere", wobblingSphere},
};

// Backdrops: the darkening overlays show nothing on black, so they get a light grey frame.
constexpr float black = 0;
constexpr float lightGrey = 0.8f;

// A golden frame of one effect alone: tests/golden/<name>.png, the effect at localTime
// seconds into its window, over the backdrop.
struct EffectGolden {
    const char* name;
    EffectWindow window;
    float localTime;
    float backdrop;
};

// Names a test's case by its golden frame instead of dumping its bytes.
inline void PrintTo(const EffectGolden& c, std::ostream* os) { *os << c.name; }

// The overlays and the tentacle ball, tunnel, text fall and mirror floor
// (tests/overlays_and_scenes/).
inline const EffectGolden overlayAndSceneGoldens[] = {
    {"effect_flash_0_3", flash, 0.3f, black},
    {"effect_fade_to_black_0_05", fadeToBlack, 0.05f, lightGrey},
    {"effect_cloud_veil_0_3", cloudVeil, 0.3f, lightGrey},
    {"effect_cloud_veil_5", cloudVeil, 5, lightGrey},
    {"effect_countdown_3_peak", countdownThree, 1.75f, black},
    {"effect_countdown_1_early", countdownOne, 0.5f, black},
    {"effect_title_banner_2", titleBanner, 2, lightGrey},
    {"effect_title_banner_6", titleBanner, 6, lightGrey},
    {"effect_pulsing_banner_2", pulsingBanner, 2, black},
    {"effect_pulsing_banner_6", pulsingBanner, 6, black},
    {"effect_tentacle_ball_8", tentacleBall, 8, black},
    {"effect_tentacle_ball_20", tentacleBall, 20, black},
    {"effect_tentacle_ball_40", tentacleBall, 40, black},
    {"effect_tunnel_fading_in", sphereTunnel, 1, black},
    {"effect_tunnel_20", lateTunnel, 20, black},
    {"effect_tunnel_flash_0_1", glimpseTunnel, 0.1f, black},
    {"effect_text_fall_4", textFall, 4, black},
    {"effect_text_fall_8", textFall, 8, black},
    {"effect_text_fall_15", textFall, 15, black},
    {"effect_mirror_floor_1", mirrorFloor, 1, black},
    {"effect_mirror_floor_5_5", mirrorFloor, 5.5f, black},
    {"effect_mirror_floor_10", mirrorFloor, 10, black},
};

// The crystal trio, cube lattice, end scene, twisting column and wobbling sphere
// (tests/scene_frames_and_schedule/), each from a window at 0.
inline const EffectGolden sceneGoldens[] = {
    // At 0 the eye sits inside the crystals at (0.7, 0.7, 0) with the greys 1.2, 0.6, 0.3.
    {"effect_crystal_trio_0s", fromZero(crystalTrioEffect), 0, black},
    {"effect_crystal_trio_2_5s", fromZero(crystalTrioEffect), 2.5f, black},
    {"effect_crystal_trio_7s", fromZero(crystalTrioEffect), 7, black},
    // At 0 the lattice is still 10 units away; later the camera orbits inside it.
    {"effect_cube_lattice_0s", fromZero(cubeLatticeEffect), 0, black},
    {"effect_cube_lattice_5s", fromZero(cubeLatticeEffect), 5, black},
    {"effect_cube_lattice_15s", fromZero(cubeLatticeEffect), 15, black},
    // The curtain half open over the water, the banner at rest, the water alone.
    {"effect_end_scene_0_6s", fromZero(endSceneEffect), 0.6f, black},
    {"effect_end_scene_6s", fromZero(endSceneEffect), 6, black},
    {"effect_end_scene_12s", fromZero(endSceneEffect), 12, black},
    // First camera set-up, the tilted orbit (k = 1) and the fall along the column (k = 2).
    {"effect_twisting_column_2s", fromZero(twistingColumnEffect), 2, black},
    {"effect_twisting_column_8_5s", fromZero(twistingColumnEffect), 8.5f, black},
    {"effect_twisting_column_11s", fromZero(twistingColumnEffect), 11, black},
    {"effect_wobbling_sphere_0s", fromZero(wobblingSphereEffect), 0, black},
    {"effect_wobbling_sphere_3s", fromZero(wobblingSphereEffect), 3, black},
};

// The effect golden of that name; a name in neither table throws.
inline const EffectGolden& effectGolden(std::string_view name)
{
    for (const EffectGolden& g : overlayAndSceneGoldens)
        if (g.name == name)
            return g;
    for (const EffectGolden& g : sceneGoldens)
        if (g.name == name)
            return g;
    throw "no such golden frame";
}

// A golden frame of the whole show at 60 frames a second: tests/golden/<name>.png.
struct ShowGolden {
    double seconds;
    const char* name;
};

// Moments between the cues, inside scenes: none is a cue.
inline constexpr ShowGolden showGoldens[] = {
    {5.15, "show_005.15s"}, {9.25, "show_009.25s"}, {20, "show_020s"},  {35, "show_035s"},
    {42.5, "show_042.5s"},  {65, "show_065s"},      {82, "show_082s"},  {95, "show_095s"},
    {120, "show_120s"},     {126, "show_126s"},     {139, "show_139s"},
};

} // namespace scene_moments

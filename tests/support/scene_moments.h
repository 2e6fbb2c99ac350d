#pragma once
// Every scene and overlay as the tests and the effects benchmark run it alone: its window as
// the schedule (shell/schedule.cpp) registers it, and the golden frames taken of it, and the
// moments of the whole show that have golden frames. Times come from cues/cues.h where the
// moment is a cue, so that a moved cut is written once; the few literal times are not cues.
// Header only: the gl11 test and the benchmark build the effects their own way and do not
// link the test support library.
#include "cues/cues.h"
#include "effects/effects.h"
#include "timeline/timeline.h"

#include <cstdint>
#include <ostream>
#include <string_view>

// A timeline entry: the window an effect runs in and its parameter, as the show registers it.
struct EffectWindow {
    float start;
    float end;
    EffectFn effect;
    int32_t parameter;
};

namespace scene_moments {

// Show seconds of a cue, as the schedule reads them (whole seconds, exact in float).
constexpr float at(int cue) { return static_cast<float>(cue); }

// The schedule's last entries end here, after the song's last cue: not a cue.
constexpr float showEnd = 141.0f;

// The windows, with the schedule's parameters. Where the schedule runs an effect more than
// once, the run named.
inline constexpr EffectWindow flash{at(cues::mirrorFloor), at(cues::mirrorFloor) + 1.0f, flashEffect, 0};
inline constexpr EffectWindow fadeToBlack{showEnd - 2.5f, showEnd, fadeToBlackEffect, 0};
// From 1 s, before the first number of the countdown: not a cue.
inline constexpr EffectWindow cloudVeil{1.0f, at(cues::glimpses[2]) + 0.7f, cloudVeilEffect, 256};
inline constexpr EffectWindow countdownThree{at(cues::countdown[0]), at(cues::glimpses[0]) + 0.5f, countdownEffect, 0};
inline constexpr EffectWindow countdownOne{at(cues::countdown[2]), at(cues::glimpses[2]) + 0.5f, countdownEffect, 2};
inline constexpr EffectWindow titleBanner{at(cues::twistingColumn) - 1.0f, at(cues::cubeLattice), titleBannerEffect, 3};
inline constexpr EffectWindow pulsingBanner{at(cues::cubeLattice), at(cues::tunnelAndSphere), pulsingBannerEffect, 0};
inline constexpr EffectWindow tentacleBall{at(cues::tentacleBall), showEnd, tentacleBallEffect, 264};
// The tunnel under the wobbling sphere, its return to the end, and its glimpse in the first
// burst.
inline constexpr EffectWindow sphereTunnel{at(cues::tunnelAndSphere), at(cues::tentacleBall), tunnelEffect, 512};
inline constexpr EffectWindow lateTunnel{at(cues::tunnelReturns), showEnd, tunnelEffect, 512};
inline constexpr EffectWindow glimpseTunnel{at(cues::glimpses[0]), at(cues::glimpses[0]) + 0.2f, tunnelEffect, 1};
// The falling text ends at 128 s, inside the end scene: not a cue.
inline constexpr EffectWindow textFall{at(cues::tentacleBall), 128.0f, textFallEffect, 0};
inline constexpr EffectWindow mirrorFloor{at(cues::mirrorFloor), at(cues::crystalTrio), mirrorFloorEffect, 0};
inline constexpr EffectWindow crystalTrio{at(cues::crystalTrio), at(cues::twistingColumn), crystalTrioEffect, 0};
inline constexpr EffectWindow twistingColumn{at(cues::twistingColumn), at(cues::cubeLattice), twistingColumnEffect, 0};
inline constexpr EffectWindow cubeLattice{at(cues::cubeLattice), at(cues::tunnelAndSphere), cubeLatticeEffect, 0};
inline constexpr EffectWindow wobblingSphere{at(cues::tunnelAndSphere), at(cues::tentacleBall), wobblingSphereEffect,
                                             0};
inline constexpr EffectWindow endScene{at(cues::endScene), showEnd, endSceneEffect, 0};

// A window opening at 0 and not closing within any test: the five scenes' own goldens are of
// their local clock, not of a place in the show (their fades follow the window's length).
constexpr EffectWindow fromZero(EffectFn effect) { return {0, 1000, effect, 0}; }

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

inline constexpr NamedEffect scheduledEffects[] = {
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
inline constexpr EffectGolden overlayAndSceneGoldens[] = {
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
inline constexpr EffectGolden sceneGoldens[] = {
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

// The effect golden of that name; a name in neither table does not compile where the
// lookup is constant.
constexpr const EffectGolden& effectGolden(std::string_view name)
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

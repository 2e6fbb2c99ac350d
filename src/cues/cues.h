// The moments where the show's pictures and its music meet, in whole seconds of show time. The
// schedule (shell/schedule.cpp) starts its scenes at them and the song generator
// (tools/assetgen/song/compose.cpp) puts its hits and sections on the rows nearest them, so
// each is written here once; the song's tests read them too.
#pragma once

namespace cues {

// The countdown's numbers appear: three, two, one.
inline constexpr int countdown[3] = {2, 6, 10};

// The three bursts of scene glimpses under the countdown, each on a hit of the song.
inline constexpr int glimpses[3] = {5, 9, 13};

// The cuts: a new scene, with a flash, and a new section of the song.
inline constexpr int mirrorFloor = 14;       // the drop
inline constexpr int crystalTrio = 29;       // half time
inline constexpr int twistingColumn = 42;    // the second theme
inline constexpr int cubeLattice = 58;       // the peak
inline constexpr int tunnelAndSphere = 79;   // the break
inline constexpr int tentacleBall = 85;      // the second drop
inline constexpr int tunnelReturns = 100;    // the drive
inline constexpr int mirrorAndCrystal = 114; // the climax
inline constexpr int endScene = 124;         // the ending

inline constexpr int cuts[] = {mirrorFloor,  crystalTrio,   twistingColumn,   cubeLattice, tunnelAndSphere,
                               tentacleBall, tunnelReturns, mirrorAndCrystal, endScene};

} // namespace cues

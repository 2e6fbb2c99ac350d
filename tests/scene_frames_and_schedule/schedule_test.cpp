// The show's schedule judged by what a wrong table would break: its count and registration
// order, windows inside the show on tenths of a second, every effect scheduled, the countdown,
// the glimpses and the scenes on the cues the music shares, and the entries the timeline runs
// at the moments the show's description names, in drawing order. The expected figures are the
// show's description's, never read from the table.
#include "effects/effects.h"
#include "shell/schedule.h"
#include "shell/shell.h"
#include "support/effect_frame.h"
#include "timeline/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// The schedule as the show registers it, read back entry by entry; the timeline is left empty.
std::vector<TimelineEntry> registeredSchedule()
{
    freeTimeline();
    registerShowSchedule();
    std::vector<TimelineEntry> rows;
    for (int i = 0; i < timelineCount(); ++i)
        rows.push_back(*timelineEntry(i));
    freeTimeline();
    return rows;
}

// Seconds of show time at a cue.
float at(int cue) { return static_cast<float>(cue); }

// The entries of one effect starting at one moment.
std::vector<ScheduleEntry> entriesAt(EffectFn effect, float start)
{
    std::vector<ScheduleEntry> found;
    for (const ScheduleEntry& e : schedule::entries)
        if (e.effect == effect && e.start == start)
            found.push_back(e);
    return found;
}

TEST(ShowSchedule, RegistersItsThirtyFiveEntriesInTableOrder)
{
    const std::vector<TimelineEntry> rows = registeredSchedule();
    ASSERT_EQ(std::size(schedule::entries), 35u);
    ASSERT_EQ(rows.size(), 35u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ScheduleEntry& e = schedule::entries[i];
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        EXPECT_EQ(rows[i].start, e.start);
        EXPECT_EQ(rows[i].end, e.end);
        EXPECT_EQ(rows[i].effect, e.effect);
        EXPECT_EQ(rows[i].parameter, e.parameter);
    }
}

// The show lasts 142 s and every window closes by 141 s, so its last second is only the
// fading trail; each bound is the float nearest a tenth of a second (5.2 is 5.19999981),
// so a bound made by adding steps that drift shows here.
TEST(ShowSchedule, WindowsLieInsideTheShowOnTenthsOfASecond)
{
    for (size_t i = 0; i < std::size(schedule::entries); ++i) {
        const ScheduleEntry& e = schedule::entries[i];
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        EXPECT_GE(e.start, 0.0f);
        EXPECT_LT(e.start, e.end);
        EXPECT_LE(e.end, 141.0f);
        for (const float bound : {e.start, e.end})
            EXPECT_EQ(bound, static_cast<float>(std::round(double(bound) * 10) / 10)) << bound;
    }
}

TEST(ShowSchedule, SchedulesEveryEffectAndTheBenchmarkMeasuresEach)
{
    const EffectFn effects[] = {flashEffect,       fadeToBlackEffect,    cloudVeilEffect,     countdownEffect,
                                titleBannerEffect, pulsingBannerEffect,  tentacleBallEffect,  tunnelEffect,
                                textFallEffect,    mirrorFloorEffect,    crystalTrioEffect,   cubeLatticeEffect,
                                endSceneEffect,    twistingColumnEffect, wobblingSphereEffect};
    for (const ScheduleEntry& e : schedule::entries)
        EXPECT_NE(std::find(std::begin(effects), std::end(effects), e.effect), std::end(effects))
            << "an entry runs something that is not one of the show's effects";
    for (const EffectFn effect : effects) {
        const auto scheduled = [&](const auto& e) { return e.effect == effect; };
        EXPECT_TRUE(std::any_of(std::begin(schedule::entries), std::end(schedule::entries), scheduled));
        // The benchmark's list (scene_moments.h) has each effect once.
        EXPECT_EQ(std::count_if(std::begin(scene_moments::scheduledEffects), std::end(scene_moments::scheduledEffects),
                                [&](const auto& n) { return n.window.effect == effect; }),
                  1);
    }
}

// The countdown's numbers and the glimpse bursts sit on the song's hits: each number from
// its cue for 3.5 s (its sine progress peaks half-way), each burst three glimpses of 0.2 s
// staggered by 0.1 s, all under the cloud veil, which runs from 1 s to 13.7 s.
TEST(ShowSchedule, CountdownAndGlimpsesStartOnTheirCues)
{
    const ScheduleEntry& veil = schedule::onlyEntryOf(cloudVeilEffect);
    EXPECT_EQ(veil.start, 1.0f);
    EXPECT_EQ(veil.end, 13.7f);
    const EffectFn bursts[3][3] = {
        {tunnelEffect, mirrorFloorEffect, wobblingSphereEffect},
        {cubeLatticeEffect, crystalTrioEffect, twistingColumnEffect},
        {twistingColumnEffect, crystalTrioEffect, tunnelEffect},
    };
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE("countdown number " + std::to_string(n));
        const std::vector<ScheduleEntry> number = entriesAt(countdownEffect, at(cues::countdown[n]));
        ASSERT_EQ(number.size(), 1u);
        EXPECT_EQ(number[0].end - number[0].start, 3.5f);
        EXPECT_EQ(number[0].parameter, n);
        for (int k = 0; k < 3; ++k) {
            const float start = static_cast<float>(cues::glimpses[n] + 0.1 * k);
            const std::vector<ScheduleEntry> glimpse = entriesAt(bursts[n][k], start);
            ASSERT_EQ(glimpse.size(), 1u) << "glimpse " << k << " at " << start;
            EXPECT_NEAR(glimpse[0].end - glimpse[0].start, 0.2, 1e-5) << "glimpse " << k;
            // Inside its number's window and the veil's.
            EXPECT_GE(glimpse[0].start, number[0].start);
            EXPECT_LE(glimpse[0].end, number[0].end);
            EXPECT_GE(glimpse[0].start, veil.start);
            EXPECT_LE(glimpse[0].end, veil.end);
        }
    }
}

// Each cut starts the scenes it names, most with a flash of a second; a scene of the first
// half lasts until the next cut, the last ones until 141 s. The title banner comes a second
// before the twisting column and stays until the lattice.
TEST(ShowSchedule, ScenesStartOnTheCutsThatNameThem)
{
    const float toTheEnd = 141.0f;
    struct Case {
        int cut;
        EffectFn effect;
        float until;
        bool flash;
    };
    const Case cases[] = {
        {cues::mirrorFloor, mirrorFloorEffect, at(cues::crystalTrio), true},
        {cues::crystalTrio, crystalTrioEffect, at(cues::twistingColumn), true},
        {cues::twistingColumn, twistingColumnEffect, at(cues::cubeLattice), true},
        {cues::cubeLattice, cubeLatticeEffect, at(cues::tunnelAndSphere), true},
        {cues::cubeLattice, pulsingBannerEffect, at(cues::tunnelAndSphere), true},
        {cues::tunnelAndSphere, tunnelEffect, at(cues::tentacleBall), true},
        {cues::tunnelAndSphere, wobblingSphereEffect, at(cues::tentacleBall), true},
        {cues::tentacleBall, tentacleBallEffect, toTheEnd, true},
        {cues::tentacleBall, textFallEffect, 128.0f, true},
        {cues::tunnelReturns, tunnelEffect, toTheEnd, false},
        {cues::mirrorAndCrystal, mirrorFloorEffect, at(cues::endScene), true},
        {cues::mirrorAndCrystal, crystalTrioEffect, at(cues::endScene), true},
        {cues::endScene, endSceneEffect, toTheEnd, false},
    };
    for (const int cut : cues::cuts) {
        const auto named = [&](const Case& c) { return c.cut == cut; };
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), named)) << "no scene starts on the cut at " << cut;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("cut at " + std::to_string(c.cut) + " s");
        const std::vector<ScheduleEntry> scene = entriesAt(c.effect, at(c.cut));
        EXPECT_EQ(scene.size(), 1u) << "the scene's window does not open on its cut";
        if (scene.size() == 1) {
            EXPECT_EQ(scene[0].end, c.until);
        }
        const std::vector<ScheduleEntry> flash = entriesAt(flashEffect, at(c.cut));
        EXPECT_EQ(flash.size(), c.flash ? 1u : 0u) << "flashes opening the cut";
        if (c.flash && flash.size() == 1) {
            EXPECT_EQ(flash[0].end, at(c.cut) + 1.0f);
        }
    }
    const ScheduleEntry& banner = schedule::onlyEntryOf(titleBannerEffect);
    EXPECT_EQ(banner.start, at(cues::twistingColumn) - 1.0f);
    EXPECT_EQ(banner.end, at(cues::cubeLattice));
    // The fade to black: the last 2.5 s before 141 s.
    const ScheduleEntry& fade = schedule::onlyEntryOf(fadeToBlackEffect);
    EXPECT_EQ(fade.start, 138.5f);
    EXPECT_EQ(fade.end, toTheEnd);
}

// What the timeline ran, in order: the row (1-based) and the record it was handed.
struct Ran {
    int row;
    EffectArgs args;
};
std::vector<Ran> ran;

template <int Row> void recordRow(const EffectArgs* args) { ran.push_back({Row, *args}); }

template <int... Rows> std::array<EffectFn, sizeof...(Rows)> rowRecorders(std::integer_sequence<int, Rows...>)
{
    return {recordRow<Rows + 1>...};
}

TEST(ShowSchedule, EntriesRunningAtKeyMoments)
{
    struct Case {
        float t;
        std::vector<int> rows;
        std::vector<EffectFn> effects;
    };
    const Case cases[] = {
        {5.15f, {1, 2, 4, 13}, {tunnelEffect, mirrorFloorEffect, countdownEffect, cloudVeilEffect}},
        {5.25f, {2, 3, 4, 13}, {mirrorFloorEffect, wobblingSphereEffect, countdownEffect, cloudVeilEffect}},
        // At the shared bound the tunnel's window has closed and the sphere's has opened.
        {5.2f, {2, 3, 4, 13}, {mirrorFloorEffect, wobblingSphereEffect, countdownEffect, cloudVeilEffect}},
        {42.5f, {18, 19, 20}, {titleBannerEffect, twistingColumnEffect, flashEffect}},
        {120,
         {27, 28, 30, 31, 32},
         {tentacleBallEffect, textFallEffect, tunnelEffect, mirrorFloorEffect, crystalTrioEffect}},
        {138.5f, {27, 30, 34, 35}, {tentacleBallEffect, tunnelEffect, endSceneEffect, fadeToBlackEffect}},
        {141, {}, {}},
        {0.5f, {}, {}},
    };
    ASSERT_TRUE(openShowGl());
    // The registered windows and parameters, each with an effect that records its row, run
    // by the timeline itself.
    const std::vector<TimelineEntry> rows = registeredSchedule();
    ASSERT_EQ(rows.size(), 35u);
    const auto recorders = rowRecorders(std::make_integer_sequence<int, 35>());
    for (size_t i = 0; i < rows.size(); ++i)
        addTimelineEntry(rows[i].start, rows[i].end, recorders[i], rows[i].parameter);
    for (const Case& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        ran.clear();
        runTimeline(c.t, 0);
        std::vector<int> ranRows;
        std::vector<EffectFn> effects;
        for (const Ran& r : ran) {
            const TimelineEntry& row = rows[size_t(r.row - 1)];
            ranRows.push_back(r.row);
            effects.push_back(row.effect);
            EXPECT_EQ(r.args.localTime, c.t - row.start) << "row " << r.row;
            EXPECT_EQ(r.args.parameter, row.parameter) << "row " << r.row;
        }
        EXPECT_EQ(ranRows, c.rows);
        EXPECT_EQ(effects, c.effects);
    }
    freeTimeline();
}

} // namespace

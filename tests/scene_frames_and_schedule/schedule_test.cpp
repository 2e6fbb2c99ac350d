#include "effects/effects.h"
#include "shell/shell.h"
#include "support/effect_frame.h"
#include "timeline/timeline.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Row {
    float start;
    float end;
    EffectFn effect;
    int32_t parameter;
};

// The show as the schedule table lists it, row by row.
const Row showRows[35] = {
    {5, 5.2f, tunnelEffect, 1},
    {5.1f, 5.3f, mirrorFloorEffect, 0},
    {5.2f, 5.4f, wobblingSphereEffect, 0},
    {2, 5.5f, countdownEffect, 0},
    {9, 9.2f, cubeLatticeEffect, 0},
    {9.1f, 9.3f, crystalTrioEffect, 0},
    {9.2f, 9.4f, twistingColumnEffect, 0},
    {6, 9.5f, countdownEffect, 1},
    {13, 13.2f, twistingColumnEffect, 0},
    {13.1f, 13.3f, crystalTrioEffect, 0},
    {13.2f, 13.4f, tunnelEffect, 1},
    {10, 13.5f, countdownEffect, 2},
    {1, 13.7f, cloudVeilEffect, 256},
    {14, 15, flashEffect, 0},
    {14, 29, mirrorFloorEffect, 0},
    {29, 30, flashEffect, 0},
    {29, 42, crystalTrioEffect, 0},
    {41, 58, titleBannerEffect, 3},
    {42, 58, twistingColumnEffect, 0},
    {42, 43, flashEffect, 0},
    {58, 79, cubeLatticeEffect, 0},
    {58, 59, flashEffect, 0},
    {58, 79, pulsingBannerEffect, 0},
    {79, 80, flashEffect, 0},
    {79, 85, tunnelEffect, 512},
    {79, 85, wobblingSphereEffect, 0},
    {85, 141, tentacleBallEffect, 264},
    {85, 128, textFallEffect, 0},
    {85, 86, flashEffect, 0},
    {100, 141, tunnelEffect, 512},
    {114, 124, mirrorFloorEffect, 0},
    {114, 124, crystalTrioEffect, 2},
    {114, 115, flashEffect, 0},
    {124, 141, endSceneEffect, 0},
    {138.5f, 141, fadeToBlackEffect, 0},
};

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

TEST(ShowSchedule, RegistersTheThirtyFiveRowsInOrder)
{
    const std::vector<TimelineEntry> rows = registeredSchedule();
    ASSERT_EQ(rows.size(), 35u);
    for (size_t i = 0; i < 35; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        // Bit-exact: the windows are the floats nearest the decimal times.
        EXPECT_EQ(rows[i].start, showRows[i].start);
        EXPECT_EQ(rows[i].end, showRows[i].end);
        EXPECT_EQ(rows[i].span, showRows[i].end - showRows[i].start);
        EXPECT_EQ(rows[i].effect, showRows[i].effect);
        EXPECT_EQ(rows[i].parameter, showRows[i].parameter);
    }
}

TEST(ShowSchedule, WindowBoundsAreTheNearestFloats)
{
    const std::vector<TimelineEntry> rows = registeredSchedule();
    ASSERT_EQ(rows.size(), 35u);
    // 5.2 is stored as 5.19999981, and the burst windows meet exactly at their shared bound.
    EXPECT_FLOAT_EQ(rows[0].end, 5.19999981f);
    EXPECT_EQ(rows[0].end, rows[2].start);
    EXPECT_EQ(double(rows[0].end), double(5.2f));
    EXPECT_NE(double(rows[0].end), 5.2);
    EXPECT_EQ(double(rows[34].start), 138.5);
    EXPECT_EQ(double(rows[3].span), 3.5);
    // Nothing runs past 141 s, so the show's last second is only the fading trail.
    for (size_t i = 0; i < 35; ++i)
        EXPECT_LE(rows[i].end, 141.0f) << "row " << i + 1;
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

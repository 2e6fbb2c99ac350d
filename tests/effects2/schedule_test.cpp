/*
 * Checks that registerShowSchedule appends the show's 35 timeline entries in table order with
 * bit-exact float bounds, and which entries' windows hold chosen moments. Every test indexes from
 * registeredBase, the timeline count taken just before the one registration, so entries registered
 * elsewhere earlier do not shift the rows. rowsRunningAt walks from that base to the current count
 * and keeps entries whose half-open window [start, end) holds t.
 */
#include "effects/effects.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Expected values for one timeline entry, compared field by field with what registration stored.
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

// Registers the schedule once and returns the index of its first entry.
int registeredBase()
{
    // The function-local static runs the registration once per process; calling
    // registerShowSchedule again from a second test would append another 35 entries.
    static const int base = [] {
        const int before = timelineCount();
        registerShowSchedule();
        return before;
    }();
    return base;
}

// Row numbers (1-based) whose window holds t, in drawing order.
std::vector<int> rowsRunningAt(float t)
{
    std::vector<int> rows;
    const int base = registeredBase();
    for (int i = base; i < timelineCount(); ++i) {
        const TimelineEntry* e = timelineEntry(i);
        // Half-open window: at t = 5.2f row 1 (end 5.2f) is out and row 3 (start 5.2f) is in.
        if (e && t >= e->start && t < e->end)
            rows.push_back(i - base + 1);
    }
    return rows;
}

TEST(ShowSchedule, RegistersTheThirtyFiveRowsInOrder)
{
    const int base = registeredBase();
    // Exactly 35 entries must follow the base, so a missing or doubled row fails before the
    // per-row loop.
    ASSERT_EQ(timelineCount() - base, 35);
    for (int i = 0; i < 35; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const TimelineEntry* e = timelineEntry(base + i);
        ASSERT_NE(e, nullptr);
        // Bit-exact: the windows are the floats nearest the decimal times.
        EXPECT_EQ(e->start, showRows[i].start);
        EXPECT_EQ(e->end, showRows[i].end);
        // span must equal end − start computed in float, compared exactly, e.g. 5.5f − 2 = 3.5.
        EXPECT_EQ(e->span, showRows[i].end - showRows[i].start);
        EXPECT_EQ(e->effect, showRows[i].effect);
        EXPECT_EQ(e->parameter, showRows[i].parameter);
    }
}

TEST(ShowSchedule, WindowBoundsAreTheNearestFloats)
{
    const int base = registeredBase();
    // 5.2 is stored as 5.19999981, and the burst windows meet exactly at their shared bound.
    EXPECT_FLOAT_EQ(timelineEntry(base + 0)->end, 5.19999981f);
    // Row 1's end and row 3's start are the same float, so the burst windows neither overlap nor
    // leave a gap.
    EXPECT_EQ(timelineEntry(base + 0)->end, timelineEntry(base + 2)->start);
    EXPECT_EQ(double(timelineEntry(base + 0)->end), double(5.2f));
    // The stored bound is the float nearest 5.2, which widens to a double different from the
    // double 5.2.
    EXPECT_NE(double(timelineEntry(base + 0)->end), 5.2);
    EXPECT_EQ(double(timelineEntry(base + 34)->start), 138.5);
    EXPECT_EQ(double(timelineEntry(base + 3)->span), 3.5);
    // Nothing runs past 141 s, so the show's last second is only the fading trail.
    for (int i = 0; i < 35; ++i)
        EXPECT_LE(timelineEntry(base + i)->end, 141.0f) << "row " << i + 1;
}

TEST(ShowSchedule, EntriesRunningAtKeyMoments)
{
    struct Case {
        float t;
        std::vector<int> rows;
        std::vector<EffectFn> effects;
    };
    // At 120 s rows 27 (85–141), 28 (85–128), 30 (100–141), 31 and 32 (114–124) run; at 141 every
    // window has closed, and at 0.5 s none has opened, the earliest starting at 1.
    const Case cases[] = {
        {5.15f, {1, 2, 4, 13}, {tunnelEffect, mirrorFloorEffect, countdownEffect, cloudVeilEffect}},
        {5.25f, {2, 3, 4, 13}, {mirrorFloorEffect, wobblingSphereEffect, countdownEffect, cloudVeilEffect}},
        // At the shared bound the tunnel's window has closed and the sphere's has opened.
        {5.2f, {2, 3, 4, 13}, {mirrorFloorEffect, wobblingSphereEffect, countdownEffect, cloudVeilEffect}},
        {42.5f, {18, 19, 20}, {titleBannerEffect, twistingColumnEffect, flashEffect}},
        {120, {27, 28, 30, 31, 32},
         {tentacleBallEffect, textFallEffect, tunnelEffect, mirrorFloorEffect, crystalTrioEffect}},
        {138.5f, {27, 30, 34, 35}, {tentacleBallEffect, tunnelEffect, endSceneEffect, fadeToBlackEffect}},
        {141, {}, {}},
        {0.5f, {}, {}},
    };
    const int base = registeredBase();
    for (const Case& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        const std::vector<int> rows = rowsRunningAt(c.t);
        EXPECT_EQ(rows, c.rows);
        std::vector<EffectFn> effects;
        for (int row : rows)
            effects.push_back(timelineEntry(base + row - 1)->effect);
        EXPECT_EQ(effects, c.effects);
    }
}

} // namespace

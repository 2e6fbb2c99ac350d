// The scenes' random sequence (rng/rng.h), the one every build draws its tentacles and flakes
// from, against numbers worked out from the generator's definition: state = state * 214013 +
// 2531011 (mod 2^32), the number = (state >> 16) & 0x7fff. The browser and the Windows
// builds print the same numbers through random_probe.cpp (random_probe_test.sh).
#include "rng/rng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<int> draw(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(rng::rand());
    return values;
}

} // namespace

// srand(12345), by hand:
//   12345 * 214013 + 2531011 = 2,644,521,496 (below 2^32) = 0x9DA03218;
//   0x9DA0 & 0x7FFF = 0x1DA0 = 7584.
//   2,644,521,496 * 214013 + 2531011 = 565,961,981,454,459 = 131,773 * 2^32 + 1,255,958,651;
//   1,255,958,651 = 0x4ADC687B; 0x4ADC & 0x7FFF = 0x4ADC = 19164.
// The rest with Python's arbitrary-precision integers. Seed 1 (C's seed before any srand) gives
// the sequence every Windows C program that never seeds knows: 41, 18467, 6334, ...
TEST(RandomSequence, FirstNumbersAfterSeedingAreTheWindowsRuntimes)
{
    struct Case {
        unsigned seed;
        std::vector<int> first;
    };
    const Case cases[] = {
        {12345, {7584, 19164, 25795, 22125, 5828, 23405, 27477, 5413, 29072, 23404}},
        {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {0, {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285, 10450, 30612}},
        {0xFFFFFFFFu, {35, 29739, 3374, 11141, 31308, 7870, 5253, 2445, 26706, 3992}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        rng::srand(c.seed);
        EXPECT_EQ(draw(10), c.first);
    }
}

// The tentacle ball's first directions, rand() % 360 three times: the numbers the Windows
// build has always drawn.
TEST(RandomSequence, TentacleBallsFirstDirections)
{
    rng::srand(12345);
    EXPECT_EQ(rng::rand() % 360, 24);
    EXPECT_EQ(rng::rand() % 360, 84);
    EXPECT_EQ(rng::rand() % 360, 235);
}

// Seeding again restarts the sequence (each scene seeds its own), and every number of a long
// run is within 0 to 32767 with both ends reached.
TEST(RandomSequence, RestartsOnSeedAndStaysWithinRange)
{
    rng::srand(12345);
    const std::vector<int> first = draw(75);
    rng::srand(12345);
    EXPECT_EQ(draw(75), first);

    int low = rng::randMax, high = 0;
    for (int i = 0; i < 1 << 20; ++i) {
        const int v = rng::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
}

// The box the scaled full screen draws the picture into, for screens and pictures of the sizes
// the show meets. Every expected box is worked out by hand below: the side that limits the
// scale fills the screen, the exact margin along the other side is halved and rounded up into
// two equal bars, and the picture gets the rest. Rows marked "floor" or "nearest" are the ones
// a box rounded down (and centred by halving what is left) or rounded to nearest would get
// wrong; the others are exact and hold under any rounding.
#include "platform/scaler/scaler.h"

#include <gtest/gtest.h>

namespace {
struct BoxCase {
    int screenW, screenH, pictureW, pictureH;
    ScaledBox want;
};

const BoxCase boxCases[] = {
    // 4:3 on 16:10. Height fills: 640 * 800 / 480 = 1066.67 wide, margin 213.33, bars
    // ceil(106.67) = 107, 1280 - 214 = 1066. (nearest: 1067 at 106)
    {1280, 800, 640, 480, {107, 0, 1066, 800}},
    // The same from a larger picture (scaled down): 1600 * 800 / 1200 = 1066.67, as above.
    // (nearest: 1067 at 106)
    {1280, 800, 1600, 1200, {107, 0, 1066, 800}},
    // 5:4 on 16:9. Height fills: 1280 * 900 / 1024 = 1125 wide, margin 475, bars
    // ceil(237.5) = 238, 1600 - 476 = 1124. (floor and nearest: 1125 at 237, bars 237 | 238)
    {1600, 900, 1280, 1024, {238, 0, 1124, 900}},
    // 16:9 on 4:3 (1400 x 1050). Width fills: 720 * 1400 / 1280 = 787.5 high, margin 262.5,
    // bars ceil(131.25) = 132, 1050 - 264 = 786. (floor: 787 high, 131 above and 132 below;
    // nearest: 788 high at 131 from the bottom)
    {1400, 1050, 1280, 720, {0, 132, 1400, 786}},
    // One row too many for the picture: width fills, exactly 720 high, margin 1, bars
    // ceil(0.5) = 1 each, 721 - 2 = 719. (floor: 720 high with the spare row below only;
    // nearest: 720 high with it above only)
    {1280, 721, 1280, 720, {0, 1, 1280, 719}},
    // Exact boxes. 4:3 on 16:9: 800 * 720 / 600 = 960, bars (1280 - 960) / 2 = 160.
    {1280, 720, 800, 600, {160, 0, 960, 720}},
    // 4:3 on 5:4: width fills, 600 * 1280 / 800 = 960 high, bars (1024 - 960) / 2 = 32.
    {1280, 1024, 800, 600, {0, 32, 1280, 960}},
    // 16:9 on 4:3: 720 * 1024 / 1280 = 576 high, bars (768 - 576) / 2 = 96.
    {1024, 768, 1280, 720, {0, 96, 1024, 576}},
    // Scaled down: 1600 * 768 / 1200 = 1024 wide, bars (1366 - 1024) / 2 = 171.
    {1366, 768, 1600, 1200, {171, 0, 1024, 768}},
    // 640 * 768 / 480 = 1024 wide, bars 171.
    {1366, 768, 640, 480, {171, 0, 1024, 768}},
    // 5:4 on 16:10: 1280 * 1200 / 1024 = 1500 wide, bars (1920 - 1500) / 2 = 210.
    {1920, 1200, 1280, 1024, {210, 0, 1500, 1200}},
    // The smallest picture, 9 times: 160 * 1080 / 120 = 1440 wide, bars 240.
    {1920, 1080, 160, 120, {240, 0, 1440, 1080}},
    // The same shape, three times larger: no bars.
    {1920, 1440, 640, 480, {0, 0, 1920, 1440}},
};

TEST(ScaledBox, MatchesTheBoxesWorkedOutByHand)
{
    for (const BoxCase& c : boxCases) {
        const ScaledBox got = scaledBox(c.screenW, c.screenH, c.pictureW, c.pictureH);
        SCOPED_TRACE(testing::Message() << c.pictureW << "x" << c.pictureH << " on " << c.screenW << "x" << c.screenH);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
    }
}

// What the rule promises for every size, not only the table's: inside the screen, bars equal
// on both sides, the limiting side filled, and never larger than the exact scaled picture nor
// two or more pixels short of it (compared cross-multiplied, in whole numbers).
TEST(ScaledBox, StaysInsideCentredAndWithinTwoPixelsOfTheExactSize)
{
    const int pictures[][2] = {{160, 120},  {320, 240},  {400, 300},  {512, 384},   {640, 480},  {800, 600},
                               {1024, 768}, {1152, 864}, {1280, 720}, {1280, 1024}, {1600, 1200}};
    for (int screenW = 600; screenW <= 2000; screenW += 37) {
        for (int screenH = 400; screenH <= 1600; screenH += 41) {
            for (const auto& p : pictures) {
                const int w = p[0], h = p[1];
                const ScaledBox b = scaledBox(screenW, screenH, w, h);
                SCOPED_TRACE(testing::Message() << w << "x" << h << " on " << screenW << "x" << screenH);
                ASSERT_GE(b.x, 0);
                ASSERT_GE(b.y, 0);
                ASSERT_EQ(b.x + b.width + b.x, screenW);
                ASSERT_EQ(b.y + b.height + b.y, screenH);
                ASSERT_TRUE(b.x == 0 || b.y == 0);
                if (b.x == 0) {
                    // Width fills: the exact height is h * W / w; b.height <= it < b.height + 2.
                    ASSERT_LE(int64_t(b.height) * w, int64_t(h) * screenW);
                    ASSERT_LT(int64_t(h) * screenW, int64_t(b.height + 2) * w);
                } else {
                    ASSERT_LE(int64_t(b.width) * h, int64_t(w) * screenH);
                    ASSERT_LT(int64_t(w) * screenH, int64_t(b.width + 2) * h);
                }
            }
        }
    }
}

TEST(ScaledBox, NoSizeGivesAnEmptyBox)
{
    const int sizes[][4] = {{0, 800, 640, 480},  {1280, 0, 640, 480},    {1280, 800, 0, 480},
                            {1280, 800, 640, 0}, {-1280, 800, 640, 480}, {1280, 800, 640, -480}};
    for (const auto& s : sizes) {
        const ScaledBox b = scaledBox(s[0], s[1], s[2], s[3]);
        EXPECT_EQ(b.width, 0);
        EXPECT_EQ(b.height, 0);
    }
}
}

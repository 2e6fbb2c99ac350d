// The settings word: what OK writes for every choice, and how the run sequence reads it.
#include "platform/settings_dialog.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

namespace {

const struct {
    int w, h;
} listSizes[11] = {
    {160, 120},  {320, 240},  {400, 300},  {512, 384},   {640, 480},   {800, 600},
    {1024, 768}, {1152, 864}, {1280, 720}, {1280, 1024}, {1600, 1200},
};

TEST(SettingsWord, EveryListEntryAndBoxCombinationRoundTrips)
{
    for (int index = 0; index < 11; ++index)
        for (bool fullscreen : {true, false})
            for (bool sound : {true, false}) {
                const uint32_t word = settingsWordForOk(index, fullscreen, sound);
                EXPECT_EQ(word, (1u << index) | (fullscreen ? 0u : 0x2000u) | (sound ? 0x8000u : 0u));
                const ShowSettings s = decodeOptionFlags(word);
                EXPECT_EQ(s.width, listSizes[index].w) << "index " << index;
                EXPECT_EQ(s.height, listSizes[index].h) << "index " << index;
                EXPECT_EQ(s.fullscreen, fullscreen);
                EXPECT_EQ(s.sound, sound);
            }
}

TEST(SettingsWord, KnownWords)
{
    EXPECT_EQ(settingsWordForOk(defaultResolutionIndex, true, true), 0x8020u); // the defaults
    EXPECT_EQ(settingsWordForOk(0, false, false), 0x2001u);
    EXPECT_EQ(settingsWordForOk(32, true, false), 0x1u); // the index is taken modulo 32
}

TEST(SettingsWord, DecodingTestsBitsInOrderAndSkipsBitFour)
{
    const struct {
        uint32_t word;
        int w, h;
        bool fullscreen, sound;
    } cases[] = {
        {0x10, 640, 480, true, false}, // bit 4 is the starting pair, never tested
        {0x0, 640, 480, true, false},
        {0x11, 160, 120, true, false}, // bit 0 replaces the start; bit 4 cannot win back
        {0x3, 320, 240, true, false},  // of several bits the highest wins
        {0x401 | 0x2000, 1600, 1200, false, false},
        {0x120 | 0x8000, 1280, 720, true, true},
        {0xFFFFFFFF, 1600, 1200, false, true}, // stray bits are ignored
    };
    for (const auto& c : cases) {
        const ShowSettings s = decodeOptionFlags(c.word);
        EXPECT_EQ(s.width, c.w) << std::hex << c.word;
        EXPECT_EQ(s.height, c.h) << std::hex << c.word;
        EXPECT_EQ(s.fullscreen, c.fullscreen) << std::hex << c.word;
        EXPECT_EQ(s.sound, c.sound) << std::hex << c.word;
    }
}

TEST(SettingsDialog, DialogUnitsBecomePixelsWithTheBaseUnitsRounded)
{
    // MS Sans Serif 8 pt: x * 6 / 4 and y * 13 / 8, halves rounded away from zero.
    const struct {
        int du, x, y;
    } units[] = {{182, 273, 296}, {162, 243, 263}, {4, 6, 7}, {141, 212, 229}, {0, 0, 0}};
    for (const auto& u : units) {
        EXPECT_EQ(dialogUnitsToPixelsX(u.du), u.x) << u.du;
        EXPECT_EQ(dialogUnitsToPixelsY(u.du), u.y) << u.du;
    }
}

} // namespace

// The embedded pictures have the form the texture table asks for, and the font's cells
// hold their glyphs where the text drawing samples them.
#include "gfx/gif.h"
#include "gfx/text.h"

#include "embedded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

TEST(Pictures, SizesColourTablesAndFileLayout)
{
    const struct {
        const char* name;
        int width, height, entries;
    } table[] = {{"font.gif", 16, 1024, 8},  {"frame.gif", 64, 64, 16},   {"noise.gif", 32, 32, 8},
                 {"clouds.gif", 64, 64, 16}, {"logo.gif", 256, 64, 2},    {"title1.gif", 256, 64, 4},
                 {"rings.gif", 32, 128, 8},  {"flakes.gif", 128, 128, 2}, {"title2.gif", 256, 64, 4}};
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        const EmbeddedAsset* a = embeddedAsset(t.name);
        ASSERT_NE(a, nullptr);
        const uint8_t* b = a->data;
        ASSERT_EQ(std::memcmp(b, "GIF89a", 6), 0);
        ASSERT_TRUE(b[10] & 0x80) << "global colour table";
        EXPECT_EQ(2 << (b[10] & 7), t.entries);
        // At most a graphic control extension, then the one image: no local table, not
        // interlaced, minimum code size 2 to 9.
        size_t p = 13 + size_t(t.entries) * 3;
        if (b[p] == 0x21) {
            EXPECT_EQ(b[p + 1], 0xF9);
            p += 8;
        }
        ASSERT_EQ(b[p], 0x2C);
        EXPECT_EQ(b[p + 9] & 0xC0, 0);
        EXPECT_GE(b[p + 10], 2);
        EXPECT_LE(b[p + 10], 9);
        GifPicture pic;
        ASSERT_EQ(decodeGif(a->data, a->size, &pic), GifStatus::ok);
        EXPECT_EQ(pic.width, t.width);
        EXPECT_EQ(pic.height, t.height);
        // No palette holds the colour key (1, 0, 0), so every texel is opaque.
        for (int i = 0; i < pic.paletteEntries; ++i)
            EXPECT_FALSE(pic.palette[i * 3] == 1 && pic.palette[i * 3 + 1] == 0 && pic.palette[i * 3 + 2] == 0);
        freeGifPicture(&pic);
    }
}

TEST(Pictures, FontCellsHoldTheirGlyphsInRows0To14)
{
    const EmbeddedAsset* a = embeddedAsset("font.gif");
    ASSERT_NE(a, nullptr);
    GifPicture pic;
    ASSERT_EQ(decodeGif(a->data, a->size, &pic), GifStatus::ok);
    const int glyphs = int(std::strlen(fontCharset));
    for (int k = 0; k < 64; ++k) {
        SCOPED_TRACE(k);
        int lit = 0;
        int brightest = 0;
        for (int row = 0; row < 16; ++row)
            for (int x = 0; x < 16; ++x) {
                const int grey = pic.palette[pic.indices[(16 * k + row) * 16 + x] * 3];
                if (row == 15 || k >= glyphs) {
                    EXPECT_EQ(grey, 0) << "row " << row << " is never sampled or the cell is unused";
                }
                lit += grey > 0;
                brightest = std::max(brightest, grey);
            }
        if (k < glyphs) {
            EXPECT_GE(lit, 3) << "an empty glyph cell";
            EXPECT_EQ(brightest, 255) << "glyphs are white";
        }
    }
    freeGifPicture(&pic);
}

} // namespace

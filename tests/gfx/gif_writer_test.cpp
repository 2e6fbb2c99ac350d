// The picture generator's GIF writer: what it writes reads back the same through our
// decoder and through giflib, including pictures that fill the LZW table.
#include "gfx/gif.h"
#include "gif_reference.h"
#include "pictures/gif_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(GifWriter, RoundTrips)
{
    const struct {
        const char* what;
        int width, height, entries;
        uint32_t mix; // 0: flat areas; else a hash multiplier for noise
    } cases[] = {{"two colours, long runs", 64, 16, 2, 0},
                 {"4 colours of noise", 33, 7, 4, 2654435761u},
                 {"256 colours of noise fill the table", 256, 256, 256, 2246822519u},
                 {"one pixel", 1, 1, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> palette;
        for (int i = 0; i < c.entries; ++i)
            palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
        std::vector<uint8_t> indices(size_t(c.width) * c.height);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint8_t((c.mix ? (uint32_t(i) * c.mix) >> 13 : i / 50) % uint32_t(c.entries));
        const std::vector<uint8_t> gif = writeGif(c.width, c.height, palette, c.entries, indices);

        GifPicture pic;
        ASSERT_EQ(decodeGif(gif.data(), gif.size(), &pic), GifStatus::ok);
        EXPECT_EQ(pic.width, c.width);
        EXPECT_EQ(pic.height, c.height);
        EXPECT_EQ(pic.paletteEntries, c.entries);
        EXPECT_EQ(std::vector<uint8_t>(pic.indices, pic.indices + indices.size()), indices);
        freeGifPicture(&pic);

        const ReferenceGif ref = decodeWithGiflib(gif.data(), gif.size());
        ASSERT_TRUE(ref.ok);
        EXPECT_EQ(ref.indices, indices);
        EXPECT_EQ(ref.palette, palette);
    }
}

} // namespace

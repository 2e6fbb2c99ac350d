// The GIF decoder: real files against giflib, LZW corner cases in hand-made code streams,
// and damaged files.
#include "gfx/gif.h"
#include "gfx/texture_bank.h"
#include "gif_reference.h"
#include "support/files.h"
#include "support/sanitized.h"

#include "embedded.h"
#include "pictures/gif_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

std::vector<std::filesystem::path> realGifs() { return corpusFiles("gif/real", {".gif"}); }

void expectSameAsGiflib(const std::vector<uint8_t>& file)
{
    const ReferenceGif ref = decodeWithGiflib(file.data(), file.size());
    ASSERT_TRUE(ref.ok) << "giflib cannot read it";
    GifPicture pic;
    ASSERT_EQ(decodeGif(file.data(), file.size(), &pic), GifStatus::ok);
    EXPECT_EQ(pic.width, ref.width);
    EXPECT_EQ(pic.height, ref.height);
    EXPECT_EQ(pic.paletteEntries * 3, int(ref.palette.size()));
    EXPECT_TRUE(std::equal(ref.palette.begin(), ref.palette.end(), pic.palette)) << "palette differs";
    const size_t count = size_t(pic.width) * pic.height;
    ASSERT_EQ(count, ref.indices.size());
    const auto mismatch = std::mismatch(ref.indices.begin(), ref.indices.end(), pic.indices);
    EXPECT_TRUE(mismatch.first == ref.indices.end())
        << "first differing index at pixel " << (mismatch.first - ref.indices.begin());
    freeGifPicture(&pic);
}

TEST(GifDecoder, RealFilesMatchGiflib)
{
    const auto files = realGifs();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        expectSameAsGiflib(readFile(path));
    }
}

TEST(GifDecoder, EmbeddedPicturesMatchGiflib)
{
    int pictures = 0;
    for (const EmbeddedAsset* a = embeddedAssetTable; a->name; ++a) {
        if (!std::string(a->name).ends_with(".gif"))
            continue;
        SCOPED_TRACE(a->name);
        expectSameAsGiflib(std::vector<uint8_t>(a->data, a->data + a->size));
        ++pictures;
    }
    EXPECT_EQ(pictures, 9);
}

// ---- LZW streams written code by code ----

struct Code {
    int value;
    int bits;
};

// Packs codes least significant bit first and cuts the bytes into sub-blocks of blockSize
// bytes, after the minimum code size byte; a zero-length block ends the data.
std::vector<uint8_t> lzwStream(int minCodeSize, const std::vector<Code>& codes, int blockSize, bool terminate = true)
{
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int n = 0;
    for (const Code& c : codes) {
        acc |= uint32_t(c.value) << n;
        n += c.bits;
        while (n >= 8) {
            bytes.push_back(uint8_t(acc));
            acc >>= 8;
            n -= 8;
        }
    }
    if (n > 0)
        bytes.push_back(uint8_t(acc));
    std::vector<uint8_t> out{uint8_t(minCodeSize)};
    for (size_t i = 0; i < bytes.size(); i += size_t(blockSize)) {
        const size_t len = std::min(bytes.size() - i, size_t(blockSize));
        out.push_back(uint8_t(len));
        out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(i + len));
    }
    if (terminate)
        out.push_back(0);
    return out;
}

struct LzwResult {
    GifStatus status;
    std::vector<uint8_t> pixels;
    bool guardIntact;
};

LzwResult runLzw(const std::vector<uint8_t>& stream, size_t count)
{
    static LzwDecoder lzw;
    std::vector<uint8_t> dest(count + 16, 0xEE);
    GifSource src{stream.data(), stream.data() + stream.size()};
    LzwResult r;
    r.status = lzwDecode(&lzw, &src, dest.data(), count);
    r.guardIntact = std::all_of(dest.begin() + long(count), dest.end(), [](uint8_t b) { return b == 0xEE; });
    dest.resize(count);
    r.pixels = dest;
    return r;
}

struct LzwCase {
    const char* name;
    int minCodeSize;
    std::vector<Code> codes;
    size_t count;
    GifStatus status;
    std::vector<uint8_t> pixels; // the first pixels expected (all of them when status is ok)
};

TEST(Lzw, HandMadeStreams)
{
    // Minimum size 2: clear 4, end 5, first free entry 6; codes start 3 bits wide.
    const std::vector<LzwCase> cases = {
        {"plain strings", 2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}}, 4, GifStatus::ok, {1, 2, 1, 2}},
        {"code not yet in the table",
         2,
         {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}},
         6,
         GifStatus::ok,
         {1, 1, 1, 1, 1, 1}},
        {"undefined code right after clear is 0", 2, {{4, 3}, {7, 3}, {3, 3}, {5, 3}}, 2, GifStatus::ok, {0, 3}},
        // 15 is far beyond entry 8; it is read as entry 8 (12 then 1), so 9 then means 1211.
        {"code far beyond the table",
         2,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {15, 4}, {9, 4}, {5, 4}},
         11,
         GifStatus::ok,
         {1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 1}},
        {"two clear codes in a row", 2, {{4, 3}, {4, 3}, {1, 3}, {2, 3}, {5, 3}}, 2, GifStatus::ok, {1, 2}},
        // Three codes widen to 4 bits; the clear is read at 4 bits, the next one at 3 again.
        {"clear after widening",
         2,
         {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {4, 4}, {4, 3}, {2, 3}, {5, 3}},
         4,
         GifStatus::ok,
         {1, 1, 1, 2}},
        {"no clear code at the start", 2, {{3, 3}, {0, 3}, {5, 3}}, 2, GifStatus::ok, {3, 0}},
        // Minimum size 9: clear 512, 10-bit codes; roots above 255 keep their low byte.
        {"minimum code size 9",
         9,
         {{512, 10}, {300, 10}, {65, 10}, {514, 10}, {513, 10}},
         4,
         GifStatus::ok,
         {44, 65, 44, 65}},
        {"more pixels than asked for stop at the count",
         2,
         {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}},
         4,
         GifStatus::ok,
         {1, 1, 1, 1}},
        {"end code before the last pixel", 2, {{4, 3}, {1, 3}, {5, 3}}, 3, GifStatus::dataShort, {1}},
        {"end code right after clear", 2, {{4, 3}, {5, 3}}, 1, GifStatus::dataShort, {}},
        {"data ends before the end code", 2, {{4, 3}, {1, 3}}, 3, GifStatus::dataTruncated, {1}},
        {"minimum code size 1", 1, {{2, 2}, {1, 2}, {3, 2}}, 1, GifStatus::badCodeSize, {}},
        {"minimum code size 10", 10, {{1024, 11}, {1, 11}, {1025, 11}}, 1, GifStatus::badCodeSize, {}},
        {"minimum code size 0", 0, {{1, 1}}, 1, GifStatus::badCodeSize, {}},
    };
    for (const LzwCase& c : cases) {
        for (int blockSize : {1, 2, 255}) { // 1 and 2 make codes straddle sub-blocks
            SCOPED_TRACE(std::string(c.name) + ", sub-blocks of " + std::to_string(blockSize));
            const LzwResult r = runLzw(lzwStream(c.minCodeSize, c.codes, blockSize), c.count);
            EXPECT_EQ(r.status, c.status);
            EXPECT_TRUE(r.guardIntact) << "wrote past the count";
            if (c.status == GifStatus::badCodeSize) {
                EXPECT_TRUE(std::all_of(r.pixels.begin(), r.pixels.end(), [](uint8_t b) { return b == 0xEE; }));
            }
            ASSERT_LE(c.pixels.size(), r.pixels.size());
            EXPECT_TRUE(std::equal(c.pixels.begin(), c.pixels.end(), r.pixels.begin()));
        }
    }
}

TEST(Lzw, DataEndingAfterTheLastPixelWithoutEndCodeIsAccepted)
{
    const auto stream = lzwStream(2, {{4, 3}, {1, 3}, {2, 3}}, 255, false);
    const LzwResult r = runLzw(stream, 2);
    EXPECT_EQ(r.status, GifStatus::ok);
    EXPECT_EQ(r.pixels, (std::vector<uint8_t>{1, 2}));
}

// The width of the j-th code after a clear in any GIF stream: the first two are
// minimum + 1 bits; then enough bits for the highest entry defined so far, at most 12.
int standardWidth(int minCodeSize, int j)
{
    const int firstFree = (1 << minCodeSize) + 2;
    if (j == 0)
        return minCodeSize + 1;
    const int highest = std::min(firstFree + j - 1, 4095);
    int bits = 1;
    while ((1 << bits) <= highest)
        ++bits;
    return std::min(std::max(bits, minCodeSize + 1), 12);
}

TEST(Lzw, WidthGrowsTo12AndStaysWithAFullTable)
{
    // Roots 0,1,2,3,0,1,... define entry 6 + j - 1 as the pair (root j-1, root j). 4090
    // roots fill the table; then entry 4095 (pair 4088 % 4, 4089 % 4), a root and the end
    // code, all at 12 bits.
    const int roots = 4090 + 10;
    std::vector<Code> codes{{4, 3}};
    std::vector<uint8_t> expected;
    for (int j = 0; j < roots; ++j) {
        codes.push_back({j % 4, standardWidth(2, j)});
        expected.push_back(uint8_t(j % 4));
    }
    EXPECT_EQ(codes.back().bits, 12);
    codes.push_back({4095, 12});
    expected.push_back(uint8_t(4089 % 4));
    expected.push_back(uint8_t(4090 % 4));
    codes.push_back({2, 12});
    expected.push_back(2);
    codes.push_back({5, 12});
    for (int blockSize : {255, 7}) {
        SCOPED_TRACE(blockSize);
        const LzwResult r = runLzw(lzwStream(2, codes, blockSize), expected.size());
        EXPECT_EQ(r.status, GifStatus::ok);
        EXPECT_EQ(r.pixels, expected);
    }
}

// ---- files ----

// A 2 x 2 GIF89a: global table of 4 colours, a graphic control extension, one image.
std::vector<uint8_t> tinyGif()
{
    std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0};
    for (uint8_t v : {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255})
        f.push_back(v);
    for (uint8_t v : {0x21, 0xF9, 4, 0, 0, 0, 0, 0})
        f.push_back(v);
    for (uint8_t v : {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0})
        f.push_back(v);
    const auto data = lzwStream(2, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}}, 255);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x3B);
    return f;
}

TEST(GifDecoder, FileLevelCases)
{
    struct FileCase {
        const char* name;
        std::vector<uint8_t> bytes;
        GifStatus status;
    };
    const auto good = tinyGif();
    const size_t imageAt = 13 + 12 + 8;
    auto withByte = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    auto prefix = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    auto trailerFirst = prefix(imageAt);
    trailerFirst.push_back(0x3B);
    const std::vector<FileCase> cases = {
        {"good", good, GifStatus::ok},
        {"empty input", {}, GifStatus::notGif},
        {"no signature", withByte(0, 'X'), GifStatus::notGif},
        {"cut in the header", prefix(10), GifStatus::truncated},
        {"cut in the colour table", prefix(20), GifStatus::truncated},
        {"cut in the extension", prefix(28), GifStatus::truncated},
        {"cut in the image descriptor", prefix(imageAt + 5), GifStatus::truncated},
        {"nothing after the descriptor", prefix(imageAt + 10), GifStatus::dataTruncated},
        {"trailer before any image", trailerFirst, GifStatus::noImage},
        {"zero width", withByte(imageAt + 5, 0), GifStatus::emptyImage},
        {"too large",
         [&] {
             auto b = withByte(imageAt + 6, 0xFF);
             b[imageAt + 8] = 0xFF;
             return b;
         }(),
         GifStatus::tooLarge},
        {"code size out of range", withByte(imageAt + 10, 12), GifStatus::badCodeSize},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        GifPicture pic;
        EXPECT_EQ(decodeGif(c.bytes.data(), c.bytes.size(), &pic), c.status);
        if (c.status != GifStatus::ok) {
            EXPECT_EQ(pic.palette, nullptr);
            EXPECT_EQ(pic.indices, nullptr);
        }
        freeGifPicture(&pic);
    }
}

TEST(GifDecoder, TinyFileDecodes)
{
    const auto f = tinyGif();
    GifPicture pic;
    ASSERT_EQ(decodeGif(f.data(), f.size(), &pic), GifStatus::ok);
    EXPECT_EQ(pic.width, 2);
    EXPECT_EQ(pic.height, 2);
    EXPECT_EQ(pic.paletteEntries, 4);
    EXPECT_EQ(std::vector<uint8_t>(pic.indices, pic.indices + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(pic.palette[3], 255);
    EXPECT_EQ(pic.palette[12], 0) << "entries beyond the table are black";
    freeGifPicture(&pic);
}

// The 2 x 2 file said to be 4,096 x 4,096 (screen and image): the decoder needs 16 MB for
// its indices, has 4, and must refuse; written through null, its four pixels would crash.
[[noreturn]] void decodeWithoutRoom()
{
    auto f = tinyGif();
    const size_t imageAt = 13 + 12 + 8;
    for (const size_t at : {size_t(6), size_t(8), imageAt + 5, imageAt + 7}) {
        f[at] = 0x00; // 4096, little-endian
        f[at + 1] = 0x10;
    }
    limitAddressSpace(size_t(4) << 20);
    GifPicture pic;
    std::fprintf(stderr, "%s\n", gifStatusText(decodeGif(f.data(), f.size(), &pic)));
    std::_Exit(0);
}

// A whole 4,096 x 4,096 picture the decoder has room for (16 MB of indices) but the bank
// not for its texels (64 MB): refused with a reason, before any GL call.
[[noreturn]] void loadTextureWithoutRoom()
{
    const std::vector<uint8_t> gif =
        writeGif(4096, 4096, {0, 0, 0, 255, 255, 255}, 2, std::vector<uint8_t>(size_t(4096) * 4096, 0));
    limitAddressSpace(size_t(32) << 20);
    const bool loaded = loadGifTexture(400, gif.data(), gif.size(), 1);
    std::fprintf(stderr, "loaded=%s %s\n", loaded ? "true" : "false", textureLoadError());
    std::_Exit(0);
}

TEST(GifDecoder, PictureWithoutRoomIsRefusedNotWrittenThroughNull)
{
#if QV_SANITIZED
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process instead of returning null";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(decodeWithoutRoom(), ::testing::ExitedWithCode(0), "no memory for the picture\n");
    EXPECT_EXIT(loadTextureWithoutRoom(), ::testing::ExitedWithCode(0),
                "loaded=false no memory for a 4096 x 4096 texture\n");
}

// Cut real files at many lengths and flip bits in them: every result is a clean failure
// or, for a cut after the image data, the very same picture.
TEST(GifDecoder, DamagedRealFiles)
{
    std::mt19937 random(12345);
    for (const auto& path : realGifs()) {
        SCOPED_TRACE(path.filename().string());
        const auto file = readFile(path);
        GifPicture whole;
        ASSERT_EQ(decodeGif(file.data(), file.size(), &whole), GifStatus::ok);
        const size_t count = size_t(whole.width) * whole.height;

        const size_t step = std::max<size_t>(1, file.size() / 97);
        for (size_t n = 0; n < file.size(); n += step) {
            std::vector<uint8_t> cut(file.begin(), file.begin() + long(n)); // exact size: ASan sees overreads
            GifPicture pic;
            if (decodeGif(cut.data(), cut.size(), &pic) == GifStatus::ok) {
                ASSERT_EQ(pic.width, whole.width) << "cut at " << n;
                ASSERT_TRUE(std::equal(pic.indices, pic.indices + count, whole.indices)) << "cut at " << n;
            }
            freeGifPicture(&pic);
        }
        for (int k = 0; k < 40; ++k) {
            auto damaged = file;
            for (int flips = 0; flips < 1 + k % 4; ++flips)
                damaged[random() % damaged.size()] ^= uint8_t(1u << (random() % 8));
            GifPicture pic;
            const GifStatus s = decodeGif(damaged.data(), damaged.size(), &pic);
            if (s == GifStatus::ok) {
                EXPECT_GT(pic.width, 0);
                EXPECT_NE(pic.indices, nullptr);
            } else {
                EXPECT_EQ(pic.indices, nullptr);
            }
            freeGifPicture(&pic);
        }
        freeGifPicture(&whole);
    }
}

} // namespace

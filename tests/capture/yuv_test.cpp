// The capture's own colour conversion for x264 against ffmpeg's (the program, as a reference)
// and against the BT.601 limited-range formula worked by hand.
#include "capture/yuv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Both sizes are even, so 2 x 2 chroma subsampling covers whole blocks: 32 x 24 per chroma plane.
constexpr int width = 64;
constexpr int height = 48;

// A file that cannot be opened gives an empty vector, so the size check that follows fails.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PlaneError {
    int worst = 0;
    double mean = 0;
};

// This takes the absolute difference per byte and keeps the worst and the mean over n bytes. n
// must not be zero.
PlaneError compare(const uint8_t* a, const uint8_t* b, size_t n)
{
    PlaneError e;
    for (size_t i = 0; i < n; ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        e.worst = std::max(e.worst, d);
        e.mean += d;
    }
    e.mean /= double(n);
    return e;
}

TEST(CaptureYuv, MatchesFfmpegOnASmoothColourField)
{
    // Smooth in every channel, so the position of the chroma samples hardly matters.
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
            // Blue swings from 28 to 228 and green reaches 235 at y = 47. Red reaches 252 at x =
            // 63, so nothing wraps. Alpha is 0, so the conversion must not weigh alpha.
            p[0] = uint8_t(128 + 100 * std::sin(x * 0.05 + y * 0.03));
            p[1] = uint8_t(y * 5);
            p[2] = uint8_t(x * 4);
            p[3] = 0;
        }
    char dir[] = "/tmp/qv_yuv_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string in = std::string(dir) + "/in.bgra", out = std::string(dir) + "/out.yuv";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bgra.data()), std::streamsize(bgra.size()));
    // ffmpeg's own bgra to yuv420p conversion, with its default settings, is the reference.
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -s 64x48 -i " +
                            in + " -f rawvideo -pix_fmt yuv420p " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::vector<uint8_t> want = readFile(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    // The size must match ffmpeg's: 3072 luma bytes plus 768 for each chroma plane, 4608 in all.
    ASSERT_EQ(want.size(), i420Bytes(width, height));

    std::vector<uint8_t> got(i420Bytes(width, height));
    bgraToI420(bgra.data(), width * 4, width, height, got.data());
    const size_t luma = size_t(width) * height, chroma = luma / 4;
    const struct {
        const char* plane;
        size_t offset, size;
        int worst;
    } planes[] = {{"Y", 0, luma, 1}, {"U", luma, chroma, 2}, {"V", luma + chroma, chroma, 2}};
    for (const auto& p : planes) {
        const PlaneError e = compare(got.data() + p.offset, want.data() + p.offset, p.size);
        EXPECT_LE(e.worst, p.worst) << p.plane;
        EXPECT_LT(e.mean, 0.5) << p.plane;
    }
}

TEST(CaptureYuv, GreyIsLimitedRangeLumaWithNeutralChroma)
{
    // Each 2 x 2 block one grey level v; by hand: Y = 16 + 219 v / 255 (within a level, as
    // ffmpeg's own conversion), U = V = 128.
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // This is the 2 x 2 block's index modulo 256. With 32 blocks to a row and 24 rows,
            // that makes 768 blocks, so every level from 0 to 255 appears three times.
            const int v = ((y / 2) * (width / 2) + x / 2) % 256;
            for (int c = 0; c < 4; ++c)
                bgra[(size_t(y) * width + x) * 4 + size_t(c)] = uint8_t(c == 3 ? 255 : v);
        }
    std::vector<uint8_t> got(i420Bytes(width, height));
    bgraToI420(bgra.data(), width * 4, width, height, got.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = ((y / 2) * (width / 2) + x / 2) % 256;
            // v = 0 gives 16, v = 255 gives 235, and v = 128 gives 125.93, so 125 or 126 passes.
            const double want = 16 + 219.0 * v / 255;
            ASSERT_LT(std::abs(got[size_t(y) * width + x] - want), 1.0) << "grey " << v;
        }
    // Chroma follows the luma plane. Grey must give exactly 128 in both U and V.
    for (size_t i = size_t(width) * height; i < got.size(); ++i)
        ASSERT_EQ(got[i], 128) << "chroma sample " << i;
}

} // namespace

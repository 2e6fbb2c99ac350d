// The real songs rendered by qorvelint-xm --wav, listened to the way a tool can, against
// libxmp's xmp (an outside reference only): the same length through the order list, no
// clipping where xmp's render does not clip, and silence exactly where xmp's is silent.
#include "levels.h"
#include "support/files.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

size_t clipped(const std::vector<int16_t>& s)
{
    return size_t(std::count_if(s.begin(), s.end(), [](int16_t v) { return v == 32767 || v == -32768; }));
}

// Whether each two-second window is silent (RMS below 30 of 32768).
std::vector<bool> silentWindows(const std::vector<int16_t>& s)
{
    std::vector<bool> out;
    const size_t window = 2 * 44100 * 2;
    for (size_t i = 0; i + window <= s.size(); i += window) {
        double sum = 0;
        for (size_t k = i; k < i + window; ++k)
            sum += double(s[k]) * s[k];
        out.push_back(std::sqrt(sum / window) < 30.0);
    }
    return out;
}

// F00 ends the song in other players; here it makes every tick a row, so lengths differ.
bool usesSpeedZero(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Module* m = loadXmBytes(bytes);
    bool found = false;
    for (int p = 0; m && p < m->patternCount; ++p)
        for (int i = 0; i < m->patterns[p].rows * m->channelCount; ++i)
            found |= m->patterns[p].cells[i].effect == 15 && m->patterns[p].cells[i].parameter == 0;
    freeModule(m);
    return found;
}
}

TEST(SongRenders, AgreeWithLibxmpOnLengthClippingAndSilence)
{
    if (std::system("command -v xmp >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmp is not installed";
    // Named by process: other checkouts on the machine may run this test at the same time.
    const std::string prefix = testing::TempDir() + "qv_reference_" + std::to_string(getpid());
    const std::string ours = prefix + "_ours.wav";
    const std::string theirs = prefix + "_xmp.wav";
    for (const fs::path& path : corpusFiles("xm/songs", {".xm"})) {
        const std::string song = path.string();
        ASSERT_EQ(std::system(
                      ("'" + std::string(QV_BIN_DIR) + "/qorvelint-xm' '" + song + "' --wav '" + ours + "' >/dev/null")
                          .c_str()),
                  0)
            << song;
        ASSERT_EQ(std::system(("xmp -q -o '" + theirs + "' '" + song + "' >/dev/null 2>&1").c_str()), 0) << song;
        const std::vector<int16_t> a = wavSamples(ours);
        const std::vector<int16_t> b = wavSamples(theirs);
        if (!usesSpeedZero(song)) {
            EXPECT_NEAR(double(a.size()) / (2 * 44100), double(b.size()) / (2 * 44100), 0.05) << song;
        }
        if (clipped(b) == 0) {
            EXPECT_EQ(clipped(a), 0u) << song;
        }
        const std::vector<bool> sa = silentWindows(a);
        const std::vector<bool> sb = silentWindows(b);
        for (size_t i = 0; i < std::min(sa.size(), sb.size()); ++i)
            EXPECT_EQ(sa[i], sb[i]) << song << " at " << 2 * i << " s";
    }
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
}

// --start: from the middle of the order list to where the song ends, as xmp's -s plays it.
// Songs whose whole length xmp and ours disagree on (roadblas.xm's loop) say nothing here.
TEST(SongRenders, StartAtAnOrderEndsWhereLibxmpsDoes)
{
    if (std::system("command -v xmp >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmp is not installed";
    const std::string prefix = testing::TempDir() + "qv_reference_start_" + std::to_string(getpid());
    const std::string ours = prefix + "_ours.wav";
    const std::string theirs = prefix + "_xmp.wav";
    auto seconds = [](const std::string& wav) { return double(wavSamples(wav).size()) / (2 * 44100); };
    auto render = [&](const std::string& song, int order) {
        const std::string start = order > 0 ? " --start " + std::to_string(order) : "";
        const std::string xmpStart = order > 0 ? " -s " + std::to_string(order) : "";
        EXPECT_EQ(std::system(("'" + std::string(QV_BIN_DIR) + "/qorvelint-xm' '" + song + "' --wav '" + ours + "'" +
                               start + " >/dev/null")
                                  .c_str()),
                  0)
            << song;
        EXPECT_EQ(std::system(("xmp -q" + xmpStart + " -o '" + theirs + "' '" + song + "' >/dev/null 2>&1").c_str()), 0)
            << song;
        return std::pair{seconds(ours), seconds(theirs)};
    };
    int compared = 0;
    for (const fs::path& path : corpusFiles("xm/songs", {".xm"})) {
        const std::string song = path.string();
        const auto [whole, wholeXmp] = render(song, 0);
        if (usesSpeedZero(song) || std::abs(whole - wholeXmp) > 0.05)
            continue;
        std::ifstream in(song, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Module* m = loadXmBytes(bytes);
        ASSERT_NE(m, nullptr) << song;
        const int order = moduleInfo(m).orders / 2;
        freeModule(m);
        const auto [tail, tailXmp] = render(song, order);
        EXPECT_NEAR(tail, tailXmp, 0.05) << song << " from order " << order;
        EXPECT_LT(tail, whole - 1.0) << song;
        ++compared;
    }
    EXPECT_GE(compared, 5);
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
}

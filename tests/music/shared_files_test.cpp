// Real files made by other people: every song loads and renders a minute; every behaviour
// module and damaged file loads and renders or is refused, without touching memory it does
// not own (the sanitizer builds check that part).
#include "support/files.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const char* folder)
{
    return corpusFiles((std::string("xm/") + folder).c_str(), {".xm", ".oxm"});
}

struct Rendered {
    int64_t frames = 0;
    int peak = 0;
    int64_t clipped = 0;
};

Rendered render(Module* m, double seconds)
{
    Rendered r;
    EXPECT_TRUE(openOffline(44100));
    startOffline(m);
    const int64_t blocks = static_cast<int64_t>(seconds * 44100 / blockFrames) + 1;
    for (int64_t b = 0; b < blocks; ++b) {
        const int16_t* pcm = renderBlock();
        for (int i = 0; i < 2 * blockFrames; ++i) {
            const int v = pcm[i] < 0 ? -pcm[i] : pcm[i];
            r.peak = std::max(r.peak, v);
            r.clipped += v >= 32767;
        }
        r.frames += blockFrames;
    }
    stop(m);
    return r;
}

// Root-mean-square level of both channels over each tenth of a second, for the seconds given.
std::vector<double> rmsEnvelope(Module* m, double seconds)
{
    constexpr int window = 4410;
    std::vector<double> envelope;
    EXPECT_TRUE(openOffline(44100));
    startOffline(m);
    const int64_t frames = static_cast<int64_t>(seconds * 44100);
    double sum = 0;
    int inWindow = 0;
    for (int64_t done = 0; done < frames;) {
        const int16_t* pcm = renderBlock();
        for (int i = 0; i < blockFrames && done < frames; ++i, ++done) {
            sum += double(pcm[2 * i]) * pcm[2 * i] + double(pcm[2 * i + 1]) * pcm[2 * i + 1];
            if (++inWindow == window) {
                envelope.push_back(std::sqrt(sum / (2 * window)));
                sum = 0;
                inWindow = 0;
            }
        }
    }
    stop(m);
    return envelope;
}

// Pearson correlation of two envelopes over the windows both have.
double agreement(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(n);
    mb /= double(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}
}

TEST(SharedXmFiles, EverySongLoadsAndRendersAMinute)
{
    const std::vector<fs::path> songs = filesIn("songs");
    for (const fs::path& path : songs) {
        const std::vector<uint8_t> bytes = readFile(path);
        Module* m = loadXmBytes(bytes);
        ASSERT_NE(m, nullptr) << path;
        const Rendered r = render(m, 60.0);
        EXPECT_GE(r.frames, 60 * 44100) << path;
        EXPECT_GT(r.peak, 1000) << path << ": silent";
        freeModule(m);
    }
}

TEST(SharedXmFiles, BehaviourAndDamagedFilesRenderOrAreRefused)
{
    int loaded = 0, refused = 0;
    for (const char* folder : {"behaviour", "malformed"}) {
        for (const fs::path& path : filesIn(folder)) {
            const std::vector<uint8_t> bytes = readFile(path);
            Module* m = loadXmBytes(bytes);
            if (path.extension() == ".oxm" && std::string(folder) == "behaviour") {
                EXPECT_EQ(m, nullptr) << path << ": compressed samples must be refused";
            }
            if (!m) {
                ++refused;
                continue;
            }
            ++loaded;
            render(m, 3.0);
            freeModule(m);
        }
    }
    std::printf("shared behaviour and damaged files: %d rendered, %d refused\n", loaded, refused);
}

// Songs cut short, as downloads and old archives leave them. Where the file ends inside
// sample data, the song plays with what is there (libxmp's xmp and openmpt123 play these
// too); where it ends inside a pattern or an instrument header it is refused, as xmp
// refuses it. The cut points were found by walking each file's layout by hand: milky.xm's
// pattern 16 spans bytes 15976-17232, instrument 2's header starts at 18532, instrument 3's
// only sample holds bytes 20094-28137 and instrument 4's (the last with data) 28440-28629;
// slumberjack.xm's instrument 3 has five samples, sample 1 at 16626-20545; dontyou.xm ends
// with the data of instrument 21's sample (xmp lists it as the last instrument with one).
// The agreement of the cut song's level with the whole one's over the whole song (RMS per
// tenth of a second, correlated) is set against xmp's figure for the same two files.
TEST(SharedXmFiles, SongsCutInsideSampleDataPlayAndCutInsideStructureAreRefused)
{
    struct Case {
        const char* song;
        int64_t kept; // bytes kept; below zero: that many cut from the end
        std::string says;
        double seconds;      // one pass through the song
        double xmpAgreement; // xmp's cut render against its whole render; 0 where refused
    } const cases[] = {
        {"dontyou.xm", -75, "sample 0 of instrument 21 ends 75 bytes early; played as silence", 113, 1.0000},
        {"milky.xm", 28500, "sample 0 of instrument 4 ends 129 bytes early; played as silence", 122, 0.9950},
        {"milky.xm", 25000, "sample 0 of instrument 3 ends 3137 bytes early; played as silence", 122, 0.9954},
        {"slumberjack.xm", 18000, "sample 1 of instrument 3 ends 2545 bytes early; played as silence", 205, 0.9999},
        {"milky.xm", 16000, "pattern 16 ends early", 0, 0},
        {"milky.xm", 18600, "instrument 2 ends early", 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> whole = readFile(corpusDir("xm/songs") / c.song);
        const size_t kept = size_t(c.kept < 0 ? int64_t(whole.size()) + c.kept : c.kept);
        ASSERT_LT(kept, whole.size());
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(kept));
        Module* m = loadXmBytes(cut);
        const std::string what = std::string(c.song) + " cut to " + std::to_string(kept) + " bytes";
        if (c.seconds == 0) {
            EXPECT_EQ(m, nullptr) << what;
            EXPECT_EQ(xmStatusText(lastLoadStatus()), c.says) << what;
            freeModule(m);
            continue;
        }
        ASSERT_NE(m, nullptr) << what << ": " << xmStatusText(lastLoadStatus());
        EXPECT_EQ(xmShortSampleText(lastShortSample()), c.says) << what;
        const std::vector<double> cutLevels = rmsEnvelope(m, c.seconds);
        freeModule(m);
        Module* w = loadXmBytes(whole);
        ASSERT_NE(w, nullptr);
        const std::vector<double> wholeLevels = rmsEnvelope(w, c.seconds);
        freeModule(w);
        const double figure = agreement(cutLevels, wholeLevels);
        std::printf("%-40s agreement with the whole song %.4f (xmp %.4f)\n", what.c_str(), figure, c.xmpAgreement);
        EXPECT_GE(figure, c.xmpAgreement - 0.002) << what;
    }
}

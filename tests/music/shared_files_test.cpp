// Real files made by other people: every song loads and renders a minute; every behaviour
// module and damaged file loads and renders or is refused, without touching memory it does
// not own (the sanitizer builds check that part).
#include "support/files.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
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

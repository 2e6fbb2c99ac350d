// Prints how long our GIF decoder and giflib take for the embedded pictures (all ten
// slots' loads: title2.gif twice) and for the real files, in the same run.
#include "gfx/gif.h"
#include "gif_reference.h"
#include "support/files.h"

#include "embedded.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Best of several rounds, in microseconds per decode.
template <typename F> double timeIt(int reps, F&& decode)
{
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i)
            decode();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / reps);
    }
    return best;
}

double decodeOurs(const Input& in)
{
    GifPicture pic;
    if (decodeGif(in.bytes.data(), in.bytes.size(), &pic) != GifStatus::ok)
        std::fprintf(stderr, "ours failed on %s\n", in.name.c_str());
    const double first = pic.indices ? pic.indices[0] : 0;
    freeGifPicture(&pic);
    return first;
}

void report(const char* title, const std::vector<Input>& inputs, int reps)
{
    std::printf("%s\n%-34s %8s %12s %12s %8s\n", title, "file", "bytes", "ours us", "giflib us", "ratio");
    double totalOurs = 0;
    double totalGiflib = 0;
    volatile double sink = 0;
    for (const Input& in : inputs) {
        const double ours = timeIt(reps, [&] { sink = sink + decodeOurs(in); });
        const double giflib =
            timeIt(reps, [&] { sink = sink + double(decodeWithGiflib(in.bytes.data(), in.bytes.size()).width); });
        totalOurs += ours;
        totalGiflib += giflib;
        std::printf("%-34s %8zu %12.1f %12.1f %8.2f\n", in.name.c_str(), in.bytes.size(), ours, giflib, giflib / ours);
    }
    std::printf("%-34s %8s %12.1f %12.1f %8.2f\n\n", "total", "", totalOurs, totalGiflib, totalGiflib / totalOurs);
}

} // namespace

int main()
{
    const char* slots[] = {"font.gif",   "frame.gif", "noise.gif",  "clouds.gif", "logo.gif",
                           "title1.gif", "rings.gif", "flakes.gif", "title2.gif", "title2.gif"};
    std::vector<Input> pictures;
    for (const char* name : slots) {
        const EmbeddedAsset* a = embeddedAsset(name);
        if (a)
            pictures.push_back({name, std::vector<uint8_t>(a->data, a->data + a->size)});
    }
    report("The ten texture loads (first image, microseconds per decode, best of 5):", pictures, 200);

    // A missing folder or file is reported by name (as a test failure would be) and ends the run.
    std::vector<Input> real;
    for (const std::filesystem::path& path : corpusFiles("gif/real", {".gif"})) {
        real.push_back({path.filename().string(), readFile(path)});
        if (real.back().bytes.empty())
            return 1;
    }
    if (real.empty())
        return 1;
    report("Real files (first image):", real, 20);
    return 0;
}

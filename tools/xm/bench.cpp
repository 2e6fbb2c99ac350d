// Render speed of the player: each song rendered offline once through its order list,
// in-process (times real time), and the whole-process time of `qorvelint-xm --wav`
// against `xmp -o` (libxmp) on the same song in the same run.
// Every time is the best of three runs.
// usage: qorvelint-xm-bench QORVELINT_XM SONG.xm...
#include "song_render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of three runs: the machine is shared, and the best run is the one least disturbed.
double timeCommand(const std::string& command)
{
    double best = -1.0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double t = secondsSince(start);
        if (status != 0)
            return -1.0;
        best = best < 0 ? t : std::min(best, t);
    }
    return best;
}
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qorvelint-xm-bench QORVELINT_XM SONG.xm...\n");
        return 2;
    }
    const std::string tool = argv[1];
    const bool haveXmp = std::system("command -v xmp >/dev/null 2>&1") == 0;
    std::printf("%-28s %9s %10s %12s %10s %10s\n", "song", "length s", "render s", "x real time", "ours s", "xmp s");
    int slower = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        std::vector<uint8_t> bytes;
        std::string error;
        if (!readSongFile(path, bytes, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        Module* m = loadModuleFromMemory(bytes.data(), bytes.size());
        if (!m) {
            std::fprintf(stderr, "%s: not loadable\n", path.c_str());
            return 1;
        }
        int64_t checksum = 0;
        int64_t frames = 0;
        double renderTime = -1.0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            frames = renderSong(m, 44100, int64_t(3600) * 44100, true,
                                [&](const int16_t* pcm, int32_t n) { checksum += pcm[0] + pcm[2 * n - 1]; });
            const double t = secondsSince(start);
            renderTime = renderTime < 0 ? t : std::min(renderTime, t);
        }
        freeModule(m);
        const double length = double(frames) / 44100.0;
        const std::string quoted = "'" + path + "'";
        const double ours = timeCommand("'" + tool + "' " + quoted + " --wav /tmp/qv_bench_ours.wav >/dev/null");
        const double xmp = haveXmp ? timeCommand("xmp -q -o /tmp/qv_bench_xmp.wav " + quoted + " >/dev/null 2>&1") : -1;
        if (xmp >= 0 && ours > xmp)
            ++slower;
        std::string name = path.substr(path.find_last_of('/') + 1);
        std::printf("%-28s %9.1f %10.3f %12.0f %10.3f %10.3f\n", name.c_str(), length, renderTime,
                    renderTime > 0 ? length / renderTime : 0.0, ours, xmp);
        (void)checksum;
    }
    std::remove("/tmp/qv_bench_ours.wav");
    std::remove("/tmp/qv_bench_xmp.wav");
    std::printf("songs where the whole process was slower than xmp: %d\n", slower);
    return 0;
}

// Render speed of the player: each song rendered offline once through its order list,
// in-process (times real time, the best of three), and the whole process of
// `qorvelint-xm --wav` against the outside players on the same song in the same run:
// `xmp -o` (libxmp, its default spline interpolation), `xmp -i linear -o` (the interpolation
// ours uses) and `openmpt123` (libopenmpt), when installed. The figure is CPU time, user and
// system, of the child process (getrusage), which other work on a shared machine disturbs far
// less than wall-clock time. Each pair runs ours and the peer back to back, the order
// alternating from pair to pair; the song's figure is the median of its per-pair ratios, and
// the summary the median of the songs' figures. Stems (--stems, every channel apart) are set
// against the plain render: in-process, the render alone; and the whole process, where
// writing a float file per channel adds the system's share.
// usage: qorvelint-xm-bench QORVELINT_XM SONG.xm... [--pairs N]
#include "song_render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Cpu {
    double user = 0;  // seconds
    double total = 0; // user and system
};

Cpu childrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

bool onPath(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs the command without a shell, its output to /dev/null; the CPU seconds it took, or -1
// when it could not be run or failed.
Cpu cpuOf(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Cpu before = childrenCpu();
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return {-1.0, -1.0};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1.0, -1.0};
    const Cpu after = childrenCpu();
    return {after.user - before.user, after.total - before.total};
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Peer {
    const char* name;
    std::vector<std::string> command; // the song's path is appended
    bool available;
    std::vector<double> songRatios;
    std::vector<double> songUserRatios; // user time alone: the computation without the kernel's share
};
}

int main(int argc, char** argv)
{
    std::vector<std::string> songs;
    int pairs = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else
            songs.push_back(argv[i]);
    }
    if (songs.size() < 2) {
        std::fprintf(stderr, "usage: qorvelint-xm-bench QORVELINT_XM SONG.xm... [--pairs N]\n");
        return 2;
    }
    const std::string tool = songs.front();
    songs.erase(songs.begin());
    const std::string ourWav = "/tmp/qv_bench_" + std::to_string(getpid()) + "_ours.wav";
    const std::string peerWav = "/tmp/qv_bench_" + std::to_string(getpid()) + "_peer.wav";
    const std::string stemDir = "/tmp/qv_bench_" + std::to_string(getpid()) + "_stems";
    std::vector<double> stemRenderRatios, stemProcessRatios, stemUserRatios;
    const bool haveXmp = onPath("xmp");
    std::vector<Peer> peers = {
        {"xmp", {"xmp", "-q", "-o", peerWav}, haveXmp, {}, {}},
        {"xmp linear", {"xmp", "-q", "-i", "linear", "-o", peerWav}, haveXmp, {}, {}},
        {"openmpt123",
         {"openmpt123", "--batch", "-q", "--force", "--samplerate", "44100", "--no-float", "-o", peerWav},
         onPath("openmpt123"),
         {},
         {}},
    };
    std::printf("CPU seconds are medians over the runs; ratios are ours / theirs, the median of %d pairs\n", pairs);
    std::printf("%-26s %8s %9s %9s", "song", "length s", "x realtm", "ours cpu");
    for (const Peer& peer : peers)
        if (peer.available)
            std::printf(" %11s cpu %6s", peer.name, "ratio");
    std::printf("\n");
    for (const std::string& path : songs) {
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
        int64_t frames = 0;
        double renderTime = -1.0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            frames = renderSong(m, 44100, int64_t(3600) * 44100, true, 0, [](const int16_t*, int32_t) {});
            const double t = secondsSince(start);
            renderTime = renderTime < 0 ? t : std::min(renderTime, t);
        }
        // The same render with every channel kept apart and the mix made of them.
        double stemTime = -1.0;
        setChannelBlocks(true);
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            renderSong(m, 44100, int64_t(3600) * 44100, true, 0, [](const int16_t*, int32_t) {});
            const double t = secondsSince(start);
            stemTime = stemTime < 0 ? t : std::min(stemTime, t);
        }
        setChannelBlocks(false);
        if (stemTime > 0 && renderTime > 0)
            stemRenderRatios.push_back(stemTime / renderTime);
        freeModule(m);
        const double length = double(frames) / 44100.0;
        const std::string name = path.substr(path.find_last_of('/') + 1);
        std::printf("%-26s %8.1f %9.0f", name.c_str(), length, renderTime > 0 ? length / renderTime : 0.0);
        std::vector<double> oursAll;
        std::string columns;
        for (Peer& peer : peers) {
            if (!peer.available)
                continue;
            std::vector<std::string> theirs = peer.command;
            theirs.push_back(path);
            std::vector<double> ratios, userRatios, peerTimes;
            for (int pair = 0; pair < pairs; ++pair) {
                Cpu ours, other;
                if (pair % 2 == 0) {
                    ours = cpuOf({tool, path, "--wav", ourWav});
                    other = cpuOf(theirs);
                } else {
                    other = cpuOf(theirs);
                    ours = cpuOf({tool, path, "--wav", ourWav});
                }
                if (ours.total < 0 || other.total <= 0)
                    continue;
                oursAll.push_back(ours.total);
                peerTimes.push_back(other.total);
                ratios.push_back(ours.total / other.total);
                if (other.user > 0)
                    userRatios.push_back(ours.user / other.user);
            }
            const double ratio = median(ratios);
            if (ratio > 0)
                peer.songRatios.push_back(ratio);
            if (!userRatios.empty())
                peer.songUserRatios.push_back(median(userRatios));
            char cell[64];
            std::snprintf(cell, sizeof cell, " %15.3f %6.2f", median(peerTimes), ratio);
            columns += cell;
        }
        std::vector<double> processRatios, userRatios;
        for (int pair = 0; pair < pairs; ++pair) {
            const Cpu plain = cpuOf({tool, path, "--wav", ourWav});
            const Cpu stems = cpuOf({tool, path, "--stems", stemDir});
            if (plain.total > 0 && stems.total > 0)
                processRatios.push_back(stems.total / plain.total);
            if (plain.user > 0 && stems.user > 0)
                userRatios.push_back(stems.user / plain.user);
        }
        if (!processRatios.empty()) {
            stemProcessRatios.push_back(median(processRatios));
            stemUserRatios.push_back(median(userRatios));
        }
        std::printf(" %9.3f%s   stems/plain: render %.2f, process %.2f (user %.2f)\n", median(oursAll), columns.c_str(),
                    stemTime / renderTime, median(processRatios), median(userRatios));
        std::fflush(stdout);
    }
    std::remove(ourWav.c_str());
    std::remove(peerWav.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(stemDir, ignored);
    for (const Peer& peer : peers)
        if (peer.available)
            std::printf("median CPU ratio ours / %s over %zu songs: %.2f (user time alone %.2f)\n", peer.name,
                        peer.songRatios.size(), median(peer.songRatios), median(peer.songUserRatios));
    std::printf("median stems / plain over %zu songs: in-process render %.2f; whole process CPU %.2f (user time "
                "alone %.2f)\n",
                stemRenderRatios.size(), median(stemRenderRatios), median(stemProcessRatios), median(stemUserRatios));
    return 0;
}

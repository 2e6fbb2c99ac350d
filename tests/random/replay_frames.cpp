// qv-replay-frames: the show drawn off-screen at the frame times another run of it took, so
// that its trails (each frame fades the last by half) are those of that run.
//   qv-replay-frames WIDTH HEIGHT OUTDIR < FRAMES
// FRAMES: one line per show frame to draw, "MS [NAME]", MS its show time in milliseconds,
// rising; frame 0 is drawn at 0 before the first line. A frame with a NAME is written to
// OUTDIR/NAME.png. The show may jump between lines: its picture is a function of the time
// and the last few frames (a frame's trace is under one level after nine more).
// Exit 0 when every named frame was written, 1 otherwise, 2 on bad arguments.
#include "offscreen/offscreen.h"
#include "platform/headless/headless.h"
#include "support/png_io.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Frame {
    uint32_t ms;
    std::string name;
};

std::vector<Frame> frames;
std::string outDir;
int written = 0;
bool failed = false;

bool onFrame(int64_t frame, float, void*)
{
    const auto i = static_cast<size_t>(frame);
    if (!frames[i].name.empty()) {
        const std::string path = outDir + "/" + frames[i].name + ".png";
        if (writePng(path, readFrame())) {
            ++written;
        } else {
            std::fprintf(stderr, "qv-replay-frames: cannot write %s\n", path.c_str());
            failed = true;
        }
    }
    if (i + 1 >= frames.size() || failed)
        return false;
    headlessSetTicks(frames[i + 1].ms);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: qv-replay-frames WIDTH HEIGHT OUTDIR < FRAMES\n");
        return 2;
    }
    OffscreenOptions options;
    options.width = std::atoi(argv[1]);
    options.height = std::atoi(argv[2]);
    options.fps = 0; // the clock is set frame by frame
    outDir = argv[3];
    frames.push_back({0, ""});
    int named = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        Frame f;
        long long ms = -1;
        if (!(words >> ms))
            continue;
        words >> f.name;
        if (ms < frames.back().ms || ms > 142000) {
            std::fprintf(stderr, "qv-replay-frames: frame time %lld ms out of order or past the show\n", ms);
            return 2;
        }
        f.ms = static_cast<uint32_t>(ms);
        named += !f.name.empty();
        frames.push_back(f);
    }
    if (options.width <= 0 || options.height <= 0 || named == 0) {
        std::fprintf(stderr, "qv-replay-frames: need a size and at least one named frame\n");
        return 2;
    }
    renderShowOffscreen(options, onFrame, nullptr);
    if (written != named) {
        std::fprintf(stderr, "qv-replay-frames: wrote %d of %d frames\n", written, named);
        return 1;
    }
    return 0;
}

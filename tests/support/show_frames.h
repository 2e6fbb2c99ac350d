#pragma once
// The whole show run off screen with the frames of chosen moments read back, for the tests
// that hold the show against golden frames. Header only, as scene_moments.h: the gl11 test
// runs it on its own build of the show.
#include "offscreen/offscreen.h"
#include "support/png_io.h"
#include "support/scene_moments.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>

struct ShowFrames {
    int code = -1; // renderShowOffscreen's
    std::map<std::string, Image> frames;
};

// The run sequence at width x height and fps frames a second; each moment's frame (its
// seconds rounded to the nearest frame) read back under its name. The show stops after the
// last moment's frame.
inline ShowFrames showFramesAt(std::span<const scene_moments::ShowGolden> moments, int width, int height, double fps)
{
    struct Grab {
        std::map<int64_t, const char*> wanted;
        ShowFrames* out;
        int64_t last = 0;
    };
    ShowFrames result;
    Grab g{{}, &result};
    for (const scene_moments::ShowGolden& m : moments) {
        const auto frame = static_cast<int64_t>(m.seconds * fps + 0.5);
        g.wanted[frame] = m.name;
        g.last = std::max(g.last, frame);
    }
    OffscreenOptions options;
    options.width = width;
    options.height = height;
    options.fps = fps;
    const OffscreenFrameFn grab = [](int64_t frame, float, void* user) {
        auto* grabbing = static_cast<Grab*>(user);
        const auto it = grabbing->wanted.find(frame);
        if (it != grabbing->wanted.end())
            grabbing->out->frames[it->second] = readFrame();
        return frame < grabbing->last;
    };
    result.code = renderShowOffscreen(options, grab, &g);
    return result;
}

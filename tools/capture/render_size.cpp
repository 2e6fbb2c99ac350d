// Whether the GL can draw the picture at --supersample K (render_size.h): the framebuffer's
// size against the GL's limits, the framebuffer made once to see, and the summary's words for
// the size and the samples a pixel. Needs a current GL context.
#include "capture/render_size.h"

#include "platform/headless/headless.h"
#include "platform/headless_gl/supersample.h"

#include <cstdio>

namespace {
// As renderSizeFits found it on this GL; the grid until then.
SupersampleLayout settled;
int settledFor = 0;

SupersampleLayout layoutOf(const Options& o)
{
    if (settledFor == o.supersample)
        return settled;
    SupersampleLayout grid;
    grid.scale = o.supersample;
    return grid;
}

std::string size(const Options& o)
{
    const SupersampleLayout l = layoutOf(o);
    std::string s = std::to_string(o.width * l.scale) + " x " + std::to_string(o.height * l.scale);
    if (l.samples > 1)
        s += " x " + std::to_string(l.samples) + " samples";
    return s;
}
} // namespace

std::string samplesText(const Options& o)
{
    const int k = o.supersample;
    const SupersampleLayout l = layoutOf(o);
    if (k == 1)
        return "1 sample";
    if (l.samples > 1)
        return std::to_string(k * k) + " samples";
    return std::to_string(k) + " x " + std::to_string(k) + " samples";
}

std::string renderSizeText(const Options& o) { return "rendered at " + size(o) + " (" + samplesText(o) + " a pixel)"; }

bool renderSizeFits(const Options& o)
{
    const int k = o.supersample;
    settled = headlessSupersampleLayout(k);
    settledFor = k;
    const int largest = headlessLargestPicture(k);
    const int scale = settled.scale;
    if (o.width * scale > largest || o.height * scale > largest) {
        std::fprintf(stderr,
                     "qorvelint-capture: the %d x %d picture at --supersample %d is drawn at %s, larger than this GL "
                     "can draw into (%d a side at most)\n",
                     o.width, o.height, k, size(o).c_str(), largest);
        return false;
    }
    if (k == 1)
        return true;
    // Within the limits the framebuffer may still not be had (16384 x 16384 x 4 samples is 6 GB
    // with its depth): made once here, so that such a run stops before anything is drawn.
    headlessSetSupersample(k);
    const bool made = headlessInitGl(o.width, o.height);
    headlessSetSupersample(1);
    if (made)
        return true;
    std::fprintf(stderr,
                 "qorvelint-capture: the %d x %d picture at --supersample %d is drawn at %s, and this GL cannot make "
                 "a framebuffer that large (not enough memory?)\n",
                 o.width, o.height, k, size(o).c_str());
    return false;
}

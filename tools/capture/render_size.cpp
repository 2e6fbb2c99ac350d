#include "capture/render_size.h"

#include "platform/headless/supersample.h"

#include <cstdio>

std::string renderSizeText(const Options& o)
{
    const int k = o.supersample;
    const std::string n = std::to_string(k);
    return "rendered at " + std::to_string(o.width * k) + " x " + std::to_string(o.height * k) + " (" +
           (k == 1 ? std::string("1 sample") : n + " x " + n + " samples") + " a pixel)";
}

bool renderSizeFits(const Options& o)
{
    const int k = o.supersample;
    const int largest = headlessLargestPicture(k);
    if (o.width * k <= largest && o.height * k <= largest)
        return true;
    std::fprintf(stderr,
                 "qorvelint-capture: a %d x %d picture at --supersample %d is drawn at %d x %d, larger than this GL "
                 "can draw into (%d a side at most)\n",
                 o.width, o.height, k, o.width * k, o.height * k, largest);
    return false;
}

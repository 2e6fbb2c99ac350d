#include "capture/summary.h"

#include "capture/child.h"
#include "capture/render_size.h"
#include "capture/writer.h"

#include <cstdio>
#include <string>

#include <sys/resource.h>

namespace {

std::string readbackName(HeadlessReadback readback)
{
    switch (readback) {
    case HeadlessReadback::pixelBuffers:
        return "pixel buffer objects (" + std::to_string(readbackBuffers) + ", each mapped a frame after its copy)";
    case HeadlessReadback::plain: return "glReadPixels (this GL has no pixel buffer objects)";
    case HeadlessReadback::off: break;
    }
    return "none";
}

} // namespace

void printSummary(const Options& o, const CaptureFigures& c, const PassFigures* renderOnly)
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double cpu = cpuSecondsOf(self);
    const double rate = c.seconds > 0 ? double(c.rendered) / c.seconds : 0.0;
    std::fprintf(stderr,
                 "qorvelint-capture: %lld frames written to %s%s\n"
                 "  %s;\n"
                 "  %.1f s (the last frame drawn after %.1f s), %.1f frames a second;\n"
                 "  CPU: %.1f s rendering and writing, %.1f s in ffmpeg\n"
                 "  read-back: %s\n",
                 static_cast<long long>(c.written), o.output.c_str(), c.interrupted ? " (interrupted)" : "",
                 renderSizeText(o).c_str(), c.seconds, c.renderedAfter, rate, cpu, c.ffmpegSeconds,
                 readbackName(c.readback).c_str());
    if (!renderOnly)
        return;
    const double renderRate = renderOnly->seconds > 0 ? double(renderOnly->frames) / renderOnly->seconds : 0.0;
    std::fprintf(stderr,
                 "  render only: %lld frames in %.1f s, %.1f frames a second (CPU %.1f s)\n"
                 "  capture:     %lld frames in %.1f s, %.1f frames a second (CPU %.1f s with ffmpeg)\n"
                 "  capture / render only: %.3f\n",
                 static_cast<long long>(renderOnly->frames), renderOnly->seconds, renderRate, renderOnly->cpuSeconds,
                 static_cast<long long>(c.rendered), c.seconds, rate, cpu + c.ffmpegSeconds,
                 renderRate > 0 ? rate / renderRate : 0.0);
}

// What a finished capture cost (summary.h): the time, the rate, the read-back path and its
// share of a frame, the CPU of the capture and of ffmpeg, and with --bench the render-only
// pass beside it.
#include "capture/summary.h"

#include "capture/child.h"
#include "capture/render_size.h"
#include "capture/writer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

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

void printSummary(const Options& o, const CaptureFigures& c, const PassFigures* renderOnly,
                  const PassFigures* renderOnlyRange)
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
    // The frames written alone, each pass timed from the frame before the first to the last
    // (the capture's with its read-back, not the encoding after it), and the share of the
    // averaging and of the read in a frame, against the render-only frame.
    const PassFigures& r = *renderOnlyRange;
    const PassFigures& w = c.range;
    const HeadlessReadbackTimes& t = c.readbackTimes;
    if (r.frames <= 0 || w.frames <= 0 || t.frames <= 0 || r.seconds <= 0 || w.seconds <= 0)
        return;
    const double perFrame = 1000.0 / double(r.frames);
    std::fprintf(stderr,
                 "  the %lld frames written: render only %.1f frames a second (%.2f ms, CPU %.2f ms a frame), "
                 "capture %.1f (%.2f ms, CPU %.2f ms a frame); capture / render only: %.3f\n",
                 static_cast<long long>(r.frames), double(r.frames) / r.seconds, r.seconds * perFrame,
                 r.cpuSeconds * perFrame, double(w.frames) / w.seconds, 1000.0 * w.seconds / double(w.frames),
                 1000.0 * w.cpuSeconds / double(w.frames),
                 (double(w.frames) / w.seconds) / (double(r.frames) / r.seconds));
    const double filter = 1000.0 * t.filterSeconds / double(t.frames), read = 1000.0 * t.readSeconds / double(t.frames);
    const double filterCpu = 1000.0 * t.filterCpu / double(t.frames), readCpu = 1000.0 * t.readCpu / double(t.frames);
    std::fprintf(stderr,
                 "  of a captured frame: %.2f ms (CPU %.2f ms) averaging %s down, %.2f ms (CPU %.2f ms) "
                 "reading it back: together %.1f%% of the render-only frame (CPU %.1f%%)\n",
                 filter, filterCpu, samplesText(o).c_str(), read, readCpu,
                 100.0 * (filter + read) / (r.seconds * perFrame),
                 100.0 * (filterCpu + readCpu) / (r.cpuSeconds * perFrame));
    std::fprintf(stderr, "  the renderer waited for the writer %.2f ms a frame\n",
                 1000.0 * t.waitSeconds / double(t.frames));
    // Where the rest goes: the CPU a captured frame takes beyond the render-only one. Where the
    // renderer already keeps every core busy (llvmpipe does), that time comes off its own, and
    // the rate can be at most the render-only CPU over the two together.
    const double renderCpu = r.cpuSeconds * perFrame;
    const double own = 1000.0 * w.cpuSeconds / double(w.frames) - renderCpu;
    const double encoders = 1000.0 * c.ffmpegSeconds / double(w.frames);
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::fprintf(stderr,
                 "  beyond the render-only frame, CPU a frame: ffmpeg %.2f ms, this process %+.2f ms (read-back, "
                 "conversion, writing); the render-only pass kept %.1f of %ld cores busy, and with all of them "
                 "busy the capture can reach %.3f of its rate\n",
                 encoders, own, r.cpuSeconds / r.seconds, cores,
                 renderCpu / (renderCpu + encoders + std::max(own, 0.0)));
}

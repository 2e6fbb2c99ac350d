// qorvelint-capture: the show rendered off-screen, frame-exact, to a video with its music
// (through the ffmpeg program) or to numbered PNG frames and a WAV file.
//
// The output stays off the renderer's path: frames leave GL through the headless backend's
// read-back (pixel buffer objects, handed over mapped a frame later), and a writer thread turns
// them into what is written (x264's planes, PNG) and hands them and the sound to ffmpeg or the
// files. The renderer waits only when every read-back buffer is still with the writer.
#include "capture/bench.h"
#include "capture/interrupt.h"
#include "capture/options.h"
#include "capture/output.h"
#include "capture/progress.h"
#include "capture/render_size.h"
#include "capture/sound.h"
#include "capture/summary.h"
#include "capture/writer.h"
#include "offscreen/offscreen.h"
#include "platform/headless/headless.h"
#include "platform/headless_gl/readback.h"
#include "window/window.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Capture {
    Output output;
    int64_t firstFrame = 0; // the frames written, of the show's frames from 0
    int64_t lastFrame = 0;  // inclusive
    int64_t rendered = 0;   // show frames rendered, written or not
    int64_t delivered = 0;  // frames handed to the writer
    Progress progress;
    bool failed = false;
    std::string error; // why the renderer stopped
    HeadlessReadback readback = HeadlessReadback::off;
    Sound sound;
    std::vector<uint8_t> soundPending; // sound kept since the last frame handed over
    Writer writer;
    RangeClock range; // with --bench
};

// Frame k shows time k / fps; the frames written are those whose time lies in [from, to). The
// show's own last frame, the first at or after its end, ends it at its length.
void chooseFrames(Capture* c)
{
    const Options& o = c->output.options;
    c->firstFrame = static_cast<int64_t>(std::ceil(o.from * o.fps - 1e-9));
    c->lastFrame = static_cast<int64_t>(std::ceil(o.to * o.fps - 1e-9)) - 1;
    c->sound.keepFrom = soundFrameAfter(c->firstFrame - 1, o.fps);
    c->sound.keepTo = soundFrameAfter(c->lastFrame, o.fps);
}

OffscreenOptions showOptions(const Options& o)
{
    OffscreenOptions show;
    show.width = o.width;
    show.height = o.height;
    show.fps = o.fps;
    show.sound = o.audio;
    show.supersample = o.supersample;
    return show;
}

// Sound kept between two frames handed over: a frame's share, and one more while the first
// frame's copy is under way.
size_t soundBytesPerFrame(const Options& o) { return o.audio ? (size_t(std::ceil(audioRate / o.fps)) + 1) * 4 * 3 : 0; }

// Read-back, on the GL thread: the frame, still in its read-back buffer, goes to the writer with
// the sound kept since the last one.
bool onPixels(const HeadlessFrame& frame, void* user)
{
    auto* c = static_cast<Capture*>(user);
    FrameSlot* s = takeFreeSlot(&c->writer.queue);
    if (!s)
        return false;
    s->bottomUpBgra = frame.bottomUpBgra;
    s->buffer = frame.buffer;
    s->audio.swap(c->soundPending);
    c->soundPending.clear();
    s->number = c->delivered++;
    submitSlot(&c->writer.queue, s);
    return true;
}

bool stop(Capture* c, const char* why)
{
    c->error = why;
    c->failed = true;
    return false;
}

// After each show frame: the device's sound moved on and kept, the picture queued for read-back
// once the range has begun.
bool onFrame(int64_t frame, float t, void* user)
{
    auto* c = static_cast<Capture*>(user);
    const Options& o = c->output.options;
    c->rendered = frame + 1;
    const bool keep = frame >= c->firstFrame;
    if (o.audio && !playFrameAudio(&c->sound, o.fps, frame, keep ? &c->soundPending : nullptr))
        return stop(c, "the music player stopped rendering");
    const bool last = frame >= c->lastFrame || interrupted();
    if (keep) {
        if (c->readback == HeadlessReadback::off)
            c->readback = headlessStartReadback(readbackBuffers, onPixels, c);
        if (!headlessQueueReadback() || (last && !headlessFinishReadback()))
            return stop(c, "the frames could not be read back");
    }
    if (o.bench && frame + 1 == c->firstFrame)
        startRangeClock(&c->range);
    if (o.bench && last)
        stopRangeClock(&c->range, frame + 1 - c->firstFrame);
    showProgress(&c->progress, frame, t, last);
    return !last;
}

// Renders the show with sound, handing the frames in range to the writer; returns the show's
// exit code.
int render(Capture* c)
{
    const Options& o = c->output.options;
    c->soundPending.reserve(soundBytesPerFrame(o));
    startWriter(&c->writer, &c->output, soundBytesPerFrame(o));
    c->progress = startProgress(o.bench ? "capture " : "", c->lastFrame + 1, renderSizeText(o));
    if (o.audio)
        headlessSetAudioAvailable(true);
    headlessTimeReadback(o.bench);
    startRangeClock(&c->range);
    return renderShowOffscreen(showOptions(o), onFrame, c);
}

// Says why the frames stopped; false when they did before the end.
bool reportStop(const Capture& c)
{
    if (!c.writer.error.empty())
        std::fprintf(stderr, "%sqorvelint-capture: %s\n", afterProgress(c.progress), c.writer.error.c_str());
    else if (c.failed)
        std::fprintf(stderr, "%sqorvelint-capture: %s\n", afterProgress(c.progress), c.error.c_str());
    return c.writer.error.empty() && !c.failed;
}

} // namespace

int main(int argc, char** argv)
{
    Capture c;
    int code = 0;
    if (!parseArguments(argc, argv, &c.output.options, &code))
        return code;
    const Options& o = c.output.options;
    if (!prepareOutput(o))
        return 1;
    chooseFrames(&c);
    catchInterrupt();

    PassFigures renderOnly, renderOnlyRange;
    int passCode = 1;
    // Until the output is open a stop leaves nothing behind, not even the directory made for it.
    if (o.bench &&
        !renderOnlyPass(o, c.firstFrame, c.lastFrame, showOptions(o), &renderOnly, &renderOnlyRange, &passCode)) {
        discardPreparedOutput(o);
        return interrupted() ? 130 : passCode; // the pass said why
    }
    // Without GL nothing is started and no file is made: the show's own message says what is missing.
    if (!headlessInitGl(16, 16)) {
        discardPreparedOutput(o);
        fatalError("Failed to Create OpenGL Rendering Context.");
    }
    if (!renderSizeFits(o)) {
        discardPreparedOutput(o);
        return 2;
    }
    if (!openOutput(&c.output))
        return 1;

    const int showCode = render(&c);
    CaptureFigures figures;
    figures.renderedAfter = secondsSince(c.progress.started);
    stopWriter(&c.writer);
    const bool rendered = reportStop(c) && showCode == 0;
    if (!finishOutput(&c.output, rendered))
        return 1;

    figures.written = c.writer.written;
    figures.rendered = c.rendered;
    figures.seconds = secondsSince(c.progress.started);
    figures.ffmpegSeconds = ffmpegSeconds(c.output);
    figures.readback = c.readback;
    figures.readbackTimes = headlessReadbackTimes();
    figures.range = c.range.figures;
    figures.interrupted = interrupted();
    printSummary(o, figures, o.bench && !interrupted() ? &renderOnly : nullptr, &renderOnlyRange);
    return interrupted() ? 130 : 0;
}

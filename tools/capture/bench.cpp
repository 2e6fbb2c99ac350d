// The render-only pass of --bench (bench.h): the same show and range with no read-back and no
// output, each frame finished as a read-back would finish it, in a forked child whose rates
// come back through a pipe, and the clocks (wall and CPU) that time a range of frames.
#include "capture/bench.h"

#include "capture/child.h"
#include "capture/interrupt.h"
#include "capture/progress.h"
#include "capture/render_size.h"
#include "capture/sound.h"
#include "platform/headless/headless.h"
#include "platform/headless_gl/readback.h"
#include "window/window.h"

#include <cerrno>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Shared state of one render-only run, handed to the frame callback through its user pointer.
struct RenderOnly {
    const Options* options = nullptr;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;
    RangeClock range;
    Sound sound;
    Progress progress;
    bool failed = false;
};

// Called after each rendered frame. A failure to play the frame's audio marks the run failed and
// stops rendering. Returning false stops rendering after the last frame or on an interrupt.
bool onRenderOnlyFrame(int64_t frame, float t, void* user)
{
    auto* r = static_cast<RenderOnly*>(user);
    headlessFinishDrawing();
    if (r->options->audio && !playFrameAudio(&r->sound, r->options->fps, frame, nullptr)) {
        r->failed = true;
        return false;
    }
    const bool last = frame >= r->lastFrame || interrupted();
    // The range starts at the end of the frame before the first one. With firstFrame 100, the
    // clock restarts after frame 99 and stops after frame 199, with 200 − 100 = 100 frames. With
    // firstFrame 0 this never matches, and the start made before rendering stands.
    if (frame + 1 == r->firstFrame)
        startRangeClock(&r->range);
    if (last)
        stopRangeClock(&r->range, frame + 1 - r->firstFrame);
    showProgress(&r->progress, frame, t, last);
    return !last;
}

// The child: renders, says why it failed, and sends its figures up the pipe.
[[noreturn]] void renderOnlyChild(const Options& o, int64_t firstFrame, int64_t lastFrame, const OffscreenOptions& show,
                                  int out)
{
    // Only a context is needed, so 16×16 is enough. Exit code 2 tells the parent the picture is
    // too large.
    if (!headlessInitGl(16, 16))
        fatalError("Failed to Create OpenGL Rendering Context.");
    if (!renderSizeFits(o))
        _exit(2);
    RenderOnly r;
    r.options = &o;
    r.firstFrame = firstFrame;
    r.lastFrame = lastFrame;
    r.progress = startProgress("render  ", lastFrame + 1, renderSizeText(o));
    startRangeClock(&r.range);
    if (o.audio)
        headlessSetAudioAvailable(true);
    const int code = renderShowOffscreen(show, onRenderOnlyFrame, &r);
    // The CPU time of the whole pass is left at 0; the parent fills it in from the child's usage
    // reported by wait4.
    const PassFigures f[2] = {{lastFrame + 1, secondsSince(r.progress.started), 0}, r.range.figures};
    const bool ok = code == 0 && !r.failed && !interrupted();
    if (!ok && !interrupted())
        std::fprintf(stderr, "%sqorvelint-capture: the render-only pass failed%s\n", afterProgress(r.progress),
                     r.failed ? ": the music player stopped rendering" : "");
    // The raw structs go straight into the pipe, which is valid because the parent is the same
    // program reading the same layout. A failed child writes nothing.
    if (ok && write(out, f, sizeof f) != sizeof f)
        _exit(1);
    // _exit skips the exit handlers and the stdio buffers copied from the parent.
    _exit(ok ? 0 : 1);
}

} // namespace

// RUSAGE_SELF counts every thread of this process, but not its children.
void startRangeClock(RangeClock* c)
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    c->wallStart = std::chrono::steady_clock::now();
    c->cpuStart = cpuSecondsOf(self);
}

void stopRangeClock(RangeClock* c, int64_t frames)
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    c->figures = {frames, secondsSince(c->wallStart), cpuSecondsOf(self) - c->cpuStart};
}

bool renderOnlyPass(const Options& o, int64_t firstFrame, int64_t lastFrame, const OffscreenOptions& show,
                    PassFigures* figures, PassFigures* range, int* exitCode)
{
    *exitCode = 1;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // Flushed before fork, so buffered output is not printed a second time by the child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(fds[0]);
        renderOnlyChild(o, firstFrame, lastFrame, show, fds[1]);
    }
    passInterruptTo(pid);
    // The parent's copy of the write end must be closed, or a child that writes nothing would
    // leave the read waiting forever instead of getting end-of-file.
    close(fds[1]);
    PassFigures f[2];
    ssize_t got;
    do
        got = read(fds[0], f, sizeof f);
    while (got < 0 && errno == EINTR);
    close(fds[0]);
    int status = 0;
    rusage childUsage{};
    // Retried on EINTR. The child's rusage gives its CPU time for the whole pass.
    while (wait4(pid, &status, 0, &childUsage) < 0 && errno == EINTR) { }
    f[0].cpuSeconds = cpuSecondsOf(childUsage);
    passInterruptTo(0);
    // Exit code 2 is passed on even though the pass still counts as failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        *exitCode = 2;
    // Success needs both the complete figures and a normal exit with status 0.
    if (got != sizeof f || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    *figures = f[0];
    *range = f[1];
    return true;
}

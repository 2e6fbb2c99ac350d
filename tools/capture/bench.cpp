#include "capture/bench.h"

#include "capture/child.h"
#include "capture/interrupt.h"
#include "capture/progress.h"
#include "capture/render_size.h"
#include "capture/sound.h"
#include "platform/headless/headless.h"
#include "window/window.h"

#include <cerrno>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct RenderOnly {
    const Options* options = nullptr;
    int64_t lastFrame = 0;
    Sound sound;
    Progress progress;
    bool failed = false;
};

bool onRenderOnlyFrame(int64_t frame, float t, void* user)
{
    auto* r = static_cast<RenderOnly*>(user);
    if (r->options->audio && !playFrameAudio(&r->sound, r->options->fps, frame, nullptr)) {
        r->failed = true;
        return false;
    }
    const bool last = frame >= r->lastFrame || interrupted();
    showProgress(&r->progress, frame, t, last);
    return !last;
}

// The child: renders, says why it failed, and sends its figures up the pipe.
[[noreturn]] void renderOnlyChild(const Options& o, int64_t lastFrame, const OffscreenOptions& show, int out)
{
    if (!headlessInitGl(16, 16))
        fatalError("Failed to Create OpenGL Rendering Context.");
    if (!renderSizeFits(o))
        _exit(2);
    RenderOnly r;
    r.options = &o;
    r.lastFrame = lastFrame;
    r.progress = startProgress("render  ", lastFrame + 1, renderSizeText(o));
    if (o.audio)
        headlessSetAudioAvailable(true);
    const int code = renderShowOffscreen(show, onRenderOnlyFrame, &r);
    PassFigures f{lastFrame + 1, secondsSince(r.progress.started)};
    const bool ok = code == 0 && !r.failed && !interrupted();
    if (!ok && !interrupted())
        std::fprintf(stderr, "%sqorvelint-capture: the render-only pass failed%s\n", afterProgress(r.progress),
                     r.failed ? ": the music player stopped rendering" : "");
    if (ok && write(out, &f, sizeof f) != sizeof f)
        _exit(1);
    _exit(ok ? 0 : 1);
}

} // namespace

bool renderOnlyPass(const Options& o, int64_t lastFrame, const OffscreenOptions& show, PassFigures* figures,
                    int* exitCode)
{
    *exitCode = 1;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(fds[0]);
        renderOnlyChild(o, lastFrame, show, fds[1]);
    }
    passInterruptTo(pid);
    close(fds[1]);
    PassFigures f;
    ssize_t got;
    do
        got = read(fds[0], &f, sizeof f);
    while (got < 0 && errno == EINTR);
    close(fds[0]);
    int status = 0;
    rusage childUsage{};
    while (wait4(pid, &status, 0, &childUsage) < 0 && errno == EINTR) { }
    f.cpuSeconds = cpuSecondsOf(childUsage);
    passInterruptTo(0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        *exitCode = 2;
    if (got != sizeof f || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    *figures = f;
    return true;
}

// The show rendered off-screen: the real runShow on the headless backend, its dialog answered
// (windowed, the default resolution, sound as asked), the picture at the size asked, and the
// clock moved on by each presented frame at the frame rate asked, so a frame's time does
// not depend on how long it took. Needs the headless backend linked; the callback sees show
// frames only (the loading frames come before the clock starts). One run at a time.
#include "offscreen/offscreen.h"

#include "platform/headless/headless.h"
#include "platform/settings_dialog.h"
#include "shell/shell.h"

namespace {
struct Run {
    OffscreenFrameFn onFrame;
    void* user;
    int64_t showFrames;
};

bool presented(uint64_t, void* data)
{
    auto* run = static_cast<Run*>(data);
    // Loading frames come before the clock starts; they are not part of the show's picture.
    if (!clockStarted())
        return true;
    const int64_t frame = run->showFrames++;
    return run->onFrame ? run->onFrame(frame, showTime(), run->user) : true;
}
}

int renderShowOffscreen(const OffscreenOptions& options, OffscreenFrameFn onFrame, void* user)
{
    static Run run;
    run = {onFrame, user, 0};
    // The settings word asks for a window; the headless backend draws at the size we want.
    headlessSetDialogResult(settingsWordForOk(defaultResolutionIndex, false, options.sound));
    headlessSetWindowSize(options.width, options.height);
    headlessSetSupersample(options.supersample);
    headlessSetTicks(0);
    headlessSetFrameRate(options.fps);
    headlessSetFrameCallback(presented, &run);
    return runShow();
}

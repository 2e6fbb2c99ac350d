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

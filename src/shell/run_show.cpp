// The run sequence: the settings dialog, the window, the loading with its screen, the music
// opened and loaded (sound on), the schedule registered, the clock and the music started,
// then the frame loop (reset, fade, timeline, present) until 142 s or a key, and the way
// down in reverse. Needs one backend of platform/platform.h; a failure on the way up ends
// in fatalError with the show's message, a cancelled dialog returns 0, no display returns 1.
// No frame-rate limit: the loop runs as fast as the GL lets it.
#include "gfx/loading_screen.h"
#include "gfx/texture_bank.h"
#include "music/music.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "timeline/timeline.h"
#include "window/window.h"

#include "embedded.h"

namespace {
uint32_t optionFlags = 0;
}

int runShow()
{
    optionFlags = 0;
    // No dialog at all (no display to show it on) is a failure, said so, unlike a cancel, which
    // leaves the word 0 and ends quietly.
    if (!platformSettingsDialog(&optionFlags)) {
        platformErrorBox("qorvelint",
                         "no display to show the settings dialog on (DISPLAY is not set or cannot be opened).\n"
                         "To get the show as a video without a display, use qorvelint-capture, e.g.\n"
                         "`qorvelint-capture show.mp4` (or scripts/run from the source tree, which does that\n"
                         "when there is no display).\n");
        return 1;
    }
    if (optionFlags == 0)
        return 0;
    const ShowSettings settings = decodeOptionFlags(optionFlags);

    openShowWindow(settings.fullscreen, settings.width, settings.height);
    // The pictures are built in; one that does not decode means a damaged build.
    if (!loadShowResources(drawLoadingScreen))
        fatalError(textureLoadError());

    Module* module = nullptr;
    if (settings.sound) {
        const EmbeddedAsset* song = embeddedAsset("song.xm");
        if (song)
            setMemorySong(song->data, song->size);
        setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
        if (!openOutput(44100))
            fatalError("Couldn't initialize soundcard.");
        module = loadModule(0, nullptr);
        if (!module)
            fatalError("Couldn't load module.");
    }

    platformSleep(100);
    fadeFrame(0.33f);
    registerShowSchedule();
    startClock();
    // Play buffers or a streaming thread that cannot be had end the show like a missing device.
    if (module && !play(module))
        fatalError("Couldn't initialize soundcard.");

    for (;;) {
        const float t = showTime();
        logFrameTime(t);
        resetFrameState();
        fadeFrame(0.5f);
        runTimeline(t, 0);
        presentFrame();
        if (quitRequested() || !(t < showLength))
            break;
    }
    closeFrameLog();

    if (module) {
        freeModule(module);
        closeOutput();
    }
    freeTimeline();
    closeShowWindow();
    return 0;
}

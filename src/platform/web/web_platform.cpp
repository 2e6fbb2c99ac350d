// Platform: web browsers (WebAssembly through emscripten).
// The window is a canvas with a WebGL context, drawn through the gl11 library; the settings
// dialog is a page form built from the shared control table; sound is Web Audio. The page
// side of every call lives in page/ (the QV object); this file is the C++ half. The numbers
// both halves use are in page_constants.h and settings_dialog.h, written into the page script
// by the build.
//
// The blocking run sequence stays as it is: with Asyncify, every swap yields to the browser
// (at the display's frame rate) and resumes where it was. There are no threads, so the page
// needs no cross-origin isolation and runs from any static host.
//
// Sound: the desktop's player thread becomes the audio worklet itself, which runs a copy of
// the player (qorvelint-music.wasm, see src/shell/main/music_worklet.cpp) and renders each block
// when Web Audio asks for it. The sound device here is thus one that plays the song by
// itself: platformAudioPlayLoop hands it the song instead of the ring, and its position
// stays 0, so the program's streaming thread (a fiber with a turn at every swap and sleep)
// finds no block to render and the main thread only draws. A long task or a hidden tab
// holds the picture up, never the music; when the page runs again the show's clock and the
// music are both at the wall clock's time.
//
// Limitations: the show runs at the display's frame rate, not as fast as it can. Sound
// needs a secure page (an audio worklet).
// Depends on: emscripten 3.1 (Asyncify, fibers, the WebGL context API), page/.
#include "embedded.h"
#include "gl11/gl11.h"
#include "platform/platform.h"
#include "platform/settings_dialog.h"
#include "platform/web/page_constants.h"

#include <emscripten.h>
#include <emscripten/fiber.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <cstring>

// ---- the page side (page/) -------------------------------------------------------------

// clang-format off
EM_JS(void, qvDialogBegin, (const char* caption, int w, int h), {
    QV.dialogBegin(UTF8ToString(caption), w, h);
});
EM_JS(void, qvDialogControl, (int cls, int id, const char* text, int x, int y, int w, int h, unsigned style), {
    QV.dialogControl(cls, id, UTF8ToString(text), x, y, w, h, style);
});
EM_JS(void, qvDialogListEntry, (const char* text, int selected), {
    QV.dialogListEntry(UTF8ToString(text), selected != 0);
});
// Shows the form and waits for OK or cancel: dialogAnswer::cancel, else the list selection
// with a bit for each box checked (page_constants.h).
EM_JS(int, qvDialogRun, (), {
    return Asyncify.handleSleep(function(wakeUp) { QV.dialogRun(wakeUp); });
});
EM_JS(int, qvOpenCanvas, (int fullscreen, int width, int height), {
    return QV.openCanvas(fullscreen != 0, width, height);
});
EM_JS(void, qvCloseCanvas, (), { QV.closeCanvas(); });
EM_JS(int, qvScreenWidth, (), { return screen.width | 0; });
EM_JS(int, qvScreenHeight, (), { return screen.height | 0; });
EM_JS(double, qvNow, (), { return performance.now(); });
// Lets the browser show the frame (and run its events) before the next one is drawn.
EM_JS(void, qvYieldFrame, (int frameNumber), {
    return Asyncify.handleSleep(function(wakeUp) { QV.yieldFrame(frameNumber, wakeUp); });
});
EM_JS(int, qvTakeEvent, (), { return QV.takeEvent(); });
EM_JS(int, qvContextLost, (), { return QV.contextLost ? 1 : 0; });
EM_JS(void, qvExiting, (int code), { QV.onExit(code); });
EM_JS(void, qvSetLastError, (const char* text), { QV.lastError = UTF8ToString(text); });
EM_JS(void, qvLastErrorText, (char* out, int size), { stringToUTF8(QV.lastError || "", out, size); });
EM_JS(void, qvErrorBox, (const char* caption, const char* text), {
    return Asyncify.handleSleep(function(wakeUp) {
        QV.errorBox(UTF8ToString(caption), UTF8ToString(text), wakeUp);
    });
});
EM_JS(int, qvAudioOpen, (int rate), {
    return Asyncify.handleSleep(function(wakeUp) { QV.audioOpen(rate, wakeUp); });
});
EM_JS(void, qvAudioStartSong, (const void* song, unsigned bytes), { QV.audioStartSong(song, bytes >>> 0); });
EM_JS(void, qvAudioReset, (), { QV.audioReset(); });
EM_JS(void, qvAudioClose, (), { QV.audioClose(); });
// Test hooks from the page's address (page/hooks.js): a clock that moves by frames (fps 0: the
// wall clock) and a picture size that overrides the one asked for.
EM_JS(double, qvFrameClockFps, (), { return QV.hooks.fps; });
EM_JS(double, qvFrameClockTicks, (), { return QV.clockTicks(); });
EM_JS(int, qvForcedWidth, (), { return QV.hooks.width; });
EM_JS(int, qvForcedHeight, (), { return QV.hooks.height; });
// clang-format on

// ---- time -----------------------------------------------------------------------------

namespace {
uint64_t framesPresented = 0;
int pictureWidth = 0;
int pictureHeight = 0;
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE glContext = 0;

// The streaming thread as a fiber.
struct Fiber {
    emscripten_fiber_t context;
    void (*fn)(void*);
    void* arg;
    bool finished;
    char* cStack;
    char* asyncStack;
};
emscripten_fiber_t mainFiber;
char mainAsyncStack[64 * 1024];
bool mainFiberReady = false;
Fiber* running = nullptr; // the fiber being run, if any
Fiber* streaming = nullptr;

constexpr size_t fiberCStack = 256 * 1024;
constexpr size_t fiberAsyncStack = 64 * 1024;

void yieldToMain()
{
    Fiber* self = running;
    running = nullptr;
    emscripten_fiber_swap(&self->context, &mainFiber);
}

// One turn of the streaming fiber: it runs until it sleeps or ends.
void runStreamingTurn()
{
    if (!streaming || streaming->finished || running)
        return;
    running = streaming;
    emscripten_fiber_swap(&mainFiber, &streaming->context);
}

void fiberEntry(void* data)
{
    auto* f = static_cast<Fiber*>(data);
    f->fn(f->arg);
    f->finished = true;
    // A fiber never returns: it waits to be released by platformJoinThread.
    for (;;)
        yieldToMain();
}
}

uint32_t platformTicks()
{
    if (qvFrameClockFps() > 0)
        return static_cast<uint32_t>(static_cast<uint64_t>(qvFrameClockTicks()));
    return static_cast<uint32_t>(static_cast<uint64_t>(qvNow()));
}

void platformSleep(uint32_t milliseconds)
{
    if (running) {
        // The streaming fiber's pause between polls: the main fiber carries on.
        yieldToMain();
        return;
    }
    runStreamingTurn();
    emscripten_sleep(milliseconds);
}

// ---- errors and process -----------------------------------------------------------------

namespace {
char lastErrorText[256];
}

// The browser has no error codes; what it has is a reason in words.
int platformLastError() { return 0; }

const char* platformLastErrorText()
{
    qvLastErrorText(lastErrorText, sizeof lastErrorText);
    return lastErrorText;
}

void platformErrorBox(const char* caption, const char* text) { qvErrorBox(caption, text); }

// The page is told first: emscripten calls its exit handler only when nothing keeps the
// runtime alive, which an exit from inside a resumed wait (the lost-context box) may not be.
void platformExit(int code)
{
    qvExiting(code);
    std::exit(code);
}

// ---- settings dialog ----------------------------------------------------------------------

bool platformSettingsDialog(uint32_t* optionFlags)
{
    const DialogTemplate& t = settingsDialogTemplate;
    qvDialogBegin(t.caption, dialogUnitsToPixelsX(t.w), dialogUnitsToPixelsY(t.h));
    for (const DialogControl& c : settingsDialogControls) {
        qvDialogControl(static_cast<int>(c.cls), c.id, c.text, dialogUnitsToPixelsX(c.x), dialogUnitsToPixelsY(c.y),
                        dialogUnitsToPixelsX(c.w), dialogUnitsToPixelsY(c.h), c.style);
        if (c.cls == DialogControlClass::listBox) {
            int index = 0;
            for (const char* text : resolutionListTexts)
                qvDialogListEntry(text, index++ == defaultResolutionIndex);
        }
    }
    const int answer = qvDialogRun();
    if (answer == dialogAnswer::cancel) {
        *optionFlags = 0;
        return true;
    }
    *optionFlags = settingsWordForOk(answer & dialogAnswer::listMask, (answer & dialogAnswer::fullscreen) != 0,
                                     (answer & dialogAnswer::sound) != 0);
    return true;
}

// ---- window and GL context ------------------------------------------------------------------

namespace {
// The canvas's drawing buffer is not the picture's size: it has the screen's density, capped
// by the device pixels the canvas covers (page/stage.js), and it changes with the view (a
// rotation, a resize, full screen). gl11 scales the show's viewport, in picture pixels, to it.
void followDrawingBuffer()
{
    int bufferWidth = pictureWidth;
    int bufferHeight = pictureHeight;
    emscripten_webgl_get_drawing_buffer_size(glContext, &bufferWidth, &bufferHeight);
    gl11SetPixelScale(static_cast<float>(bufferWidth) / static_cast<float>(pictureWidth),
                      static_cast<float>(bufferHeight) / static_cast<float>(pictureHeight));
}
}

PlatformWindowResult platformOpenWindow(bool fullscreen, int width, int height)
{
    if (qvForcedWidth() > 0 && qvForcedHeight() > 0) {
        width = qvForcedWidth();
        height = qvForcedHeight();
    }
    if (!qvOpenCanvas(fullscreen, width, height))
        return PlatformWindowResult::classFailed;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // The show never reads destination alpha; an opaque canvas keeps the page out of it.
    attributes.alpha = false;
    attributes.depth = true;
    attributes.stencil = false;
    attributes.antialias = false;
    // No colour clear between frames: the fade leaves trails of the previous picture.
    attributes.preserveDrawingBuffer = true;
    attributes.majorVersion = 1;
    glContext = emscripten_webgl_create_context("#qv-canvas", &attributes);
    if (glContext <= 0 || emscripten_webgl_make_context_current(glContext) != EMSCRIPTEN_RESULT_SUCCESS) {
        qvSetLastError("This browser gives the page no WebGL.\n"
                       "Turn on WebGL (hardware acceleration) in the browser's settings, or open the "
                       "page in another browser.");
        return PlatformWindowResult::contextFailed;
    }
    if (!gl11Init()) {
        qvSetLastError("WebGL would not build the show's shaders.");
        return PlatformWindowResult::contextFailed;
    }
    pictureWidth = width;
    pictureHeight = height;
    followDrawingBuffer();
    framesPresented = 0;
    return PlatformWindowResult::ok;
}

void platformPictureSize(int* width, int* height)
{
    *width = pictureWidth;
    *height = pictureHeight;
}

void platformScreenSize(int* width, int* height)
{
    *width = qvScreenWidth();
    *height = qvScreenHeight();
}

void platformSwapBuffers()
{
    ++framesPresented;
    // The streaming fiber's turn, then the browser's: it shows the frame and runs events.
    runStreamingTurn();
    qvYieldFrame(static_cast<int>(framesPresented));
    if (glContext > 0)
        followDrawingBuffer();
}

PlatformEvent platformPollEvent()
{
    // A lost context comes before any key: the window layer ends the show on it.
    if (qvContextLost()) {
        qvSetLastError("The browser took the page's WebGL away (the graphics driver was reset, "
                       "or too many pages use WebGL).\n"
                       "Reload the page to see the show again.");
        return PlatformEvent::contextLost;
    }
    switch (qvTakeEvent()) {
    case pageEvent::keyDown: return PlatformEvent::keyDown;
    case pageEvent::closeRequested: return PlatformEvent::closeRequested;
    case pageEvent::other: return PlatformEvent::other;
    default: return PlatformEvent::none;
    }
}

void platformCloseWindow()
{
    if (glContext > 0) {
        gl11Shutdown();
        emscripten_webgl_make_context_current(0);
        emscripten_webgl_destroy_context(glContext);
        glContext = 0;
    }
    qvCloseCanvas();
}

// ---- audio device -------------------------------------------------------------------------

bool platformAudioOpen(uint32_t rate) { return qvAudioOpen(static_cast<int>(rate)) != 0; }

// The ring stays unplayed: the worklet renders the same song from its start itself.
void platformAudioPlayLoop(const void*, uint32_t)
{
    const EmbeddedAsset* song = embeddedAsset("song.xm");
    if (song)
        qvAudioStartSong(song->data, static_cast<unsigned>(song->size));
}

// Always 0: the program's streaming thread has nothing to render for this device.
uint32_t platformAudioPosition() { return 0; }

void platformAudioReset() { qvAudioReset(); }

void platformAudioClose() { qvAudioClose(); }

// ---- threads ----------------------------------------------------------------------------

struct PlatformThread {
    Fiber fiber;
};

PlatformThread* platformStartThread(void (*fn)(void*), void* arg)
{
    if (streaming)
        return nullptr; // one streaming thread at a time is all the show needs
    if (!mainFiberReady) {
        emscripten_fiber_init_from_current_context(&mainFiber, mainAsyncStack, sizeof mainAsyncStack);
        mainFiberReady = true;
    }
    auto* t = new PlatformThread;
    Fiber& f = t->fiber;
    f.fn = fn;
    f.arg = arg;
    f.finished = false;
    f.cStack = static_cast<char*>(std::malloc(fiberCStack));
    f.asyncStack = static_cast<char*>(std::malloc(fiberAsyncStack));
    emscripten_fiber_init(&f.context, fiberEntry, &f, f.cStack, fiberCStack, f.asyncStack, fiberAsyncStack);
    streaming = &f;
    return t;
}

void platformJoinThread(PlatformThread* thread)
{
    if (!thread)
        return;
    Fiber& f = thread->fiber;
    while (!f.finished)
        platformSleep(5);
    if (streaming == &f)
        streaming = nullptr;
    std::free(f.cStack);
    std::free(f.asyncStack);
    delete thread;
}

// Platform: Linux desktop, SDL2.
// Window and GL: an SDL2 window with a compatibility-profile context, double buffered,
// 16-bit depth. Full screen switches to the exact 32-bit mode of the chosen size when the
// display has one; otherwise the desktop mode stays and the picture, drawn at the chosen
// size into an off-screen framebuffer, is scaled as large as fits with its own shape and
// centred between black bars when presented. Without framebuffer objects the window is
// the chosen size at the screen's top-left and the picture is not scaled.
// Keys: as the Windows program sees them; F10 and keys with Alt are system keys, which do
// not count as a key press.
// Audio: the SDL audio callback copies from the caller's ring in order and counts the
// bytes it handed out; that count is the play position.
// Limitations: one window, one audio device; thread priority is a request the system may
// refuse without privileges. The settings dialog is in fltk_dialog.cpp.
// Depends on: SDL2, libGL.
#include "platform/platform.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
SDL_Window* window = nullptr;
SDL_GLContext glContext = nullptr;
bool videoStarted = false;
// SDL's words for the last failure this backend reported; empty after a success.
char failureText[512] = "";

void clearFailure() { failureText[0] = '\0'; }

void recordFailure() { SDL_strlcpy(failureText, SDL_GetError(), sizeof failureText); }

// Scaled full screen: the show draws into this framebuffer at its own size.
GLuint scaleFramebuffer = 0;
GLuint scaleColour = 0;
GLuint scaleDepth = 0;
int pictureWidth = 0;
int pictureHeight = 0;

PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;

bool startVideo()
{
    if (videoStarted)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    videoStarted = true;
    return true;
}

// Framebuffer objects with blits: GL 3.0, or the ARB extension on older contexts.
bool framebuffersAvailable()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return (version && std::atoi(version) >= 3) || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object");
}

bool createScaleFramebuffer(int width, int height)
{
    if (!framebuffersAvailable())
        return false;
    genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glGenFramebuffers"));
    bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(SDL_GL_GetProcAddress("glGenRenderbuffers"));
    bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(SDL_GL_GetProcAddress("glBindRenderbuffer"));
    renderbufferStorage =
        reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(SDL_GL_GetProcAddress("glRenderbufferStorage"));
    framebufferRenderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(SDL_GL_GetProcAddress("glFramebufferRenderbuffer"));
    checkFramebufferStatus =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(SDL_GL_GetProcAddress("glCheckFramebufferStatus"));
    blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
    deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
    deleteRenderbuffers =
        reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteRenderbuffers"));
    if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer || !renderbufferStorage ||
        !framebufferRenderbuffer || !checkFramebufferStatus || !blitFramebuffer || !deleteFramebuffers ||
        !deleteRenderbuffers)
        return false;
    genFramebuffers(1, &scaleFramebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, scaleFramebuffer);
    genRenderbuffers(1, &scaleColour);
    bindRenderbuffer(GL_RENDERBUFFER, scaleColour);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaleColour);
    genRenderbuffers(1, &scaleDepth);
    bindRenderbuffer(GL_RENDERBUFFER, scaleDepth);
    renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaleDepth);
    if (checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        bindFramebuffer(GL_FRAMEBUFFER, 0);
        deleteFramebuffers(1, &scaleFramebuffer);
        scaleFramebuffer = 0;
        return false;
    }
    return true;
}

// What Windows delivers as a system key (WM_SYSKEYDOWN) rather than a key press: F10, and
// any key while Alt is held, Alt itself included. Those go to the system there and do not
// end the show, so Alt+Tab away from a windowed show leaves it running.
bool isSystemKey(const SDL_Keysym& key)
{
    if (key.sym == SDLK_F10 || key.sym == SDLK_LALT || key.sym == SDLK_RALT)
        return true;
    return (key.mod & KMOD_ALT) != 0;
}

// The exact 32-bit mode of that size on the window's display, if there is one.
bool findExactMode(int width, int height, SDL_DisplayMode* found)
{
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            break;
        if (mode.w == width && mode.h == height && SDL_BYTESPERPIXEL(mode.format) == 4) {
            *found = mode;
            return true;
        }
    }
    return false;
}
}

uint32_t platformTicks() { return SDL_GetTicks(); }

void platformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

// SDL reports its failures in words only; errno at that point belongs to whatever last set it.
int platformLastError() { return 0; }

const char* platformLastErrorText() { return failureText; }

void platformErrorBox(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s", caption, text);
    std::fflush(stderr);
    // Shown on the display when there is one; standard error has it either way.
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

void platformExit(int code)
{
    // Leaving a changed display mode behind would strand the desktop; SDL_Quit restores it.
    if (videoStarted)
        SDL_Quit();
    std::_Exit(code);
}

void platformScreenSize(int* width, int* height)
{
    SDL_DisplayMode desktop;
    if (startVideo() && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        *width = desktop.w;
        *height = desktop.h;
    } else {
        *width = 0;
        *height = 0;
    }
}

PlatformWindowResult platformOpenWindow(bool fullscreen, int width, int height)
{
    clearFailure();
    if (!startVideo()) {
        recordFailure();
        return PlatformWindowResult::classFailed;
    }
    // No OpenGL on this display at all (no GLX, no driver): the context is what fails.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        recordFailure();
        return PlatformWindowResult::contextFailed;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    bool scaled = false;
    if (fullscreen) {
        SDL_DisplayMode mode;
        if (findExactMode(width, height, &mode)) {
            window = SDL_CreateWindow("crap", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN);
            if (window)
                SDL_SetWindowDisplayMode(window, &mode);
        } else {
            // Created at the desktop's size so that it covers the screen even where no
            // window manager is there to honour the full-screen request.
            int screenW = 0, screenH = 0;
            platformScreenSize(&screenW, &screenH);
            // Hidden until we know whether the picture can be scaled.
            window = SDL_CreateWindow("crap", 0, 0, screenW > 0 ? screenW : width, screenH > 0 ? screenH : height,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP |
                                          SDL_WINDOW_HIDDEN);
            scaled = true;
        }
    } else {
        int screenW = 0, screenH = 0;
        platformScreenSize(&screenW, &screenH);
        // Centred; halving rounds down, so a window larger than the screen overhangs evenly.
        const int left = (screenW - width) >> 1;
        const int top = (screenH - height) >> 1;
        window = SDL_CreateWindow("crap", left, top, width, height, SDL_WINDOW_OPENGL);
    }
    if (!window) {
        recordFailure();
        // No GL visual is a context failure; no window even without GL is a window failure.
        SDL_Window* plain = SDL_CreateWindow("crap", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (!plain)
            return PlatformWindowResult::classFailed;
        SDL_DestroyWindow(plain);
        return PlatformWindowResult::contextFailed;
    }
    glContext = SDL_GL_CreateContext(window);
    if (!glContext || SDL_GL_MakeCurrent(window, glContext) != 0) {
        recordFailure();
        SDL_DestroyWindow(window);
        window = nullptr;
        return PlatformWindowResult::contextFailed;
    }
    if (scaled) {
        int drawableW = 0, drawableH = 0;
        SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
        // Only worth the detour when the screen really differs from the chosen size.
        if ((drawableW != width || drawableH != height) && !createScaleFramebuffer(width, height)) {
            // Unscaled, the window is what the Windows program opens: width x height at (0, 0).
            std::fprintf(stderr, "qorvelint: cannot scale the picture; drawing it unscaled\n");
            SDL_SetWindowFullscreen(window, 0);
            SDL_SetWindowSize(window, width, height);
            SDL_SetWindowPosition(window, 0, 0);
        }
    }
    pictureWidth = width;
    pictureHeight = height;
    SDL_ShowWindow(window);
    return PlatformWindowResult::ok;
}

void platformPictureSize(int* width, int* height)
{
    *width = pictureWidth;
    *height = pictureHeight;
}

void platformSwapBuffers()
{
    if (!window)
        return;
    if (scaleFramebuffer) {
        int drawableW = 0, drawableH = 0;
        SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
        // As large as fits with the picture's own shape, centred.
        int outW = drawableW, outH = drawableH;
        if (int64_t(drawableW) * pictureHeight > int64_t(drawableH) * pictureWidth)
            outW = static_cast<int>(int64_t(pictureWidth) * drawableH / pictureHeight);
        else
            outH = static_cast<int>(int64_t(pictureHeight) * drawableW / pictureWidth);
        const int left = (drawableW - outW) / 2;
        const int top = (drawableH - outH) / 2;
        const int bottom = drawableH - top - outH; // GL counts rows from the bottom
        bindFramebuffer(GL_READ_FRAMEBUFFER, scaleFramebuffer);
        bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The show's clear colour, masks and scissor stay as it left them.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        if (outW != drawableW || outH != drawableH) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        blitFramebuffer(0, 0, pictureWidth, pictureHeight, left, bottom, left + outW, bottom + outH,
                        GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glPopAttrib();
        SDL_GL_SwapWindow(window);
        // The show keeps drawing over its own last picture, which lives on in the framebuffer.
        bindFramebuffer(GL_FRAMEBUFFER, scaleFramebuffer);
        return;
    }
    SDL_GL_SwapWindow(window);
}

PlatformEvent platformPollEvent()
{
    SDL_Event event;
    if (!SDL_PollEvent(&event))
        return PlatformEvent::none;
    switch (event.type) {
    case SDL_KEYDOWN: return isSystemKey(event.key.keysym) ? PlatformEvent::other : PlatformEvent::keyDown;
    case SDL_QUIT: return PlatformEvent::closeRequested;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            return PlatformEvent::closeRequested;
        return PlatformEvent::other;
    default: return PlatformEvent::other;
    }
}

void platformCloseWindow()
{
    if (scaleFramebuffer) {
        bindFramebuffer(GL_FRAMEBUFFER, 0);
        deleteFramebuffers(1, &scaleFramebuffer);
        deleteRenderbuffers(1, &scaleColour);
        deleteRenderbuffers(1, &scaleDepth);
        scaleFramebuffer = 0;
    }
    if (window)
        SDL_GL_MakeCurrent(window, nullptr);
    if (glContext)
        SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
    // Back to the desktop mode, windowed or not; the window itself ends with the process.
    if (window) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_HideWindow(window);
    }
}

// ---- audio ----------------------------------------------------------------------------

namespace {
SDL_AudioDeviceID audioDevice = 0;
std::atomic<const uint8_t*> ring{nullptr};
std::atomic<uint32_t> ringBytes{0};
std::atomic<uint32_t> bytesPlayed{0};
uint32_t readOffset = 0; // touched by the audio callback only

void audioCallback(void*, Uint8* out, int len)
{
    const uint8_t* r = ring.load(std::memory_order_acquire);
    const uint32_t size = ringBytes.load(std::memory_order_acquire);
    if (!r || size == 0) {
        SDL_memset(out, 0, static_cast<size_t>(len));
        return;
    }
    uint32_t remaining = static_cast<uint32_t>(len);
    while (remaining > 0) {
        if (readOffset >= size)
            readOffset = 0;
        const uint32_t n = std::min(remaining, size - readOffset);
        SDL_memcpy(out, r + readOffset, n);
        out += n;
        readOffset += n;
        remaining -= n;
    }
    bytesPlayed.fetch_add(static_cast<uint32_t>(len), std::memory_order_release);
}
}

bool platformAudioOpen(uint32_t rate)
{
    platformAudioClose();
    clearFailure();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        recordFailure();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    SDL_AudioSpec have{};
    audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audioDevice == 0)
        recordFailure();
    return audioDevice != 0;
}

void platformAudioPlayLoop(const void* buffer, uint32_t bytes)
{
    if (!audioDevice)
        return;
    SDL_LockAudioDevice(audioDevice);
    ring.store(static_cast<const uint8_t*>(buffer), std::memory_order_release);
    ringBytes.store(bytes & ~3u, std::memory_order_release);
    bytesPlayed.store(0, std::memory_order_release);
    readOffset = 0;
    SDL_UnlockAudioDevice(audioDevice);
    SDL_PauseAudioDevice(audioDevice, 0);
}

uint32_t platformAudioPosition() { return bytesPlayed.load(std::memory_order_acquire); }

void platformAudioReset()
{
    if (!audioDevice)
        return;
    SDL_PauseAudioDevice(audioDevice, 1);
    SDL_LockAudioDevice(audioDevice);
    ring.store(nullptr, std::memory_order_release);
    ringBytes.store(0, std::memory_order_release);
    SDL_UnlockAudioDevice(audioDevice);
}

void platformAudioClose()
{
    if (!audioDevice)
        return;
    platformAudioReset();
    SDL_CloseAudioDevice(audioDevice);
    audioDevice = 0;
}

// ---- threads ----------------------------------------------------------------------

struct PlatformThread {
    SDL_Thread* thread;
    void (*fn)(void*);
    void* arg;
};

namespace {
int threadMain(void* data)
{
    auto* t = static_cast<PlatformThread*>(data);
    // Without the rights to raise it the thread runs at normal priority, which is fine.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
    t->fn(t->arg);
    return 0;
}
}

PlatformThread* platformStartThread(void (*fn)(void*), void* arg)
{
    auto* t = new PlatformThread{nullptr, fn, arg};
    t->thread = SDL_CreateThread(threadMain, "qorvelint-audio", t);
    if (!t->thread) {
        delete t;
        return nullptr;
    }
    return t;
}

void platformJoinThread(PlatformThread* thread)
{
    if (!thread)
        return;
    SDL_WaitThread(thread->thread, nullptr);
    delete thread;
}

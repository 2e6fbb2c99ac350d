// Platform: Linux desktop, SDL2, the show's window and its GL context.
// An SDL2 window with a GL context made the way any GL 1.1 allows (no profile asked, so SDL
// does not need GLX_ARB_create_context), double buffered, 16-bit depth; swap interval 1
// where the driver offers one. The show draws into a picture of its own (platform/scaler:
// a framebuffer object, or texture copies on a GL without them) that is copied onto the
// window at every swap, so its trails never depend on what a swap leaves behind.
// Full screen switches to the exact 32-bit mode of the chosen size when the display has
// one; otherwise the desktop mode stays and the picture is scaled as large as fits with its
// own shape and centred between black bars when presented. Without framebuffer objects the
// window is the chosen size at the screen's top-left and the picture is not scaled.
// Windowed: centred on the primary screen.
// Keys: as the Windows program sees them; F10 and keys with Alt are system keys, which do
// not count as a key press. Closing the window is a request to close.
// Limitations: one window, on the first display.
// Depends on: SDL2, libGL, the scaler.
#include "platform/platform.h"
#include "platform/scaler/scaler.h"
#include "platform/sdl/sdl_failure.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>

namespace {
SDL_Window* window = nullptr;
SDL_GLContext glContext = nullptr;
int pictureWidth = 0;
int pictureHeight = 0;

bool startVideo() { return SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }

void* glEntry(const char* name) { return SDL_GL_GetProcAddress(name); }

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
    sdlClearFailure();
    if (!startVideo()) {
        sdlRecordFailure();
        return PlatformWindowResult::classFailed;
    }
    // No OpenGL on this display at all (no GLX, no driver): the context is what fails.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        sdlRecordFailure();
        return PlatformWindowResult::contextFailed;
    }
    // No profile and SDL's default version (below 3.0): SDL then makes the context with
    // glXCreateContext, which every GLX has, and gets the driver's compatibility context.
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
        sdlRecordFailure();
        // No GL visual is a context failure; no window even without GL is a window failure.
        SDL_Window* plain = SDL_CreateWindow("crap", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (!plain)
            return PlatformWindowResult::classFailed;
        SDL_DestroyWindow(plain);
        return PlatformWindowResult::contextFailed;
    }
    glContext = SDL_GL_CreateContext(window);
    if (!glContext || SDL_GL_MakeCurrent(window, glContext) != 0) {
        sdlRecordFailure();
        SDL_DestroyWindow(window);
        window = nullptr;
        return PlatformWindowResult::contextFailed;
    }
    // Vsync where the driver offers it; without it the show runs as fast as it can.
    SDL_GL_SetSwapInterval(1);
    const PictureTarget target = scalerOpen(glEntry, width, height);
    if (scaled) {
        int drawableW = 0, drawableH = 0;
        SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
        // Only a framebuffer object can be scaled.
        if ((drawableW != width || drawableH != height) && target != PictureTarget::framebuffer) {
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
    if (scalerTarget() != PictureTarget::window) {
        int drawableW = 0, drawableH = 0;
        SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
        scalerPresent(drawableW, drawableH);
    }
    SDL_GL_SwapWindow(window);
    scalerRestore();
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
    scalerClose();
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

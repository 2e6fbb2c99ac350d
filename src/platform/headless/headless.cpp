// Platform: headless. No window system, no sound card, no wall clock.
// GL comes from an EGL pbuffer on Mesa (surfaceless platform, so no X server is needed);
// the clock and the audio device's play position move only when the caller says so;
// the settings dialog answers what the caller set. Tests and the capture tool use it.
// Depends on: libEGL, libGL (Mesa).
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

namespace {
std::atomic<uint32_t> ticks{0};
uint32_t dialogWord = 0;
bool dialogShown = false;
bool audioAvailable = true;
const void* audioRing = nullptr;
uint32_t audioRingBytes = 0;
std::atomic<uint32_t> audioPosition{0};
std::deque<PlatformEvent> events;
uint64_t framesPresented = 0;
double frameRate = 0;
uint32_t frameRateStartTicks = 0;
uint64_t frameRateFrames = 0;
HeadlessFrameFn frameCallback = nullptr;
void* frameCallbackUser = nullptr;

EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
int surfaceWidth = 0;
int forcedWidth = 0;
int forcedHeight = 0;
int surfaceHeight = 0;

// Why GL could not be had, in the words of the Debian package that brings what is missing,
// and EGL's error code for it; both empty until a failure.
const char* glFailure = "";
int glFailureCode = 0;

// What is missing when GL cannot be had: libglvnd offers the surfaceless platform only when
// Mesa's EGL vendor library is installed, and Mesa's EGL then fails to initialise only when it
// cannot load a GL driver.
const char* const noEglDriver =
    "no EGL driver for Mesa's surfaceless platform: install the Debian package libegl-mesa0";
const char* const noGlDriver = "Mesa's EGL found no GL driver to load: install the Debian package libgl1-mesa-dri";
const char* const noDesktopGl =
    "Mesa's EGL offers no OpenGL context with a 16-bit depth buffer: install the Debian packages libegl-mesa0 "
    "and libgl1-mesa-dri";

bool failGl(const char* why)
{
    glFailure = why;
    glFailureCode = eglGetError();
    return false;
}

EGLDisplay openDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    bool found = false;
    if (getPlatformDisplay) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        found = d != EGL_NO_DISPLAY;
        if (found && eglInitialize(d, nullptr, nullptr))
            return d;
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
        return d;
    failGl(found ? noGlDriver : noEglDriver);
    return EGL_NO_DISPLAY;
}

void closeGl()
{
    if (display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(display, context);
    surface = EGL_NO_SURFACE;
    context = EGL_NO_CONTEXT;
}
}

bool headlessInitGl(int width, int height)
{
    closeGl();
    if (display == EGL_NO_DISPLAY)
        display = openDisplay();
    if (display == EGL_NO_DISPLAY)
        return false;
    glFailure = "";
    glFailureCode = 0;
    // The show asks for RGBA with a 16-bit depth buffer; ask for the same here so depth
    // precision, and with it every depth-tested picture, matches a real window.
    // Attribute and value in pairs.
    // clang-format off
    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 16,
        EGL_NONE};
    // clang-format on
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, configs, 64, &count) || count == 0)
        return failGl(noDesktopGl);
    // Prefer exactly 16 depth bits when offered.
    EGLConfig config = configs[0];
    for (EGLint i = 0; i < count; ++i) {
        EGLint depth = 0;
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        if (depth == 16) {
            config = configs[i];
            break;
        }
    }
    if (!eglBindAPI(EGL_OPENGL_API))
        return failGl(noDesktopGl);
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE)
        return failGl(noDesktopGl);
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        failGl(noDesktopGl);
        closeGl();
        return false;
    }
    surfaceWidth = width;
    surfaceHeight = height;
    framesPresented = 0;
    return true;
}

void headlessSetTicks(uint32_t ms) { ticks.store(ms, std::memory_order_release); }

void headlessSetDialogResult(uint32_t optionFlags, bool shown)
{
    dialogWord = optionFlags;
    dialogShown = shown;
}

void headlessSetAudioAvailable(bool available) { audioAvailable = available; }

void headlessAdvanceAudio(uint32_t bytes) { audioPosition.fetch_add(bytes, std::memory_order_acq_rel); }

const void* headlessAudioRing(uint32_t* bytes)
{
    if (bytes)
        *bytes = audioRingBytes;
    return audioRing;
}

void headlessQueueEvent(int event) { events.push_back(static_cast<PlatformEvent>(event)); }

uint64_t headlessFramesPresented() { return framesPresented; }

std::vector<uint8_t> headlessReadPixels(int* width, int* height)
{
    *width = surfaceWidth;
    *height = surfaceHeight;
    std::vector<uint8_t> rows(size_t(surfaceWidth) * surfaceHeight * 4);
    if (context == EGL_NO_CONTEXT)
        return rows;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, surfaceWidth, surfaceHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's rows run bottom-up; pictures are stored top row first.
    std::vector<uint8_t> out(rows.size());
    const size_t stride = size_t(surfaceWidth) * 4;
    for (int y = 0; y < surfaceHeight; ++y)
        std::copy_n(rows.data() + (surfaceHeight - 1 - y) * stride, stride, out.data() + y * stride);
    // The alpha channel carries nothing the viewer sees.
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

uint32_t platformTicks() { return ticks.load(std::memory_order_acquire); }

void platformSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The error of the GL failure just reported (EGL's code and what to install); the errno of
// anything else.
int platformLastError() { return *glFailure ? glFailureCode : errno; }

const char* platformLastErrorText() { return glFailure; }

void platformErrorBox(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s", caption, text);
    std::fflush(stderr);
}

void platformExit(int code) { std::exit(code); }

bool platformSettingsDialog(uint32_t* optionFlags)
{
    if (!dialogShown)
        return false;
    if (dialogWord != 0)
        *optionFlags = dialogWord;
    return true;
}

PlatformWindowResult platformOpenWindow(bool, int width, int height)
{
    if (forcedWidth > 0 && forcedHeight > 0) {
        width = forcedWidth;
        height = forcedHeight;
    }
    return headlessInitGl(width, height) ? PlatformWindowResult::ok : PlatformWindowResult::contextFailed;
}

void platformPictureSize(int* width, int* height)
{
    *width = surfaceWidth;
    *height = surfaceHeight;
}

void headlessSetWindowSize(int width, int height)
{
    forcedWidth = width;
    forcedHeight = height;
}

void platformScreenSize(int* width, int* height)
{
    *width = 1024;
    *height = 768;
}

void platformSwapBuffers()
{
    // A pbuffer has one colour buffer: what was drawn stays, as the show's trails expect.
    ++framesPresented;
    // The callback sees the clock as the frame saw it; then the clock moves to the next frame.
    if (frameCallback && !frameCallback(framesPresented, frameCallbackUser))
        events.push_front(PlatformEvent::keyDown);
    if (frameRate > 0) {
        ++frameRateFrames;
        const auto ms = static_cast<uint64_t>(static_cast<double>(frameRateFrames) * 1000.0 / frameRate + 0.5);
        ticks.store(frameRateStartTicks + static_cast<uint32_t>(ms), std::memory_order_release);
    }
}

void headlessSetFrameRate(double fps)
{
    frameRate = fps;
    frameRateStartTicks = ticks.load(std::memory_order_acquire);
    frameRateFrames = 0;
}

void headlessSetFrameCallback(HeadlessFrameFn fn, void* user)
{
    frameCallback = fn;
    frameCallbackUser = user;
}

PlatformEvent platformPollEvent()
{
    if (events.empty())
        return PlatformEvent::none;
    PlatformEvent e = events.front();
    events.pop_front();
    return e;
}

void platformCloseWindow() { closeGl(); }

bool platformAudioOpen(uint32_t) { return audioAvailable; }

void platformAudioPlayLoop(const void* ring, uint32_t bytes)
{
    audioRing = ring;
    audioRingBytes = bytes;
    audioPosition.store(0, std::memory_order_release);
}

uint32_t platformAudioPosition() { return audioPosition.load(std::memory_order_acquire); }

void platformAudioReset()
{
    audioRing = nullptr;
    audioRingBytes = 0;
}

void platformAudioClose() { platformAudioReset(); }

struct PlatformThread {
    std::thread thread;
};

PlatformThread* platformStartThread(void (*fn)(void*), void* arg)
{
    auto* t = new PlatformThread;
    t->thread = std::thread(fn, arg);
    return t;
}

void platformJoinThread(PlatformThread* thread)
{
    if (!thread)
        return;
    if (thread->thread.joinable())
        thread->thread.join();
    delete thread;
}

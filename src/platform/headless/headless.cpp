// Platform: headless. No window system, no sound card, no wall clock.
// GL comes from an EGL pbuffer on Mesa (surfaceless platform, so no X server is needed), with
// the read-back the capture tool takes its frames through; the clock, the audio device's play
// position and the settings dialog's answer are the caller's (controls.cpp). Tests and the
// capture tool use it.
// Depends on: libEGL, libGL (Mesa).
#include "platform/headless/headless.h"
#include "platform/headless/controls.h"
#include "platform/platform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
int surfaceWidth = 0;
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

// ---- read-back ---------------------------------------------------------------------
struct BufferFunctions {
    PFNGLGENBUFFERSPROC gen = nullptr;
    PFNGLDELETEBUFFERSPROC del = nullptr;
    PFNGLBINDBUFFERPROC bind = nullptr;
    PFNGLBUFFERDATAPROC data = nullptr;
    PFNGLMAPBUFFERPROC map = nullptr;
    PFNGLUNMAPBUFFERPROC unmap = nullptr;
};

// Each buffer is free, holding a copy not yet handed over, or out with the receiver; a buffer
// the receiver gives back (from any thread) is unmapped on the GL thread before it is used again.
enum class BufferState { free, copying, out };

struct Readback {
    HeadlessPixelsFn fn = nullptr;
    void* user = nullptr;
    BufferFunctions gl;
    bool pixelBuffers = false;
    std::vector<GLuint> names;               // pixel buffer objects
    std::vector<std::vector<uint8_t>> plain; // the plain path's buffers
    std::vector<BufferState> state;
    std::vector<const uint8_t*> mapped; // while out
    std::deque<int> copying;            // in the order drawn
    int width = 0;
    int height = 0;
    std::mutex lock; // guards returned
    std::condition_variable cameBack;
    std::vector<int> returned;
};
Readback readback;

bool hasExtension(const char* name)
{
    const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const size_t n = std::strlen(name);
    for (const char* p = all; p && (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

// Pixel buffer objects are core from GL 2.1 and an extension (ARB or EXT) before.
bool pixelBuffersAvailable(BufferFunctions* f)
{
    int major = 0, minor = 0;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    if (major * 10 + minor < 21 && !hasExtension("GL_ARB_pixel_buffer_object") &&
        !hasExtension("GL_EXT_pixel_buffer_object"))
        return false;
    f->gen = reinterpret_cast<PFNGLGENBUFFERSPROC>(eglGetProcAddress("glGenBuffers"));
    f->del = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(eglGetProcAddress("glDeleteBuffers"));
    f->bind = reinterpret_cast<PFNGLBINDBUFFERPROC>(eglGetProcAddress("glBindBuffer"));
    f->data = reinterpret_cast<PFNGLBUFFERDATAPROC>(eglGetProcAddress("glBufferData"));
    f->map = reinterpret_cast<PFNGLMAPBUFFERPROC>(eglGetProcAddress("glMapBuffer"));
    f->unmap = reinterpret_cast<PFNGLUNMAPBUFFERPROC>(eglGetProcAddress("glUnmapBuffer"));
    return f->gen && f->del && f->bind && f->data && f->map && f->unmap;
}

// Takes back the buffers the receiver returned; with wait, first waits for at least one.
void takeBackReturned(bool wait)
{
    Readback& r = readback;
    std::vector<int> back;
    {
        std::unique_lock<std::mutex> hold(r.lock);
        if (wait)
            r.cameBack.wait(hold, [&r] { return !r.returned.empty(); });
        back.swap(r.returned);
    }
    for (int b : back) {
        if (r.pixelBuffers) {
            r.gl.bind(GL_PIXEL_PACK_BUFFER, r.names[size_t(b)]);
            r.gl.unmap(GL_PIXEL_PACK_BUFFER);
            r.gl.bind(GL_PIXEL_PACK_BUFFER, 0);
        }
        r.mapped[size_t(b)] = nullptr;
        r.state[size_t(b)] = BufferState::free;
    }
}

// Hands a buffer to the receiver; one it refuses is free again.
bool handOver(int b)
{
    Readback& r = readback;
    const uint8_t* pixels = r.plain.empty() ? nullptr : r.plain[size_t(b)].data();
    if (r.pixelBuffers) {
        r.gl.bind(GL_PIXEL_PACK_BUFFER, r.names[size_t(b)]);
        pixels = static_cast<const uint8_t*>(r.gl.map(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
        r.gl.bind(GL_PIXEL_PACK_BUFFER, 0);
    }
    r.state[size_t(b)] = BufferState::out;
    r.mapped[size_t(b)] = pixels;
    if (pixels && r.fn(HeadlessFrame{pixels, r.width, r.height, b}, r.user))
        return true;
    std::lock_guard<std::mutex> hold(r.lock);
    r.returned.push_back(b);
    return false;
}

void dropReadback()
{
    Readback& r = readback;
    if (!r.names.empty() && context != EGL_NO_CONTEXT) {
        for (size_t b = 0; b < r.names.size(); ++b)
            if (r.mapped[b]) {
                r.gl.bind(GL_PIXEL_PACK_BUFFER, r.names[b]);
                r.gl.unmap(GL_PIXEL_PACK_BUFFER);
            }
        r.gl.bind(GL_PIXEL_PACK_BUFFER, 0);
        r.gl.del(static_cast<GLsizei>(r.names.size()), r.names.data());
    }
    r.fn = nullptr;
    r.user = nullptr;
    r.pixelBuffers = false;
    r.names.clear();
    r.plain.clear();
    r.state.clear();
    r.mapped.clear();
    r.copying.clear();
    r.returned.clear();
}

void closeGl()
{
    if (display == EGL_NO_DISPLAY)
        return;
    // The frames still in pixel buffers go out before the buffers do.
    if (readback.fn && context != EGL_NO_CONTEXT)
        headlessFinishReadback();
    dropReadback();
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
    headlessWindowOpened();
    return true;
}

HeadlessReadback headlessStartReadback(int buffers, HeadlessPixelsFn fn, void* user)
{
    dropReadback();
    if (context == EGL_NO_CONTEXT || !fn)
        return HeadlessReadback::off;
    Readback& r = readback;
    r.fn = fn;
    r.user = user;
    r.width = surfaceWidth;
    r.height = surfaceHeight;
    const size_t count = size_t(std::clamp(buffers, 2, 8));
    const size_t bytes = size_t(r.width) * size_t(r.height) * 4;
    r.state.assign(count, BufferState::free);
    r.mapped.assign(count, nullptr);
    r.pixelBuffers = pixelBuffersAvailable(&r.gl);
    if (!r.pixelBuffers) {
        r.plain.assign(count, std::vector<uint8_t>(bytes));
        return HeadlessReadback::plain;
    }
    r.names.resize(count);
    r.gl.gen(static_cast<GLsizei>(count), r.names.data());
    for (GLuint b : r.names) {
        r.gl.bind(GL_PIXEL_PACK_BUFFER, b);
        r.gl.data(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    }
    r.gl.bind(GL_PIXEL_PACK_BUFFER, 0);
    return HeadlessReadback::pixelBuffers;
}

bool headlessQueueReadback()
{
    Readback& r = readback;
    if (!r.fn || context == EGL_NO_CONTEXT)
        return false;
    takeBackReturned(false);
    // The frame before this one has long been copied: out it goes, mapped.
    bool ok = true;
    while (ok && !r.copying.empty()) {
        const int b = r.copying.front();
        r.copying.pop_front();
        ok = handOver(b);
    }
    if (!ok)
        return false;
    // All out with the receiver: wait for one to come back. This is where a slow output holds
    // the renderer up.
    auto freeBuffer = [&r] { return std::find(r.state.begin(), r.state.end(), BufferState::free); };
    while (freeBuffer() == r.state.end())
        takeBackReturned(true);
    const int b = static_cast<int>(freeBuffer() - r.state.begin());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    if (!r.pixelBuffers) {
        glReadPixels(0, 0, r.width, r.height, GL_BGRA, GL_UNSIGNED_BYTE, r.plain[size_t(b)].data());
        return handOver(b);
    }
    r.gl.bind(GL_PIXEL_PACK_BUFFER, r.names[size_t(b)]);
    glReadPixels(0, 0, r.width, r.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    r.gl.bind(GL_PIXEL_PACK_BUFFER, 0);
    r.state[size_t(b)] = BufferState::copying;
    r.copying.push_back(b);
    return true;
}

void headlessReleaseReadback(int buffer)
{
    Readback& r = readback;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        r.returned.push_back(buffer);
    }
    r.cameBack.notify_all();
}

bool headlessFinishReadback()
{
    Readback& r = readback;
    if (!r.fn)
        return true;
    bool ok = context != EGL_NO_CONTEXT;
    if (ok) {
        while (ok && !r.copying.empty()) {
            const int b = r.copying.front();
            r.copying.pop_front();
            ok = handOver(b);
        }
        for (int b : r.copying)
            r.state[size_t(b)] = BufferState::free;
        r.copying.clear();
        // The buffers go away with the read-back: wait until the receiver is done with each.
        takeBackReturned(false);
        while (std::count(r.state.begin(), r.state.end(), BufferState::out) > 0)
            takeBackReturned(true);
    }
    dropReadback();
    return ok;
}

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

// The error of the GL failure just reported (EGL's code and what to install); the errno of
// anything else.
int platformLastError() { return *glFailure ? glFailureCode : errno; }

const char* platformLastErrorText() { return glFailure; }

void platformPictureSize(int* width, int* height)
{
    *width = surfaceWidth;
    *height = surfaceHeight;
}

void platformCloseWindow() { closeGl(); }

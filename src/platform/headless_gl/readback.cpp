// The headless backend's read-back for the capture tool, on the desktop GL context that
// headless_gl.cpp opens: pixel buffer objects where the GL has them, glReadPixels where not.
// Depends on: libEGL (entry points), libGL.
#include "platform/headless_gl/readback.h"
#include "platform/glinfo/glinfo.h"
#include "platform/headless/egl_pbuffer.h"
#include "platform/headless_gl/supersample.h"
#include "platform/platform.h"

#include <EGL/egl.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <vector>

namespace {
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
bool timing = false;
HeadlessReadbackTimes times;

double secondsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Pixel buffer objects are core from GL 2.1 and an extension (ARB or EXT) before.
bool pixelBuffersAvailable(BufferFunctions* f)
{
    // A context whose version cannot be read (0.0) gets plain buffers, whatever it lists.
    const GlVersion version = glContextVersion();
    if (version.major == 0)
        return false;
    if (!version.atLeast(2, 1) && !glContextHasExtension("GL_ARB_pixel_buffer_object") &&
        !glContextHasExtension("GL_EXT_pixel_buffer_object"))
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
    if (!r.names.empty() && headlessEglIsOpen()) {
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
}

HeadlessReadback headlessStartReadback(int buffers, HeadlessPixelsFn fn, void* user)
{
    dropReadback();
    if (!headlessEglIsOpen() || !fn)
        return HeadlessReadback::off;
    Readback& r = readback;
    r.fn = fn;
    r.user = user;
    headlessEglSurfaceSize(&r.width, &r.height);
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
    if (!r.fn || !headlessEglIsOpen())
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
    if (freeBuffer() == r.state.end()) {
        const auto waitFrom = std::chrono::steady_clock::now();
        while (freeBuffer() == r.state.end())
            takeBackReturned(true);
        if (timing)
            times.waitSeconds += secondsBetween(waitFrom, std::chrono::steady_clock::now());
    }
    const int b = static_cast<int>(freeBuffer() - r.state.begin());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    using Clock = std::chrono::steady_clock;
    Clock::time_point drawn, filtered;
    timespec c0{}, c1{}, c2{};
    if (timing) {
        glFinish();
        drawn = Clock::now();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    }
    // A supersampled picture is averaged onto the pbuffer first: the read stays its size.
    headlessSupersampleResolve();
    if (timing) {
        glFinish();
        filtered = Clock::now();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    }
    glReadBuffer(GL_BACK);
    if (!r.pixelBuffers) {
        glReadPixels(0, 0, r.width, r.height, GL_BGRA, GL_UNSIGNED_BYTE, r.plain[size_t(b)].data());
    } else {
        r.gl.bind(GL_PIXEL_PACK_BUFFER, r.names[size_t(b)]);
        glReadPixels(0, 0, r.width, r.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        r.gl.bind(GL_PIXEL_PACK_BUFFER, 0);
    }
    if (timing) {
        const Clock::time_point read = Clock::now();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c2);
        auto sec = [](const timespec& t) { return double(t.tv_sec) + 1e-9 * double(t.tv_nsec); };
        times.filterCpu += sec(c1) - sec(c0);
        times.readCpu += sec(c2) - sec(c1);
        times.frames++;
        times.filterSeconds += secondsBetween(drawn, filtered);
        times.readSeconds += secondsBetween(filtered, read);
    }
    headlessSupersampleDone();
    if (!r.pixelBuffers)
        return handOver(b);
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
    bool ok = headlessEglIsOpen();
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

void headlessTimeReadback(bool on)
{
    timing = on;
    times = HeadlessReadbackTimes{};
}

HeadlessReadbackTimes headlessReadbackTimes() { return times; }

void headlessFinishDrawing()
{
    if (headlessEglIsOpen())
        glFinish();
}

// A stand-in for libGL that SDL loads (SDL_OPENGL_LIBRARY) in front of the real one. Every
// entry point is the real library's (it is this library's dependency, and SDL looks names up
// through it) except these, which misbehave within what GLX allows, on request:
//   QV_SWAP_GL_AFTER=real|keep|previous|black  what the back buffer holds after each
//       glXSwapBuffers: whatever the real library left (real), the frame just shown (keep),
//       the frame before it (previous: a driver that flips between two buffers), or nothing
//       (black: a driver that discards). GLX leaves it undefined, so all of them are allowed.
//   QV_SWAP_GL_HIDE_CREATE_CONTEXT=1  no GLX_ARB_create_context: the extension is left out of
//       glXQueryExtensionsString and glXCreateContextAttribsARB cannot be looked up, as on an
//       indirect or old GLX.
//   QV_SWAP_GL_LOG=FILE  one line per swap: its number and a hash of the frame shown (the
//       window's back buffer, RGB, read before the swap).
//   QV_SWAP_GL_DUMP=DIR, QV_SWAP_GL_DUMP_EVERY=N  that frame as DIR/frame-NNNNN.ppm every N
//       swaps.
//   QV_SWAP_GL_FRAME_MS=N  when this library is also preloaded (LD_PRELOAD), SDL_GetTicks
//       answers N milliseconds per swap so far: the show's clock follows the frames, and two
//       runs draw the same moments whatever the machine's speed.
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
using GetProc = void (*(*)(const GLubyte*))();
using SwapBuffers = void (*)(Display*, GLXDrawable);
using QueryExtensions = const char* (*)(Display*, int);
using QueryDrawable = void (*)(Display*, GLXDrawable, int, unsigned int*);
using BindFramebuffer = void (*)(GLenum, GLuint);
using WindowPos = void (*)(GLint, GLint);

enum class After { real, keep, previous, black };

struct State {
    bool ready = false;
    GetProc getProc = nullptr;
    SwapBuffers swap = nullptr;
    QueryExtensions queryExtensions = nullptr;
    QueryDrawable queryDrawable = nullptr;
    After after = After::real;
    bool hideCreateContext = false;
    FILE* log = nullptr;
    std::string dumpDir;
    long dumpEvery = 0;
    long swaps = 0;
    std::vector<uint8_t> shown, before;
    int shownW = 0, shownH = 0, beforeW = 0, beforeH = 0;
    std::string filtered;
} s;

void* realSymbol(const char* name)
{
    static void* lib = nullptr;
    if (!lib)
        lib = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        lib = dlopen("libGL.so.1", RTLD_LAZY);
    return lib ? dlsym(lib, name) : nullptr;
}

void setUp()
{
    if (s.ready)
        return;
    s.ready = true;
    s.getProc = reinterpret_cast<GetProc>(realSymbol("glXGetProcAddressARB"));
    s.swap = reinterpret_cast<SwapBuffers>(realSymbol("glXSwapBuffers"));
    s.queryExtensions = reinterpret_cast<QueryExtensions>(realSymbol("glXQueryExtensionsString"));
    s.queryDrawable = reinterpret_cast<QueryDrawable>(realSymbol("glXQueryDrawable"));
    const char* after = std::getenv("QV_SWAP_GL_AFTER");
    if (after && !std::strcmp(after, "keep"))
        s.after = After::keep;
    else if (after && !std::strcmp(after, "previous"))
        s.after = After::previous;
    else if (after && !std::strcmp(after, "black"))
        s.after = After::black;
    const char* hide = std::getenv("QV_SWAP_GL_HIDE_CREATE_CONTEXT");
    s.hideCreateContext = hide && *hide == '1';
    if (const char* log = std::getenv("QV_SWAP_GL_LOG"))
        s.log = std::fopen(log, "w");
    if (const char* dir = std::getenv("QV_SWAP_GL_DUMP"))
        s.dumpDir = dir;
    if (const char* every = std::getenv("QV_SWAP_GL_DUMP_EVERY"))
        s.dumpEvery = std::atol(every);
}

void* proc(const char* name)
{
    return s.getProc ? reinterpret_cast<void*>(s.getProc(reinterpret_cast<const GLubyte*>(name))) : nullptr;
}

bool framebuffersOffered()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return (version && std::atoi(version) >= 3) ||
           (extensions && std::strstr(extensions, "GL_ARB_framebuffer_object") != nullptr);
}

// Runs fn with the window's own framebuffer bound for reading and drawing, and gives the
// show's bindings back afterwards.
template <typename Fn> void onWindowFramebuffer(Fn fn)
{
    GLint draw = 0, read = 0;
    auto bind = framebuffersOffered() ? reinterpret_cast<BindFramebuffer>(proc("glBindFramebuffer")) : nullptr;
    if (bind) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        bind(GL_FRAMEBUFFER, 0);
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    fn();
    glPopClientAttrib();
    glPopAttrib();
    if (bind) {
        bind(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        bind(GL_READ_FRAMEBUFFER, GLuint(read));
    }
}

void readShown(int w, int h)
{
    s.shown.resize(size_t(w) * h * 4);
    s.shownW = w;
    s.shownH = h;
    onWindowFramebuffer([&] {
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, s.shown.data());
    });
}

void logShown()
{
    uint64_t hash = 1469598103934665603ull; // FNV-1a over the RGB bytes
    for (size_t i = 0; i < s.shown.size(); ++i) {
        if (i % 4 == 3)
            continue;
        hash = (hash ^ s.shown[i]) * 1099511628211ull;
    }
    if (s.log) {
        std::fprintf(s.log, "%ld %016llx\n", s.swaps, static_cast<unsigned long long>(hash));
        std::fflush(s.log);
    }
    if (!s.dumpDir.empty() && s.dumpEvery > 0 && s.swaps % s.dumpEvery == 0) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%05ld.ppm", s.swaps);
        if (FILE* f = std::fopen((s.dumpDir + name).c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", s.shownW, s.shownH);
            for (int y = s.shownH - 1; y >= 0; --y)
                for (int x = 0; x < s.shownW; ++x)
                    std::fwrite(&s.shown[(size_t(y) * s.shownW + x) * 4], 1, 3, f);
            std::fclose(f);
        }
    }
}

void leaveBehind(const std::vector<uint8_t>& frame, int w, int h)
{
    onWindowFramebuffer([&] {
        glDrawBuffer(GL_BACK);
        const GLenum off[] = {GL_DEPTH_TEST, GL_BLEND,      GL_ALPHA_TEST, GL_STENCIL_TEST,  GL_SCISSOR_TEST,
                              GL_FOG,        GL_TEXTURE_2D, GL_DITHER,     GL_COLOR_LOGIC_OP};
        for (GLenum cap : off)
            glDisable(cap);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (frame.empty()) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        glPixelZoom(1, 1);
        auto windowPos = reinterpret_cast<WindowPos>(proc("glWindowPos2i"));
        windowPos(0, 0);
        glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    });
}
}

extern "C" {
__attribute__((visibility("default"))) void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    setUp();
    unsigned int w = 0, h = 0;
    if (s.queryDrawable) {
        s.queryDrawable(display, drawable, GLX_WIDTH, &w);
        s.queryDrawable(display, drawable, GLX_HEIGHT, &h);
    }
    const bool look = w && h && (s.log || s.after == After::keep || s.after == After::previous);
    if (look) {
        readShown(int(w), int(h));
        logShown();
    }
    s.swap(display, drawable);
    ++s.swaps;
    switch (s.after) {
    case After::real: break;
    case After::keep: leaveBehind(s.shown, s.shownW, s.shownH); break;
    case After::previous:
        // The first swap has no frame before it: what a fresh buffer holds, black.
        if (s.before.empty() || s.beforeW != int(w) || s.beforeH != int(h))
            leaveBehind({}, 0, 0);
        else
            leaveBehind(s.before, s.beforeW, s.beforeH);
        s.before.swap(s.shown);
        s.beforeW = s.shownW;
        s.beforeH = s.shownH;
        break;
    case After::black: leaveBehind({}, 0, 0); break;
    }
}

__attribute__((visibility("default"))) const char* glXQueryExtensionsString(Display* display, int screen)
{
    setUp();
    const char* list = s.queryExtensions(display, screen);
    if (!s.hideCreateContext || !list)
        return list;
    // Every GLX_ARB_create_context* name goes (the profile and robustness ones need it).
    s.filtered.clear();
    const char* p = list;
    while (*p) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        const std::string name(p, end);
        if (!name.empty() && name.rfind("GLX_ARB_create_context", 0) != 0)
            s.filtered += (s.filtered.empty() ? "" : " ") + name;
        p = end;
    }
    std::fprintf(stderr, "swap_gl: GLX_ARB_create_context hidden\n");
    return s.filtered.c_str();
}

__attribute__((visibility("default"))) void (*glXGetProcAddressARB(const GLubyte* name))()
{
    setUp();
    const auto* text = reinterpret_cast<const char*>(name);
    if (!std::strcmp(text, "glXSwapBuffers"))
        return reinterpret_cast<void (*)()>(&glXSwapBuffers);
    if (!std::strcmp(text, "glXQueryExtensionsString"))
        return reinterpret_cast<void (*)()>(&glXQueryExtensionsString);
    if (s.hideCreateContext && !std::strcmp(text, "glXCreateContextAttribsARB"))
        return nullptr;
    return s.getProc ? s.getProc(name) : nullptr;
}

__attribute__((visibility("default"))) void (*glXGetProcAddress(const GLubyte* name))()
{
    return glXGetProcAddressARB(name);
}

// Only when preloaded: the show's clock, by the frame.
__attribute__((visibility("default"))) uint32_t SDL_GetTicks()
{
    setUp();
    static long step = -1;
    if (step < 0) {
        const char* ms = std::getenv("QV_SWAP_GL_FRAME_MS");
        step = ms ? std::atol(ms) : 0;
    }
    if (step > 0)
        return uint32_t(s.swaps * step);
    using Ticks = uint32_t (*)();
    static auto real = reinterpret_cast<Ticks>(dlsym(RTLD_NEXT, "SDL_GetTicks"));
    return real ? real() : 0;
}
}

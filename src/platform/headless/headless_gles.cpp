// The headless backend's GL half on an OpenGL ES 2.0 context with the gl11 library on top:
// with the backend's own controls (platform/headless/controls.cpp) the show and the existing
// golden-frame helpers run unchanged, drawing through the GL subset the browser build uses.
// EGL pbuffer on Mesa's surfaceless platform.
#include "gl11/gl11.h"
#include "platform/headless/controls.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cerrno>

namespace {
// The display is opened once and kept: closeGl releases only the surface and context, so later
// inits reuse it.
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
// Set only after a successful init and kept after close, so platformPictureSize and
// headlessReadPixels go on reporting the last pbuffer's size.
int surfaceWidth = 0;
int surfaceHeight = 0;

// Tries Mesa's surfaceless platform through the extension first, then the default display; on
// failure returns EGL_NO_DISPLAY without recording a reason.
EGLDisplay openDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
            return d;
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
        return d;
    return EGL_NO_DISPLAY;
}

void closeGl()
{
    if (display == EGL_NO_DISPLAY)
        return;
    // gl11 is shut down while its context is still current, before eglMakeCurrent releases it.
    if (context != EGL_NO_CONTEXT)
        gl11Shutdown();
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
    // Closing first means a second init replaces the earlier pbuffer and context instead of
    // leaking them.
    closeGl();
    if (display == EGL_NO_DISPLAY)
        display = openDisplay();
    if (display == EGL_NO_DISPLAY)
        return false;
    // RGBA with a 16-bit depth buffer, as the show asks of a real window.
    // Attribute and value in pairs.
    // clang-format off
    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 16,
        EGL_NONE};
    // clang-format on
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, configs, 64, &count) || count == 0)
        return false;
    // EGL matches depth as at least 16, so the first config may have more bits; e.g. with configs
    // of depth 24 then 16, the loop picks the second, so depth precision matches a real window.
    EGLConfig config = configs[0];
    for (EGLint i = 0; i < count; ++i) {
        EGLint depth = 0;
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        if (depth == 16) {
            config = configs[i];
            break;
        }
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return false;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE)
        return false;
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    // Any of the three failing tears down through closeGl, which also shuts gl11 down when the
    // context was created.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context) || !gl11Init()) {
        closeGl();
        return false;
    }
    surfaceWidth = width;
    surfaceHeight = height;
    // Frames are counted from here, only once the context and gl11 are both ready.
    headlessWindowOpened();
    return true;
}

std::vector<uint8_t> headlessReadPixels(int* width, int* height)
{
    *width = surfaceWidth;
    *height = surfaceHeight;
    std::vector<uint8_t> rows(size_t(surfaceWidth) * surfaceHeight * 4);
    // Without a context the caller still gets a zero-filled buffer of the last size.
    if (context == EGL_NO_CONTEXT)
        return rows;
    gl11Finish(); // draws what gl11 still holds back
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, surfaceWidth, surfaceHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> out(rows.size());
    const size_t stride = size_t(surfaceWidth) * 4;
    // GL rows run bottom-up: with surfaceHeight 3, output row 0 is GL row 2.
    for (int y = 0; y < surfaceHeight; ++y)
        std::copy_n(rows.data() + (surfaceHeight - 1 - y) * stride, stride, out.data() + y * stride);
    // Alpha is forced opaque, since it carries nothing the viewer sees.
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

// This half records no GL failure reason, so only errno is reported and the text is empty.
int platformLastError() { return errno; }

const char* platformLastErrorText() { return ""; }

// No supersampling here: the picture is exactly the pbuffer's size.
void platformPictureSize(int* width, int* height)
{
    *width = surfaceWidth;
    *height = surfaceHeight;
}

void platformCloseWindow() { closeGl(); }

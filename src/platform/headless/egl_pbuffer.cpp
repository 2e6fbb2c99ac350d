// The headless backend's EGL: display, config, pbuffer and context for either GL half, with
// the failure reported in the words of the Debian package to install.
// Depends on: libEGL (Mesa).
#include "platform/headless/egl_pbuffer.h"
#include "platform/platform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cerrno>

namespace {
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
int surfaceWidth = 0;
int surfaceHeight = 0;
int pictureScale = 1;   // the show's picture per pbuffer pixel, each way (supersample.cpp)
int largestPbuffer = 0; // the config's largest pbuffer side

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
const char* const noEs2 =
    "Mesa's EGL offers no OpenGL ES 2.0 context with a 16-bit depth buffer: install the Debian packages "
    "libegl-mesa0 and libgl1-mesa-dri";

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
}

bool headlessEglOpen(HeadlessGlApi api, int width, int height)
{
    headlessEglClose();
    pictureScale = 1;
    if (display == EGL_NO_DISPLAY)
        display = openDisplay();
    if (display == EGL_NO_DISPLAY)
        return false;
    glFailure = "";
    glFailureCode = 0;
    const bool es = api == HeadlessGlApi::es2;
    const char* const noContext = es ? noEs2 : noDesktopGl;
    // The show asks for RGBA with a 16-bit depth buffer; ask for the same here so depth
    // precision, and with it every depth-tested picture, matches a real window.
    // Attribute and value in pairs.
    // clang-format off
    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, es ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 16,
        EGL_NONE};
    // clang-format on
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, configs, 64, &count) || count == 0)
        return failGl(noContext);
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
    if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API))
        return failGl(noContext);
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE)
        return failGl(noContext);
    const EGLint es2Attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, es ? es2Attribs : nullptr);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        failGl(noContext);
        headlessEglClose();
        return false;
    }
    surfaceWidth = width;
    surfaceHeight = height;
    EGLint maxWidth = 0, maxHeight = 0;
    eglGetConfigAttrib(display, config, EGL_MAX_PBUFFER_WIDTH, &maxWidth);
    eglGetConfigAttrib(display, config, EGL_MAX_PBUFFER_HEIGHT, &maxHeight);
    largestPbuffer = std::min(maxWidth, maxHeight);
    return true;
}

bool headlessEglIsOpen() { return context != EGL_NO_CONTEXT; }

void headlessEglClose()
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

// The error of the GL failure just reported (EGL's code and what to install); the errno of
// anything else.
int platformLastError() { return *glFailure ? glFailureCode : errno; }

const char* platformLastErrorText() { return glFailure; }

// The size the show draws at: the pbuffer's, times the supersampling factor; it stays after the
// context is closed, as the last picture's size.
void platformPictureSize(int* width, int* height)
{
    *width = surfaceWidth * pictureScale;
    *height = surfaceHeight * pictureScale;
}

void headlessEglSurfaceSize(int* width, int* height)
{
    *width = surfaceWidth;
    *height = surfaceHeight;
}

void headlessEglSetPictureScale(int k) { pictureScale = k; }

int headlessEglLargestPbuffer() { return largestPbuffer; }

std::vector<uint8_t> headlessPictureFromRows(const std::vector<uint8_t>& rows, int width, int height)
{
    std::vector<uint8_t> out(rows.size());
    const size_t stride = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + (height - 1 - y) * stride, stride, out.data() + y * stride);
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

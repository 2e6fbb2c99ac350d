// Platform: headless, the GL half on desktop OpenGL. No window system, no sound card, no wall
// clock: the context is an EGL pbuffer (egl_pbuffer.cpp), the frames leave through the
// read-back (readback.cpp) for the capture tool, and the clock, the audio device and the
// dialog's answer are the controls' (controls.cpp), which this half calls and never the
// reverse. Tests and the capture tool use it.
// Depends on: libEGL, libGL (Mesa).
#include "platform/headless/headless.h"
#include "platform/headless/controls.h"
#include "platform/headless/egl_pbuffer.h"
#include "platform/headless/readback.h"
#include "platform/headless/supersample.h"
#include "platform/platform.h"

#include <GL/gl.h>

#include <algorithm>

namespace {
void closeGl()
{
    // The frames still in pixel buffers go out before the buffers do.
    headlessFinishReadback();
    headlessSupersampleClose();
    headlessEglClose();
}
}

bool headlessInitGl(int width, int height)
{
    closeGl();
    if (!headlessEglOpen(HeadlessGlApi::desktop, width, height))
        return false;
    if (!headlessSupersampleOpen(width, height)) {
        headlessEglClose();
        return false;
    }
    headlessWindowOpened();
    return true;
}

std::vector<uint8_t> headlessReadPixels(int* width, int* height)
{
    headlessEglSurfaceSize(width, height);
    const int w = *width;
    const int h = *height;
    std::vector<uint8_t> rows(size_t(w) * h * 4);
    if (!headlessEglIsOpen())
        return rows;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    headlessSupersampleResolve();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    headlessSupersampleDone();
    // GL's rows run bottom-up; pictures are stored top row first.
    std::vector<uint8_t> out(rows.size());
    const size_t stride = size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + (h - 1 - y) * stride, stride, out.data() + y * stride);
    // The alpha channel carries nothing the viewer sees.
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

PlatformWindowResult platformOpenWindow(bool, int width, int height)
{
    headlessWindowSize(&width, &height);
    return headlessInitGl(width, height) ? PlatformWindowResult::ok : PlatformWindowResult::contextFailed;
}

void platformCloseWindow() { closeGl(); }

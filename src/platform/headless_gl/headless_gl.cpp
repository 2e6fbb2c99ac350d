// Platform: headless, the GL half on desktop OpenGL. No window system, no sound card, no wall
// clock: the context is an EGL pbuffer (headless/egl_pbuffer.cpp), the show may draw
// supersampled (supersample.cpp), the frames leave through the read-back (readback.cpp) for the
// capture tool, and the clock, the audio device and the dialog's answer are the controls'
// (headless/controls.cpp), which this half calls and never the reverse. Tests and the capture
// tool use it.
// Depends on: libEGL, libGL (Mesa).
#include "platform/headless/controls.h"
#include "platform/headless/egl_pbuffer.h"
#include "platform/headless/headless.h"
#include "platform/headless_gl/readback.h"
#include "platform/headless_gl/supersample.h"
#include "platform/platform.h"

#include <GL/gl.h>

#include <cstddef>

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
    std::vector<uint8_t> rows(std::size_t(w) * h * 4);
    if (!headlessEglIsOpen())
        return rows;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    headlessSupersampleResolve();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    headlessSupersampleDone();
    return headlessPictureFromRows(rows, w, h);
}

PlatformWindowResult platformOpenWindow(bool, int width, int height)
{
    headlessWindowSize(&width, &height);
    return headlessInitGl(width, height) ? PlatformWindowResult::ok : PlatformWindowResult::contextFailed;
}

void platformCloseWindow() { closeGl(); }

// Platform: headless, the GL half on an OpenGL ES 2.0 context with the gl11 library on top,
// for the gl11 tests: with the same controls (headless/controls.cpp) and EGL opener
// (headless/egl_pbuffer.cpp) as the desktop half (headless_gl/headless_gl.cpp), the show and the
// golden-frame helpers run unchanged, drawing through the GL subset the browser build uses. No
// read-back for the capture tool here.
// Depends on: libEGL, libGLESv2 (Mesa), gl11.
#include "gl11/gl11.h"
#include "platform/headless/controls.h"
#include "platform/headless/egl_pbuffer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <GLES2/gl2.h>

#include <cstddef>

namespace {
void closeGl()
{
    if (headlessEglIsOpen())
        gl11Shutdown();
    headlessEglClose();
}
}

bool headlessInitGl(int width, int height)
{
    closeGl();
    if (!headlessEglOpen(HeadlessGlApi::es2, width, height))
        return false;
    if (!gl11Init()) {
        closeGl();
        return false;
    }
    headlessWindowOpened();
    return true;
}

std::vector<uint8_t> headlessReadPixels(int* width, int* height)
{
    platformPictureSize(width, height);
    const int w = *width;
    const int h = *height;
    std::vector<uint8_t> rows(std::size_t(w) * h * 4);
    if (!headlessEglIsOpen())
        return rows;
    gl11Finish(); // draws what gl11 still holds back
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    return headlessPictureFromRows(rows, w, h);
}

PlatformWindowResult platformOpenWindow(bool, int width, int height)
{
    headlessWindowSize(&width, &height);
    return headlessInitGl(width, height) ? PlatformWindowResult::ok : PlatformWindowResult::contextFailed;
}

void platformCloseWindow() { closeGl(); }

// Platform: the desktop backends' share (SDL on Linux, Win32), not the browser.
// The scaled full screen: the box between the black bars, the framebuffer object the show
// draws into, and the blit onto the window at every swap. The entry points come from the
// backend's loader (SDL_GL_GetProcAddress, wglGetProcAddress), so this file knows no window
// system. Limitations: one framebuffer, for the one show window.
// Depends on: OpenGL 1.1 headers with glext.h; at run time GL 3.0 or the framebuffer
// extensions.
#include "platform/scaler/scaler.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
struct Entries {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
} gl{};

GLuint framebuffer = 0;
GLuint colour = 0;
GLuint depth = 0;
int pictureW = 0;
int pictureH = 0;

// The half of a margin of numerator / denominator pixels, rounded up: ceil(n / 2d), n >= 0.
int halfMarginUp(int64_t numerator, int64_t denominator)
{
    return int((numerator + 2 * denominator - 1) / (2 * denominator));
}

bool hasExtension(const char* name)
{
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// Framebuffer objects that can be blitted from: GL 3.0, or the extensions on older contexts.
// Asked before any lookup: some loaders (GLX) hand out an address for any name at all.
bool framebuffersAvailable()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && std::atoi(version) >= 3)
        return true;
    return hasExtension("GL_ARB_framebuffer_object") ||
           (hasExtension("GL_EXT_framebuffer_object") && hasExtension("GL_EXT_framebuffer_blit"));
}

// The core entry point, or the EXT one of the same meaning (the EXT enums have the core
// values).
template <typename Fn> bool lookUp(GlEntryLoader load, Fn& fn, const char* core)
{
    void* p = load(core);
    if (!p)
        p = load((std::string(core) + "EXT").c_str());
    fn = reinterpret_cast<Fn>(p);
    return p != nullptr;
}

bool lookUpAll(GlEntryLoader load)
{
    return lookUp(load, gl.genFramebuffers, "glGenFramebuffers") &&
           lookUp(load, gl.bindFramebuffer, "glBindFramebuffer") &&
           lookUp(load, gl.genRenderbuffers, "glGenRenderbuffers") &&
           lookUp(load, gl.bindRenderbuffer, "glBindRenderbuffer") &&
           lookUp(load, gl.renderbufferStorage, "glRenderbufferStorage") &&
           lookUp(load, gl.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           lookUp(load, gl.checkFramebufferStatus, "glCheckFramebufferStatus") &&
           lookUp(load, gl.blitFramebuffer, "glBlitFramebuffer") &&
           lookUp(load, gl.deleteFramebuffers, "glDeleteFramebuffers") &&
           lookUp(load, gl.deleteRenderbuffers, "glDeleteRenderbuffers");
}

GLuint attachRenderbuffer(GLenum format, GLenum attachment)
{
    GLuint buffer = 0;
    gl.genRenderbuffers(1, &buffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER, buffer);
    gl.renderbufferStorage(GL_RENDERBUFFER, format, pictureW, pictureH);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
    return buffer;
}
}

ScaledBox scaledBox(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    // Cross-multiplied, the two shapes compare exactly: W/H against w/h.
    const int64_t wideness = int64_t(screenWidth) * pictureHeight; // W*h
    const int64_t tallness = int64_t(screenHeight) * pictureWidth; // H*w
    if (wideness >= tallness) {
        // The screen is the wider shape: the height fills it, the exact width is H*w/h, and
        // the margin W - H*w/h is (W*h - H*w)/h.
        const int bar = halfMarginUp(wideness - tallness, pictureHeight);
        return {bar, 0, screenWidth - 2 * bar, screenHeight};
    }
    // The taller shape: the width fills it, the margin is (H*w - W*h)/w.
    const int bar = halfMarginUp(tallness - wideness, pictureWidth);
    return {0, bar, screenWidth, screenHeight - 2 * bar};
}

bool scalerOpen(GlEntryLoader load, int pictureWidth, int pictureHeight)
{
    scalerClose();
    if (pictureWidth <= 0 || pictureHeight <= 0 || !framebuffersAvailable() || !lookUpAll(load))
        return false;
    pictureW = pictureWidth;
    pictureH = pictureHeight;
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    colour = attachRenderbuffer(GL_RGBA8, GL_COLOR_ATTACHMENT0);
    depth = attachRenderbuffer(GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        scalerClose();
        return false;
    }
    return true;
}

bool scalerActive() { return framebuffer != 0; }

void scalerPresent(int screenWidth, int screenHeight)
{
    if (!framebuffer)
        return;
    const ScaledBox box = scaledBox(screenWidth, screenHeight, pictureW, pictureH);
    // The bars are cleared outside the show's own state: its clear colour, scissor box and
    // colour mask are put back afterwards. (Kept by hand rather than on the attribute stack,
    // whose colour-buffer group would also restore a draw buffer named for the framebuffer
    // object while the window's is bound.)
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean colourMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (box.width != screenWidth || box.height != screenHeight) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    gl.blitFramebuffer(0, 0, pictureW, pictureH, box.x, box.y, box.x + box.width, box.y + box.height,
                       GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // The swap shows the window's framebuffer whatever is bound; the show draws on in its own.
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void scalerClose()
{
    if (framebuffer) {
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.deleteFramebuffers(1, &framebuffer);
    }
    if (colour)
        gl.deleteRenderbuffers(1, &colour);
    if (depth)
        gl.deleteRenderbuffers(1, &depth);
    framebuffer = colour = depth = 0;
}

// Platform: the desktop backends' share (SDL on Linux, Win32), not the browser.
// The scaled full screen: the box between the black bars, the framebuffer object the show
// draws into, and the blit onto the window at every swap. The entry points come from the
// backend's loader (SDL_GL_GetProcAddress, wglGetProcAddress), so this file knows no window
// system. Limitations: one framebuffer, for the one show window.
// Depends on: OpenGL 1.1 headers with glext.h; at run time GL 3.0 or the framebuffer
// extensions.
#include "platform/scaler/scaler.h"
#include "platform/glinfo/glinfo.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// Not in every glext.h (mingw-w64's lacks it).
#ifndef GL_FRAMEBUFFER_FLIP_Y_MESA
#define GL_FRAMEBUFFER_FLIP_Y_MESA 0x8BBB
#endif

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

// The texture copies: the picture cut into square tiles (a power of two on each side, as
// GL 1.1 wants, and no larger than the GL allows), across x up of them, bottom row first.
std::vector<GLuint> tiles;
int tileSize = 0;
int tilesAcross = 0;
constexpr int largestTile = 512;

// The half of a margin of numerator / denominator pixels, rounded up: ceil(n / 2d), n >= 0.
int halfMarginUp(int64_t numerator, int64_t denominator)
{
    return int((numerator + 2 * denominator - 1) / (2 * denominator));
}

// Framebuffer objects that can be blitted from: GL 3.0, or the extensions on older contexts.
// Asked before any lookup: some loaders (GLX) hand out an address for any name at all.
bool framebuffersAvailable()
{
    if (glContextVersion().major >= 3)
        return true;
    return glContextHasExtension("GL_ARB_framebuffer_object") ||
           (glContextHasExtension("GL_EXT_framebuffer_object") && glContextHasExtension("GL_EXT_framebuffer_blit"));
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

// The depth format with the window's precision, so that the depth test decides as it did
// when the show drew into the window itself.
GLenum windowDepthFormat()
{
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    if (bits > 24)
        return GL_DEPTH_COMPONENT32;
    return bits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
}

// Black picture, depth at its far end; the show's clear values are left as they were.
void clearPicture()
{
    GLfloat clearColour[4];
    GLdouble clearDepth = 1;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glClearDepth(clearDepth);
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

namespace {
bool openFramebuffer(GlEntryLoader load)
{
    if (!framebuffersAvailable() || !lookUpAll(load))
        return false;
    const GLenum depthFormat = windowDepthFormat();
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    colour = attachRenderbuffer(GL_RGBA8, GL_COLOR_ATTACHMENT0);
    depth = attachRenderbuffer(depthFormat, GL_DEPTH_ATTACHMENT);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        scalerClose();
        return false;
    }
    // Mesa keeps a window's rows from the top and rasterises into it upside down, which
    // decides some pixel centres on triangle edges and some texture samples a level apart
    // from rows kept from the bottom. Asked to keep this framebuffer the same way, it draws
    // the picture it drew into the window, bit for bit, and the unscaled blit onto the
    // window becomes a plain copy. Other drivers do not offer this and need nothing of it.
    if (glContextHasExtension("GL_MESA_framebuffer_flip_y")) {
        auto parameter = reinterpret_cast<PFNGLFRAMEBUFFERPARAMETERIPROC>(load("glFramebufferParameteri"));
        if (parameter)
            parameter(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
    }
    return true;
}

void deleteTiles()
{
    if (!tiles.empty())
        glDeleteTextures(GLsizei(tiles.size()), tiles.data());
    tiles.clear();
    tileSize = tilesAcross = 0;
}

bool openTextures()
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // One tile for a small picture; GL 1.1 promises 64 texels a side at least.
    const int side = std::max(pictureW, pictureH);
    int size = 64;
    while (size < side && size < largestTile)
        size *= 2;
    while (size > 64 && size > largest)
        size /= 2;
    tileSize = size;
    tilesAcross = (pictureW + size - 1) / size;
    const int tilesUp = (pictureH + size - 1) / size;
    tiles.assign(size_t(tilesAcross) * size_t(tilesUp), 0);
    while (glGetError() != GL_NO_ERROR) { }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(GLsizei(tiles.size()), tiles.data());
    for (GLuint tile : tiles) {
        glBindTexture(GL_TEXTURE_2D, tile);
        // Drawn back 1:1 with texel edges on pixel edges: each pixel gets its own texel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (glGetError() != GL_NO_ERROR) {
        deleteTiles();
        return false;
    }
    return true;
}

// Calls fn(tile, x, y, width, height) for each tile with the part of the picture it holds.
template <typename Fn> void forEachTile(Fn fn)
{
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int x = int(i % size_t(tilesAcross)) * tileSize;
        const int y = int(i / size_t(tilesAcross)) * tileSize;
        fn(tiles[i], x, y, std::min(tileSize, pictureW - x), std::min(tileSize, pictureH - y));
    }
}

void copyIntoTiles()
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    forEachTile([](GLuint tile, int x, int y, int w, int h) {
        glBindTexture(GL_TEXTURE_2D, tile);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, w, h);
    });
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

void drawTilesBack()
{
    // Every state the quads depend on is set here and given back by the attribute stack
    // (enables, texture binding and environment, masks, viewport, current colour, matrix
    // mode); the matrices have stacks of their own.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    const GLenum modes[] = {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW};
    for (GLenum mode : modes) {
        glMatrixMode(mode);
        glPushMatrix();
        glLoadIdentity();
    }
    glViewport(0, 0, pictureW, pictureH);
    const GLenum off[] = {
        GL_DEPTH_TEST,          GL_BLEND,         GL_ALPHA_TEST,    GL_LIGHTING,       GL_FOG,
        GL_CULL_FACE,           GL_SCISSOR_TEST,  GL_STENCIL_TEST,  GL_COLOR_LOGIC_OP, GL_POLYGON_STIPPLE,
        GL_TEXTURE_1D,          GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,  GL_TEXTURE_GEN_Q,
        GL_POLYGON_OFFSET_FILL, GL_DITHER};
    for (GLenum cap : off)
        glDisable(cap);
    GLint clipPlanes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &clipPlanes);
    for (GLint i = 0; i < clipPlanes; ++i)
        glDisable(GLenum(GL_CLIP_PLANE0 + i));
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const double scale = 1.0 / tileSize;
    forEachTile([scale](GLuint tile, int x, int y, int w, int h) {
        glBindTexture(GL_TEXTURE_2D, tile);
        const double left = 2.0 * x / pictureW - 1, right = 2.0 * (x + w) / pictureW - 1;
        const double bottom = 2.0 * y / pictureH - 1, top = 2.0 * (y + h) / pictureH - 1;
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex2d(left, bottom);
        glTexCoord2d(w * scale, 0);
        glVertex2d(right, bottom);
        glTexCoord2d(w * scale, h * scale);
        glVertex2d(right, top);
        glTexCoord2d(0, h * scale);
        glVertex2d(left, top);
        glEnd();
    });
    for (auto mode = std::rbegin(modes); mode != std::rend(modes); ++mode) {
        glMatrixMode(*mode);
        glPopMatrix();
    }
    glPopAttrib();
}
}

PictureTarget scalerOpen(GlEntryLoader load, int pictureWidth, int pictureHeight)
{
    scalerClose();
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return PictureTarget::window;
    pictureW = pictureWidth;
    pictureH = pictureHeight;
    PictureTarget target = PictureTarget::window;
    if (openFramebuffer(load))
        target = PictureTarget::framebuffer;
    else if (openTextures())
        target = PictureTarget::texture;
    if (target != PictureTarget::window)
        clearPicture();
    return target;
}

PictureTarget scalerTarget()
{
    if (framebuffer)
        return PictureTarget::framebuffer;
    return tiles.empty() ? PictureTarget::window : PictureTarget::texture;
}

bool scalerActive() { return framebuffer != 0; }

void scalerRestore()
{
    if (!tiles.empty())
        drawTilesBack();
}

void scalerPresent(int screenWidth, int screenHeight)
{
    if (!tiles.empty()) {
        copyIntoTiles();
        return;
    }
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
    // Unscaled, a plain copy: no filter asked, which a driver may do as a memory copy.
    const bool scaled = box.width != pictureW || box.height != pictureH;
    gl.blitFramebuffer(0, 0, pictureW, pictureH, box.x, box.y, box.x + box.width, box.y + box.height,
                       GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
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
    deleteTiles();
}

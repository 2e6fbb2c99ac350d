// The headless backend's supersampling: a framebuffer object K times the pbuffer's size each
// way that the show draws into, averaged down onto the pbuffer by a fragment shader before the
// picture is read.
// Depends on: libEGL (entry points), libGL (framebuffer objects and GLSL 1.10: GL 3.0 or the
// ARB extensions, as Mesa's desktop GL has).
#include "platform/headless/supersample.h"
#include "platform/headless/controls.h"
#include "platform/headless/egl_pbuffer.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <string>

namespace {
struct Functions {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLGETSHADERIVPROC getShaderiv = nullptr;
    PFNGLDELETESHADERPROC deleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
    PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC useProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC uniform1i = nullptr;
    PFNGLUNIFORM2FPROC uniform2f = nullptr;
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
};

struct Supersample {
    int factor = 1;
    bool open = false;
    Functions gl;
    GLuint framebuffer = 0;
    GLuint colour = 0; // texture, K x the pbuffer's size
    GLuint depth = 0;  // renderbuffer, 16 bits as the pbuffer's
    GLuint program = 0;
    int width = 0; // the pbuffer's
    int height = 0;
};
Supersample ss;

template <typename F> bool lookUp(F* f, const char* name)
{
    *f = reinterpret_cast<F>(eglGetProcAddress(name));
    return *f != nullptr;
}

bool loadFunctions(Functions* f)
{
    return lookUp(&f->genFramebuffers, "glGenFramebuffers") && lookUp(&f->deleteFramebuffers, "glDeleteFramebuffers") &&
           lookUp(&f->bindFramebuffer, "glBindFramebuffer") &&
           lookUp(&f->framebufferTexture2D, "glFramebufferTexture2D") &&
           lookUp(&f->genRenderbuffers, "glGenRenderbuffers") &&
           lookUp(&f->deleteRenderbuffers, "glDeleteRenderbuffers") &&
           lookUp(&f->bindRenderbuffer, "glBindRenderbuffer") &&
           lookUp(&f->renderbufferStorage, "glRenderbufferStorage") &&
           lookUp(&f->framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           lookUp(&f->checkFramebufferStatus, "glCheckFramebufferStatus") &&
           lookUp(&f->createShader, "glCreateShader") && lookUp(&f->shaderSource, "glShaderSource") &&
           lookUp(&f->compileShader, "glCompileShader") && lookUp(&f->getShaderiv, "glGetShaderiv") &&
           lookUp(&f->deleteShader, "glDeleteShader") && lookUp(&f->createProgram, "glCreateProgram") &&
           lookUp(&f->attachShader, "glAttachShader") && lookUp(&f->linkProgram, "glLinkProgram") &&
           lookUp(&f->getProgramiv, "glGetProgramiv") && lookUp(&f->deleteProgram, "glDeleteProgram") &&
           lookUp(&f->useProgram, "glUseProgram") && lookUp(&f->getUniformLocation, "glGetUniformLocation") &&
           lookUp(&f->uniform1i, "glUniform1i") && lookUp(&f->uniform2f, "glUniform2f") &&
           lookUp(&f->activeTexture, "glActiveTexture");
}

// The vertex shader passes the quad through in clip space, whatever the show's matrices. The
// fragment shader adds up the K x K texels under its pixel, each read at its centre with nearest
// filtering (so exactly that texel), back in whole 8-bit steps, and rounds the average to the
// nearest step itself: llvmpipe's own conversion of a colour to 8 bits is off by one for about a
// quarter of the halves and some quarters, and exact only for a whole step.
const char* const vertexSource = "#version 110\n"
                                 "void main() { gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0); }\n";
std::string fragmentSource(int k)
{
    const std::string n = std::to_string(k) + ".0";
    return "#version 110\n"
           "uniform sampler2D picture;\n"
           "uniform vec2 texel;\n" // 1 / the framebuffer's size
           "void main() {\n"
           "    vec2 first = floor(gl_FragCoord.xy) * " +
           n +
           " + 0.5;\n"
           "    vec4 sum = vec4(0.0);\n"
           "    for (float y = 0.0; y < " +
           n +
           "; y += 1.0)\n"
           "        for (float x = 0.0; x < " +
           n +
           "; x += 1.0)\n"
           "            sum += floor(texture2D(picture, (first + vec2(x, y)) * texel) * 255.0 + 0.5);\n"
           "    gl_FragColor = floor((sum + " +
           std::to_string(k * k / 2) + ".0) / " + std::to_string(k * k) +
           ".0) / 255.0;\n"
           "}\n";
}

GLuint compile(GLenum kind, const std::string& source)
{
    const GLuint s = ss.gl.createShader(kind);
    const char* text = source.c_str();
    ss.gl.shaderSource(s, 1, &text, nullptr);
    ss.gl.compileShader(s);
    GLint ok = 0;
    ss.gl.getShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        ss.gl.deleteShader(s);
        return 0;
    }
    return s;
}

GLuint buildProgram(int k)
{
    const GLuint v = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint f = compile(GL_FRAGMENT_SHADER, fragmentSource(k));
    GLuint p = 0;
    if (v && f) {
        p = ss.gl.createProgram();
        ss.gl.attachShader(p, v);
        ss.gl.attachShader(p, f);
        ss.gl.linkProgram(p);
        GLint ok = 0;
        ss.gl.getProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            ss.gl.deleteProgram(p);
            p = 0;
        }
    }
    // The program keeps them while it lives.
    if (v)
        ss.gl.deleteShader(v);
    if (f)
        ss.gl.deleteShader(f);
    return p;
}

bool makeFramebuffer(int k)
{
    const int w = ss.width * k;
    const int h = ss.height * k;
    glGenTextures(1, &ss.colour);
    glBindTexture(GL_TEXTURE_2D, ss.colour);
    // Nearest and no mipmaps: each read is one texel, and the texture is complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    ss.gl.genRenderbuffers(1, &ss.depth);
    ss.gl.bindRenderbuffer(GL_RENDERBUFFER, ss.depth);
    ss.gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
    ss.gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    ss.gl.genFramebuffers(1, &ss.framebuffer);
    ss.gl.bindFramebuffer(GL_FRAMEBUFFER, ss.framebuffer);
    ss.gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ss.colour, 0);
    ss.gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, ss.depth);
    return ss.gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
}
} // namespace

int headlessLargestPicture(int k)
{
    if (!headlessEglIsOpen())
        return 0;
    if (k <= 1)
        return headlessEglLargestPbuffer();
    GLint texture = 0, renderbuffer = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetError(); // a GL without framebuffer objects knows no GL_MAX_RENDERBUFFER_SIZE
    return std::min({int(texture), int(renderbuffer), int(viewport[0]), int(viewport[1])});
}

bool headlessSupersampleOpen(int width, int height)
{
    headlessSupersampleClose();
    ss.factor = headlessSupersample();
    if (ss.factor <= 1)
        return true;
    ss.width = width;
    ss.height = height;
    glGetError();
    if (!loadFunctions(&ss.gl) || !(ss.program = buildProgram(ss.factor)) || !makeFramebuffer(ss.factor)) {
        ss.open = true; // so that close takes what was made
        headlessSupersampleClose();
        return false;
    }
    ss.gl.useProgram(ss.program);
    ss.gl.uniform1i(ss.gl.getUniformLocation(ss.program, "picture"), 0);
    ss.gl.uniform2f(ss.gl.getUniformLocation(ss.program, "texel"), 1.0f / float(width * ss.factor),
                    1.0f / float(height * ss.factor));
    ss.gl.useProgram(0);
    ss.open = true;
    headlessEglSetPictureScale(ss.factor);
    return true;
}

void headlessSupersampleClose()
{
    headlessEglSetPictureScale(1);
    if (!ss.open)
        return;
    ss.open = false;
    if (!headlessEglIsOpen())
        return;
    ss.gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (ss.framebuffer)
        ss.gl.deleteFramebuffers(1, &ss.framebuffer);
    if (ss.depth)
        ss.gl.deleteRenderbuffers(1, &ss.depth);
    if (ss.colour)
        glDeleteTextures(1, &ss.colour);
    if (ss.program)
        ss.gl.deleteProgram(ss.program);
    ss.framebuffer = ss.depth = ss.colour = ss.program = 0;
}

void headlessSupersampleResolve()
{
    if (!ss.open)
        return;
    // The show's state is left as it was: it goes on drawing over its own last picture.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    ss.gl.activeTexture(GL_TEXTURE0);
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    ss.gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, ss.width, ss.height);
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_CULL_FACE,
                       GL_COLOR_LOGIC_OP, GL_DITHER, GL_POLYGON_STIPPLE})
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindTexture(GL_TEXTURE_2D, ss.colour);
    ss.gl.useProgram(ss.program);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    ss.gl.useProgram(0);
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    ss.gl.activeTexture(GLenum(activeUnit));
    // The draw buffer the attributes bring back is the framebuffer object's.
    ss.gl.bindFramebuffer(GL_FRAMEBUFFER, ss.framebuffer);
    glPopAttrib();
    // The read that follows is of the pbuffer.
    ss.gl.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void headlessSupersampleDone()
{
    if (ss.open)
        ss.gl.bindFramebuffer(GL_FRAMEBUFFER, ss.framebuffer);
}

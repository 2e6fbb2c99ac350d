// The headless backend's supersampling: a framebuffer object K times the pbuffer's size each
// way (or K / 2 times with 4 samples a pixel) that the show draws into, averaged down onto the
// pbuffer by a fragment shader before the picture is read.
// Depends on: libEGL (entry points), libGL (framebuffer objects and GLSL 1.10: GL 3.0 or the
// ARB extensions; for the 4-sample layout GL 4.0, as Mesa's desktop GL has).
#include "platform/headless_gl/supersample.h"
#include "platform/glinfo/glinfo.h"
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
    // The 4-sample layout's.
    PFNGLTEXIMAGE2DMULTISAMPLEPROC texImage2DMultisample = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
    PFNGLMINSAMPLESHADINGPROC minSampleShading = nullptr;
};

struct Supersample {
    int factor = 1;
    SupersampleLayout layout;
    bool open = false;
    Functions gl;
    GLuint framebuffer = 0;
    GLuint colour = 0; // texture (multisample in the 4-sample layout), the layout's scale x the pbuffer's size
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

bool loadMultisampleFunctions(Functions* f)
{
    return lookUp(&f->texImage2DMultisample, "glTexImage2DMultisample") &&
           lookUp(&f->renderbufferStorageMultisample, "glRenderbufferStorageMultisample") &&
           lookUp(&f->minSampleShading, "glMinSampleShading");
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

// The same for the 4-sample layout: the scale x scale pixels under the output pixel, every sample
// of each, read exactly (texelFetch) and added up in whole 8-bit steps.
const char* const vertexSourceMultisample = "#version 150 compatibility\n"
                                            "void main() { gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0); }\n";
std::string fragmentSourceMultisample(int scale, int samples)
{
    const std::string s = std::to_string(scale), n = std::to_string(scale * scale * samples);
    return "#version 150 compatibility\n"
           "uniform sampler2DMS picture;\n"
           "void main() {\n"
           "    ivec2 first = ivec2(floor(gl_FragCoord.xy)) * " +
           s +
           ";\n"
           "    vec4 sum = vec4(0.0);\n"
           "    for (int y = 0; y < " +
           s +
           "; ++y)\n"
           "        for (int x = 0; x < " +
           s +
           "; ++x)\n"
           "            for (int i = 0; i < " +
           std::to_string(samples) +
           "; ++i)\n"
           "                sum += floor(texelFetch(picture, first + ivec2(x, y), i) * 255.0 + 0.5);\n"
           "    gl_FragColor = floor((sum + " +
           std::to_string(scale * scale * samples / 2) + ".0) / " + n +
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

GLuint buildProgram(const SupersampleLayout& l)
{
    const bool multisample = l.samples > 1;
    const GLuint v = compile(GL_VERTEX_SHADER, multisample ? vertexSourceMultisample : vertexSource);
    const GLuint f = compile(GL_FRAGMENT_SHADER,
                             multisample ? fragmentSourceMultisample(l.scale, l.samples) : fragmentSource(l.scale));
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

// Every sample of every pixel is shaded on its own (texture reads included), so that the 4
// samples are 4 points of the picture and not one colour with 4 coverages.
bool makeMultisampleFramebuffer(const SupersampleLayout& l)
{
    const int w = ss.width * l.scale;
    const int h = ss.height * l.scale;
    glGenTextures(1, &ss.colour);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, ss.colour);
    ss.gl.texImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, l.samples, GL_RGBA8, w, h, GL_TRUE);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    ss.gl.genRenderbuffers(1, &ss.depth);
    ss.gl.bindRenderbuffer(GL_RENDERBUFFER, ss.depth);
    ss.gl.renderbufferStorageMultisample(GL_RENDERBUFFER, l.samples, GL_DEPTH_COMPONENT16, w, h);
    ss.gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    ss.gl.genFramebuffers(1, &ss.framebuffer);
    ss.gl.bindFramebuffer(GL_FRAMEBUFFER, ss.framebuffer);
    ss.gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, ss.colour, 0);
    ss.gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, ss.depth);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_SAMPLE_SHADING);
    ss.gl.minSampleShading(1.0f);
    return ss.gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
}

bool makeFramebuffer(const SupersampleLayout& l)
{
    if (l.samples > 1)
        return makeMultisampleFramebuffer(l);
    const int w = ss.width * l.scale;
    const int h = ss.height * l.scale;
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

SupersampleLayout headlessSupersampleLayout(int k)
{
    SupersampleLayout l;
    l.scale = std::max(k, 1);
    if (k != 4 || !headlessEglIsOpen())
        return l;
    // GL 4.0 has sample shading, multisample textures and GLSL 4.00 to read them; a colour
    // texture of 4 samples it need not have.
    GLint colourSamples = 0;
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &colourSamples);
    glGetError();
    Functions f;
    if (glContextVersion().atLeast(4, 0) && colourSamples >= 4 && loadMultisampleFunctions(&f)) {
        l.scale = 2;
        l.samples = 4;
    }
    return l;
}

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
    ss.layout = headlessSupersampleLayout(ss.factor);
    const bool multisample = ss.layout.samples > 1;
    glGetError();
    if (!loadFunctions(&ss.gl) || (multisample && !loadMultisampleFunctions(&ss.gl)) ||
        !(ss.program = buildProgram(ss.layout)) || !makeFramebuffer(ss.layout)) {
        ss.open = true; // so that close takes what was made
        headlessSupersampleClose();
        return false;
    }
    ss.gl.useProgram(ss.program);
    ss.gl.uniform1i(ss.gl.getUniformLocation(ss.program, "picture"), 0);
    if (!multisample)
        ss.gl.uniform2f(ss.gl.getUniformLocation(ss.program, "texel"), 1.0f / float(width * ss.layout.scale),
                        1.0f / float(height * ss.layout.scale));
    ss.gl.useProgram(0);
    ss.open = true;
    headlessEglSetPictureScale(ss.layout.scale);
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
    if (ss.layout.samples > 1)
        glDisable(GL_SAMPLE_SHADING);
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
    const GLenum target = ss.layout.samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    glBindTexture(target, ss.colour);
    ss.gl.useProgram(ss.program);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    ss.gl.useProgram(0);
    if (target != GL_TEXTURE_2D)
        glBindTexture(target, 0);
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

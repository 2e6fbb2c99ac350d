// The fixed state (enables, blending, depth, culling, viewport, clearing) and what ES was
// last told, so that a call repeating it sends nothing.
#include "state.h"

#include <cmath>
#include <cstring>

using namespace gl11;

namespace gl11 {

State state;
EsCache es;

void bindArrayBuffer(GLuint buffer)
{
    if (es.arrayBuffer == buffer)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    es.arrayBuffer = buffer;
}

void setArrays(bool colorArray, bool texCoordArray, Layout layout)
{
    const auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    if (es.pointersInto != es.arrayBuffer || es.pointersLayout != layout) {
        glEnableVertexAttribArray(positionAttrib);
        if (layout == objectLayout) {
            glVertexAttribPointer(positionAttrib, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, x)));
            glVertexAttribPointer(colorAttrib, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, r)));
            glVertexAttribPointer(texCoordAttrib, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, s)));
        } else {
            glVertexAttribPointer(positionAttrib, 4, GL_FLOAT, GL_FALSE, sizeof(ClipVertex),
                                  offset(offsetof(ClipVertex, x)));
            glVertexAttribPointer(colorAttrib, 4, GL_FLOAT, GL_FALSE, sizeof(ClipVertex),
                                  offset(offsetof(ClipVertex, r)));
            glVertexAttribPointer(texCoordAttrib, 2, GL_FLOAT, GL_FALSE, sizeof(ClipVertex),
                                  offset(offsetof(ClipVertex, s)));
        }
        es.pointersInto = es.arrayBuffer;
        es.pointersLayout = layout;
    }
    if (es.colorArray != int(colorArray)) {
        colorArray ? glEnableVertexAttribArray(colorAttrib) : glDisableVertexAttribArray(colorAttrib);
        es.colorArray = colorArray;
    }
    if (!colorArray && std::memcmp(es.constantColor, state.color, sizeof state.color)) {
        glVertexAttrib4fv(colorAttrib, state.color);
        std::memcpy(es.constantColor, state.color, sizeof state.color);
    }
    if (es.texCoordArray != int(texCoordArray)) {
        texCoordArray ? glEnableVertexAttribArray(texCoordAttrib) : glDisableVertexAttribArray(texCoordAttrib);
        es.texCoordArray = texCoordArray;
    }
    if (!texCoordArray && std::memcmp(es.constantTexCoord, state.texCoord, sizeof state.texCoord)) {
        glVertexAttrib4f(texCoordAttrib, state.texCoord[0], state.texCoord[1], 0, 1);
        std::memcpy(es.constantTexCoord, state.texCoord, sizeof state.texCoord);
    }
}

// Drawing-buffer pixels per picture pixel (gl11SetPixelScale): the viewport the show asks
// for is in picture pixels, the one ES gets covers the same part of a larger buffer.
static float pixelScale[2] = {1.0f, 1.0f};

static void esViewport(const GLint* v)
{
    const auto scaled = [](GLint n, float k) { return static_cast<GLint>(std::lround(static_cast<double>(n) * k)); };
    glViewport(scaled(v[0], pixelScale[0]), scaled(v[1], pixelScale[1]), scaled(v[2], pixelScale[0]),
               scaled(v[3], pixelScale[1]));
}

// Sends every piece of ES state this library mirrors, after a pop or at start-up.
void applyEsState()
{
    state.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    state.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    state.cullFace ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    glBlendFunc(state.blendSrc, state.blendDst);
    glDepthFunc(state.depthFunc);
    glClearDepthf(static_cast<float>(state.clearDepth));
    glCullFace(state.cullMode);
    glClearColor(state.clearColor[0], state.clearColor[1], state.clearColor[2], state.clearColor[3]);
    esViewport(state.viewport);
    glBindTexture(GL_TEXTURE_2D, state.boundTexture);
}

} // namespace gl11

namespace {

// GL 1.1 capabilities that ES 2.0 does not have: only remembered.
constexpr GLenum lightingCap = 0x0B50;
constexpr GLenum fogCap = 0x0B60;
constexpr GLenum alphaTestCap = 0x0BC0;

void setCap(GLenum cap, bool on)
{
    switch (cap) {
    case GL_BLEND: state.blend = on; break;
    case GL_DEPTH_TEST: state.depthTest = on; break;
    case GL_CULL_FACE: state.cullFace = on; break;
    case GL_TEXTURE_2D: state.texture2d = on; return;
    case fogCap: state.fog = on; return;
    case alphaTestCap: state.alphaTest = on; return;
    case lightingCap: state.lighting = on; return;
    default: return;
    }
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

bool capIs(GLenum cap, bool on)
{
    switch (cap) {
    case GL_BLEND: return state.blend == on;
    case GL_DEPTH_TEST: return state.depthTest == on;
    case GL_CULL_FACE: return state.cullFace == on;
    case GL_TEXTURE_2D: return state.texture2d == on;
    case fogCap: return state.fog == on;
    case alphaTestCap: return state.alphaTest == on;
    case lightingCap: return state.lighting == on;
    default: return true;
    }
}

} // namespace

// Setting what is already set is no state change: it neither flushes nor is recorded
// differently from GL (where it is recorded but changes nothing).
void gl11Enable(GLenum cap)
{
    if (!listCompile.list && capIs(cap, true))
        return;
    if (recorded([cap] { gl11Enable(cap); }))
        return;
    setCap(cap, true);
}

void gl11Disable(GLenum cap)
{
    if (!listCompile.list && capIs(cap, false))
        return;
    if (recorded([cap] { gl11Disable(cap); }))
        return;
    setCap(cap, false);
}

void gl11BlendFunc(GLenum sfactor, GLenum dfactor)
{
    if (!listCompile.list && state.blendSrc == sfactor && state.blendDst == dfactor)
        return;
    if (recorded([sfactor, dfactor] { gl11BlendFunc(sfactor, dfactor); }))
        return;
    state.blendSrc = sfactor;
    state.blendDst = dfactor;
    glBlendFunc(sfactor, dfactor);
}

void gl11DepthFunc(GLenum func)
{
    if (!listCompile.list && state.depthFunc == func)
        return;
    if (recorded([func] { gl11DepthFunc(func); }))
        return;
    state.depthFunc = func;
    glDepthFunc(func);
}

void gl11CullFace(GLenum mode)
{
    if (!listCompile.list && state.cullMode == mode)
        return;
    if (recorded([mode] { gl11CullFace(mode); }))
        return;
    state.cullMode = mode;
    glCullFace(mode);
}

void gl11ShadeModel(GLenum mode)
{
    // Smooth is all the show asks for; the mode is only remembered.
    if (recorded([mode] { gl11ShadeModel(mode); }))
        return;
    state.shadeModel = mode;
}

void gl11Viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (recorded([=] { gl11Viewport(x, y, width, height); }))
        return;
    state.viewport[0] = x;
    state.viewport[1] = y;
    state.viewport[2] = width;
    state.viewport[3] = height;
    esViewport(state.viewport);
}

void gl11SetPixelScale(float x, float y)
{
    if (pixelScale[0] == x && pixelScale[1] == y)
        return;
    pixelScale[0] = x;
    pixelScale[1] = y;
    // The buffer may change size during the show (the web page's canvas on a rotation):
    // the viewport in force covers the same part of the new one.
    esViewport(state.viewport);
}

void gl11ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    if (recorded([=] { gl11ClearColor(r, g, b, a); }))
        return;
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        state.clearColor[i] = c[i] < 0 ? 0 : c[i] > 1 ? 1 : c[i];
    glClearColor(state.clearColor[0], state.clearColor[1], state.clearColor[2], state.clearColor[3]);
}

void gl11ClearDepth(GLclampd depth)
{
    if (recorded([depth] { gl11ClearDepth(depth); }))
        return;
    state.clearDepth = depth < 0 ? 0 : depth > 1 ? 1 : depth;
    glClearDepthf(static_cast<float>(state.clearDepth));
}

void gl11Clear(GLbitfield mask)
{
    if (recorded([mask] { gl11Clear(mask); }))
        return;
    glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void gl11Finish()
{
    flushImmediate();
    glFinish();
}

void gl11Flush()
{
    flushImmediate();
    glFlush();
}

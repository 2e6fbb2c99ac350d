// GL 1.1 on OpenGL ES 2.0: fixed-function state kept here, drawn with a handful of
// small shaders. Immediate mode collects the vertices of one glBegin/glEnd and draws
// them from a streaming buffer; a display list keeps its vertices in a buffer of its own
// and replays its state calls in order.
#include "gl11.h"

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

// GL 1.1 enumerants that ES 2.0 does not have.
constexpr GLenum quadsMode = 0x0007;
constexpr GLenum compileMode = 0x1300;
constexpr GLenum compileAndExecuteMode = 0x1301;
constexpr GLenum modelviewMatrix = 0x1700;
constexpr GLenum projectionMatrix = 0x1701;
constexpr GLenum textureMatrix = 0x1702;
constexpr GLenum lightingCap = 0x0B50;
constexpr GLenum fogCap = 0x0B60;
constexpr GLenum alphaTestCap = 0x0BC0;
constexpr GLenum textureEnvTarget = 0x2300;
constexpr GLenum textureEnvModeName = 0x2200;
constexpr GLenum modulateEnv = 0x2100;
constexpr GLenum decalEnv = 0x2101;
constexpr GLenum replaceEnv = 0x1E01;
constexpr GLenum blendEnv = GL_BLEND;
constexpr GLenum smoothShading = 0x1D01;

// Attribute groups of glPushAttrib.
constexpr GLbitfield currentBit = 0x00000001;
constexpr GLbitfield polygonBit = 0x00000008;
constexpr GLbitfield lightingBit = 0x00000040;
constexpr GLbitfield fogBit = 0x00000080;
constexpr GLbitfield depthBufferBit = 0x00000100;
constexpr GLbitfield viewportBit = 0x00000800;
constexpr GLbitfield transformBit = 0x00001000;
constexpr GLbitfield enableBit = 0x00002000;
constexpr GLbitfield colorBufferBit = 0x00004000;
constexpr GLbitfield textureBit = 0x00040000;

using Matrix = std::array<float, 16>; // column major, as GL stores it

constexpr Matrix identityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    return r;
}

struct Vertex {
    float x, y, z;
    float r, g, b, a;
    float s, t;
};

// A vertex already through the modelview and projection matrices (clip coordinates).
struct ClipVertex {
    float x, y, z, w;
    float r, g, b, a;
    float s, t;
};

// Everything glPushAttrib can save that this library keeps.
struct State {
    float color[4] = {1, 1, 1, 1};
    float texCoord[2] = {0, 0};
    float normal[3] = {0, 0, 1};
    bool blend = false;
    bool depthTest = false;
    bool cullFace = false;
    bool texture2d = false;
    bool fog = false;
    bool alphaTest = false;
    bool lighting = false;
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ZERO;
    GLenum depthFunc = GL_LESS;
    double clearDepth = 1.0;
    GLenum cullMode = GL_BACK;
    float clearColor[4] = {0, 0, 0, 0};
    GLint viewport[4] = {0, 0, 0, 0};
    GLenum matrixMode = modelviewMatrix;
    GLenum shadeModel = smoothShading;
    GLuint boundTexture = 0;
    GLenum envMode = modulateEnv;
};

struct SavedAttribs {
    GLbitfield mask;
    State state;
};

struct TextureInfo {
    bool hasImage = false;
    bool mipmapFilter = true; // GL's default minifying filter needs mipmaps
};

// Which vertices of a list segment take an attribute from the state at call time: those
// drawn before the list set that attribute itself.
enum class Inherit { none, all, some };

struct Segment {
    GLenum mode;
    bool quads;
    GLint first;          // quads cut along v0-v2
    GLint firstAlongV1V3; // the same quads cut along v1-v3
    GLsizei count;
    Inherit color;
    Inherit texCoord;
};

struct DisplayList {
    GLuint buffer = 0;
    std::vector<Vertex> vertices;
    std::vector<uint8_t> inheritColor; // per vertex, for the segments that mix
    std::vector<uint8_t> inheritTexCoord;
    std::vector<Segment> segments;
    // Vertices given outside glBegin/glEnd, for a glBegin around the glCallList.
    struct Loose {
        std::vector<Vertex> vertices;
        std::vector<uint8_t> inheritColor;
        std::vector<uint8_t> inheritTexCoord;
    };
    std::vector<Loose> loose;
    std::vector<std::function<void()>> ops;
    // Only geometry and attributes (no state calls, no loose vertices): a call can then join
    // the clip-space batch instead of drawing on its own.
    bool geometryOnly = true;
    // What the buffer holds now for inherited vertices of mixed segments.
    float patchedColor[4] = {-1, -1, -1, -1};
    float patchedTexCoord[2] = {-1e30f, -1e30f};
};

struct Program {
    GLuint id = 0;
    GLint mvp = -1;
    GLint texMatrix = -1;
    GLint envColor = -1;
    // The matrices last given to it: the same ones are not sent again.
    bool uniformsKnown = false;
    Matrix lastMvp;
    Matrix lastTexMatrix;
};

// What ES was last told about programs, buffers and attributes, so that a run of draws
// that differ only in their matrix (the cube lattice's five thousand) sends little more.
struct EsCache {
    GLuint program = 0;
    GLuint arrayBuffer = 0;
    GLuint pointersInto = 0; // the buffer the attribute pointers were set for; 0: none
    int pointersLayout = -1;
    int colorArray = -1; // -1 unknown, 0 constant, 1 array
    int texCoordArray = -1;
    float constantColor[4] = {-1, -1, -1, -1};
    float constantTexCoord[2] = {-1e30f, -1e30f};
};

enum ProgramKind { untextured, modulated, blended, replaced, decaled, programCount };

constexpr GLuint positionAttrib = 0;
constexpr GLuint colorAttrib = 1;
constexpr GLuint texCoordAttrib = 2;

State state;
std::vector<SavedAttribs> attribStack;
std::vector<Matrix> stacks[3] = {{identityMatrix}, {identityMatrix}, {identityMatrix}};
std::map<GLuint, TextureInfo> textures;
std::map<GLuint, DisplayList> lists;
// One set of programs per vertex layout: object coordinates through the matrices, and
// clip coordinates as they come (the clip-space batch).
enum Layout { objectLayout, clipLayout, layoutCount };
Program programs[layoutCount][programCount];
GLuint streamBuffer = 0;
EsCache es;

void bindArrayBuffer(GLuint buffer)
{
    if (es.arrayBuffer == buffer)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    es.arrayBuffer = buffer;
}
unsigned long long drawCalls = 0;

// Primitives of the same independent kind given one after another are drawn together,
// with no state change between them, as GL implementations batch immediate mode. It
// matters where quads are cut (see appendPrimitive) and saves draw calls.
struct Batch {
    GLenum mode = 0;
    std::vector<Vertex> vertices;
    std::vector<uint8_t> inheritColor;
    std::vector<uint8_t> inheritTexCoord;
};
Batch immediateBatch;
Batch listBatch;

// List calls with nothing but geometry join one draw in clip coordinates, each call
// transformed (and its quads cut) with the matrices of its own moment: a lattice of
// thousands of small lists becomes one draw instead of thousands.
std::vector<ClipVertex> clipBatch;
bool clipBatching = false; // inside such a call

// Immediate mode in progress.
bool inBegin = false;
GLenum beginMode = 0;
std::vector<Vertex> primitive;
std::vector<uint8_t> primitiveInheritColor;
std::vector<uint8_t> primitiveInheritTexCoord;

// Display list being compiled.
DisplayList* compiling = nullptr;
GLuint compilingName = 0;
bool executeAtEnd = false;
bool listSetColor = false;
bool listSetTexCoord = false;
bool pendingColor = false;
bool pendingTexCoord = false;
bool pendingNormal = false;
DisplayList::Loose pendingLoose;

std::vector<Matrix>& currentStack()
{
    switch (state.matrixMode) {
    case projectionMatrix: return stacks[1];
    case textureMatrix: return stacks[2];
    default: return stacks[0];
    }
}

void feedLoose(const DisplayList::Loose& loose);
void finishListBatch();
void flushImmediate();
void flushObjectBatch();
void flushClipBatch();

// Attribute calls inside a list are folded into one op per run, placed before the next
// draw or state op, so replaying leaves the current values where GL would.
void flushPendingAttribs()
{
    if (!compiling)
        return;
    finishListBatch();
    if (!pendingLoose.vertices.empty()) {
        const size_t index = compiling->loose.size();
        compiling->loose.push_back(std::move(pendingLoose));
        pendingLoose = DisplayList::Loose();
        const GLuint name = compilingName;
        compiling->ops.push_back([name, index] { feedLoose(lists[name].loose[index]); });
        compiling->geometryOnly = false;
    }
    if (pendingColor) {
        const std::array<float, 4> c = {state.color[0], state.color[1], state.color[2], state.color[3]};
        compiling->ops.push_back([c] { std::memcpy(state.color, c.data(), sizeof state.color); });
    }
    if (pendingTexCoord) {
        const std::array<float, 2> t = {state.texCoord[0], state.texCoord[1]};
        compiling->ops.push_back([t] { std::memcpy(state.texCoord, t.data(), sizeof state.texCoord); });
    }
    if (pendingNormal) {
        const std::array<float, 3> n = {state.normal[0], state.normal[1], state.normal[2]};
        compiling->ops.push_back([n] { std::memcpy(state.normal, n.data(), sizeof state.normal); });
    }
    pendingColor = pendingTexCoord = pendingNormal = false;
}

// True when the call was only recorded into the list being compiled.
// Every state call passes through here first: while compiling it is only recorded;
// otherwise the primitives batched so far are drawn with the state they were given in.
bool recorded(std::function<void()> op)
{
    if (!compiling) {
        flushImmediate();
        return false;
    }
    flushPendingAttribs();
    compiling->ops.push_back(std::move(op));
    compiling->geometryOnly = false;
    return true;
}

// Matrix calls: what is batched in clip coordinates is already through the matrices and
// stays batched, unless the texture matrix (which that batch still applies) changes.
bool recordedMatrix(std::function<void()> op)
{
    if (!compiling && state.matrixMode != textureMatrix) {
        flushObjectBatch();
        return false;
    }
    return recorded(std::move(op));
}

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

// Sends every piece of ES state this library mirrors, after a pop or at start-up.
// Drawing-buffer pixels per picture pixel (gl11SetPixelScale): the viewport the show asks
// for is in picture pixels, the one ES gets covers the same part of a larger buffer.
float pixelScale[2] = {1.0f, 1.0f};

void esViewport(const GLint* v)
{
    const auto scaled = [](GLint n, float k) { return static_cast<GLint>(std::lround(static_cast<double>(n) * k)); };
    glViewport(scaled(v[0], pixelScale[0]), scaled(v[1], pixelScale[1]), scaled(v[2], pixelScale[0]),
               scaled(v[3], pixelScale[1]));
}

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

const char* const clipVertexShader = R"(
attribute vec4 aPosition;
attribute vec4 aColor;
attribute vec2 aTexCoord;
uniform mat4 uTexMatrix;
varying vec4 vColor;
varying vec4 vTexCoord;
void main()
{
    gl_Position = aPosition;
    vColor = clamp(aColor, 0.0, 1.0);
    vTexCoord = uTexMatrix * vec4(aTexCoord, 0.0, 1.0);
}
)";

const char* const vertexShader = R"(
attribute vec3 aPosition;
attribute vec4 aColor;
attribute vec2 aTexCoord;
uniform mat4 uMvp;
uniform mat4 uTexMatrix;
varying vec4 vColor;
varying vec4 vTexCoord;
void main()
{
    gl_Position = uMvp * vec4(aPosition, 1.0);
    // Fixed function clamps the vertex colour before it is interpolated.
    vColor = clamp(aColor, 0.0, 1.0);
    vTexCoord = uTexMatrix * vec4(aTexCoord, 0.0, 1.0);
}
)";

const char* const fragmentHeader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 vColor;
varying vec4 vTexCoord;
uniform sampler2D uTexture;
uniform vec4 uEnvColor;
)";

// The texture environments for an RGBA texture, as GL 1.1 defines them.
const char* const fragmentBodies[programCount] = {
    "void main() { gl_FragColor = vColor; }",
    "void main() { gl_FragColor = vColor * texture2DProj(uTexture, vTexCoord); }",
    "void main() { vec4 t = texture2DProj(uTexture, vTexCoord);"
    " gl_FragColor = vec4(mix(vColor.rgb, uEnvColor.rgb, t.rgb), vColor.a * t.a); }",
    "void main() { gl_FragColor = texture2DProj(uTexture, vTexCoord); }",
    "void main() { vec4 t = texture2DProj(uTexture, vTexCoord);"
    " gl_FragColor = vec4(mix(vColor.rgb, t.rgb, t.a), vColor.a); }",
};

GLuint compileShader(GLenum type, const char* const* sources, int count)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, count, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "gl11: shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool buildProgram(Layout layout, ProgramKind kind, GLuint vs)
{
    const char* sources[] = {fragmentHeader, fragmentBodies[kind]};
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, sources, 2);
    if (!fs)
        return false;
    Program& p = programs[layout][kind];
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glBindAttribLocation(p.id, positionAttrib, "aPosition");
    glBindAttribLocation(p.id, colorAttrib, "aColor");
    glBindAttribLocation(p.id, texCoordAttrib, "aTexCoord");
    glLinkProgram(p.id);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok)
        return false;
    p.mvp = glGetUniformLocation(p.id, "uMvp");
    p.texMatrix = glGetUniformLocation(p.id, "uTexMatrix");
    p.envColor = glGetUniformLocation(p.id, "uEnvColor");
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "uTexture"), 0);
    return true;
}

bool texturing()
{
    if (!state.texture2d || state.boundTexture == 0)
        return false;
    // An incomplete texture turns texturing off in GL 1.1 (ES would sample black).
    const auto it = textures.find(state.boundTexture);
    return it != textures.end() && it->second.hasImage && !it->second.mipmapFilter;
}

// Chooses the program and sets its uniforms for the state now current.
void useDrawState(Layout layout = objectLayout)
{
    ProgramKind kind = untextured;
    if (texturing()) {
        switch (state.envMode) {
        case blendEnv: kind = blended; break;
        case replaceEnv: kind = replaced; break;
        case decalEnv: kind = decaled; break;
        default: kind = modulated; break;
        }
    }
    Program& p = programs[layout][kind];
    if (es.program != p.id) {
        glUseProgram(p.id);
        es.program = p.id;
    }
    const Matrix& tex = stacks[2].back();
    if (layout == objectLayout) {
        const Matrix mvp = multiply(stacks[1].back(), stacks[0].back());
        if (!p.uniformsKnown || mvp != p.lastMvp) {
            glUniformMatrix4fv(p.mvp, 1, GL_FALSE, mvp.data());
            p.lastMvp = mvp;
        }
    }
    if (!p.uniformsKnown || tex != p.lastTexMatrix) {
        glUniformMatrix4fv(p.texMatrix, 1, GL_FALSE, tex.data());
        p.lastTexMatrix = tex;
    }
    p.uniformsKnown = true;
}

// Attribute pointers into the bound array buffer, or constant values where the draw
// takes them from the current state.
void setArrays(bool colorArray, bool texCoordArray, Layout layout = objectLayout)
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

// A GL 1.1 primitive as one ES can draw: quads become two triangles each, keeping the
// winding (and with it culling). Which diagonal a quad is cut along is the
// implementation's choice; Mesa's, which the goldens come from, cuts along v0-v2 when no
// vertex of the draw lies outside the clip volume and along v1-v3 when one does, so both
// cuts are kept and the draw picks one.
GLenum appendPrimitive(GLenum mode, const std::vector<Vertex>& in, const std::vector<uint8_t>& inheritColorIn,
                       const std::vector<uint8_t>& inheritTexIn, bool alongV1V3, std::vector<Vertex>& out,
                       std::vector<uint8_t>& inheritColorOut, std::vector<uint8_t>& inheritTexOut)
{
    if (mode != quadsMode) {
        out.insert(out.end(), in.begin(), in.end());
        inheritColorOut.insert(inheritColorOut.end(), inheritColorIn.begin(), inheritColorIn.end());
        inheritTexOut.insert(inheritTexOut.end(), inheritTexIn.begin(), inheritTexIn.end());
        return mode;
    }
    static constexpr int alongV0V2[6] = {0, 1, 2, 0, 2, 3};
    static constexpr int alongV1V3Corners[6] = {0, 1, 3, 1, 2, 3};
    for (size_t q = 0; q + 4 <= in.size(); q += 4)
        for (int c : alongV1V3 ? alongV1V3Corners : alongV0V2) {
            out.push_back(in[q + c]);
            inheritColorOut.push_back(inheritColorIn[q + c]);
            inheritTexOut.push_back(inheritTexIn[q + c]);
        }
    return GL_TRIANGLES;
}

bool outsideClipVolume(const Vertex* v, size_t n)
{
    const Matrix m = multiply(stacks[1].back(), stacks[0].back());
    for (size_t i = 0; i < n; ++i) {
        float c[4];
        for (int row = 0; row < 4; ++row)
            c[row] = m[row] * v[i].x + m[4 + row] * v[i].y + m[8 + row] * v[i].z + m[12 + row];
        const float w = c[3];
        if (c[0] < -w || c[0] > w || c[1] < -w || c[1] > w || c[2] < -w || c[2] > w)
            return true;
    }
    return false;
}

Inherit inheritOf(const uint8_t* flags, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += flags[i];
    return count == 0 ? Inherit::none : count == n ? Inherit::all : Inherit::some;
}

void drawSegment(DisplayList& list, const Segment& seg)
{
    if (seg.count == 0)
        return;
    const GLint first =
        seg.quads && outsideClipVolume(&list.vertices[seg.first], seg.count) ? seg.firstAlongV1V3 : seg.first;
    if (clipBatching && seg.mode == GL_TRIANGLES) {
        const Matrix m = multiply(stacks[1].back(), stacks[0].back());
        for (GLint i = first; i < first + seg.count; ++i) {
            const Vertex& v = list.vertices[i];
            ClipVertex c;
            c.x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
            c.y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
            c.z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
            c.w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
            std::memcpy(&c.r, list.inheritColor[i] ? state.color : &v.r, sizeof state.color);
            std::memcpy(&c.s, list.inheritTexCoord[i] ? state.texCoord : &v.s, sizeof state.texCoord);
            clipBatch.push_back(c);
        }
        return;
    }
    flushClipBatch();
    bindArrayBuffer(list.buffer);
    // Mixed segments carry the call-time value in their buffer; refresh it when it moved.
    const bool patchColor =
        seg.color == Inherit::some && std::memcmp(list.patchedColor, state.color, sizeof state.color);
    const bool patchTex =
        seg.texCoord == Inherit::some && std::memcmp(list.patchedTexCoord, state.texCoord, sizeof state.texCoord);
    if (patchColor || patchTex) {
        // Vertices of whole-inheriting segments get the value too; they do not read it.
        for (size_t i = 0; i < list.vertices.size(); ++i) {
            Vertex& v = list.vertices[i];
            if (patchColor && list.inheritColor[i])
                std::memcpy(&v.r, state.color, sizeof state.color);
            if (patchTex && list.inheritTexCoord[i])
                std::memcpy(&v.s, state.texCoord, sizeof state.texCoord);
        }
        if (patchColor)
            std::memcpy(list.patchedColor, state.color, sizeof state.color);
        if (patchTex)
            std::memcpy(list.patchedTexCoord, state.texCoord, sizeof state.texCoord);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex)),
                        list.vertices.data());
    }
    useDrawState();
    setArrays(seg.color != Inherit::all, seg.texCoord != Inherit::all);
    glDrawArrays(seg.mode, first, seg.count);
    ++drawCalls;
}

void feedLoose(const DisplayList::Loose& loose)
{
    if (!inBegin)
        return;
    for (size_t i = 0; i < loose.vertices.size(); ++i) {
        Vertex v = loose.vertices[i];
        if (loose.inheritColor[i])
            std::memcpy(&v.r, state.color, sizeof state.color);
        if (loose.inheritTexCoord[i])
            std::memcpy(&v.s, state.texCoord, sizeof state.texCoord);
        primitive.push_back(v);
        primitiveInheritColor.push_back(0);
        primitiveInheritTexCoord.push_back(0);
    }
}

void drawImmediate(GLenum mode, const std::vector<Vertex>& vertices)
{
    if (vertices.empty())
        return;
    useDrawState();
    bindArrayBuffer(streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    setArrays(true, true);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
    ++drawCalls;
}

void multiplyCurrent(const Matrix& m)
{
    Matrix& top = currentStack().back();
    top = multiply(top, m);
}

} // namespace

bool gl11Init()
{
    const char* const vertexShaders[layoutCount] = {vertexShader, clipVertexShader};
    for (int l = 0; l < layoutCount; ++l) {
        const char* vsSources[] = {vertexShaders[l]};
        const GLuint vs = compileShader(GL_VERTEX_SHADER, vsSources, 1);
        if (!vs)
            return false;
        for (int k = 0; k < programCount; ++k)
            if (!buildProgram(static_cast<Layout>(l), static_cast<ProgramKind>(k), vs))
                return false;
        glDeleteShader(vs);
    }
    glGenBuffers(1, &streamBuffer);
    es = EsCache();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    state = State();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::memcpy(state.viewport, viewport, sizeof viewport);
    attribStack.clear();
    for (auto& s : stacks)
        s.assign(1, identityMatrix);
    applyEsState();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
}

void gl11Shutdown()
{
    for (auto& [name, list] : lists)
        if (list.buffer)
            glDeleteBuffers(1, &list.buffer);
    lists.clear();
    textures.clear();
    if (streamBuffer)
        glDeleteBuffers(1, &streamBuffer);
    streamBuffer = 0;
    for (auto& set : programs)
        for (Program& p : set) {
            if (p.id)
                glDeleteProgram(p.id);
            p = Program();
        }
    es = EsCache();
    compiling = nullptr;
    inBegin = false;
}

unsigned gl11TextureObject(GLuint name) { return name; }

unsigned long long gl11DrawCalls() { return drawCalls; }

// ---- immediate mode ---------------------------------------------------------------

namespace {
bool mergeable(GLenum mode)
{
    return mode == GL_POINTS || mode == GL_LINES || mode == GL_TRIANGLES || mode == quadsMode;
}

GLsizei verticesPerPrimitive(GLenum mode)
{
    switch (mode) {
    case GL_LINES: return 2;
    case GL_TRIANGLES: return 3;
    case quadsMode: return 4;
    default: return 1;
    }
}

void appendToBatch(Batch& batch)
{
    // Only whole primitives: a stray vertex at the end draws nothing.
    const size_t n = primitive.size() - primitive.size() % verticesPerPrimitive(beginMode);
    batch.mode = beginMode;
    batch.vertices.insert(batch.vertices.end(), primitive.begin(), primitive.begin() + n);
    batch.inheritColor.insert(batch.inheritColor.end(), primitiveInheritColor.begin(),
                              primitiveInheritColor.begin() + n);
    batch.inheritTexCoord.insert(batch.inheritTexCoord.end(), primitiveInheritTexCoord.begin(),
                                 primitiveInheritTexCoord.begin() + n);
}

void clearBatch(Batch& batch)
{
    batch.vertices.clear();
    batch.inheritColor.clear();
    batch.inheritTexCoord.clear();
}

void flushImmediate()
{
    flushObjectBatch();
    flushClipBatch();
}

void flushClipBatch()
{
    if (clipBatch.empty())
        return;
    useDrawState(clipLayout);
    bindArrayBuffer(streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(clipBatch.size() * sizeof(ClipVertex)), clipBatch.data(),
                 GL_STREAM_DRAW);
    setArrays(true, true, clipLayout);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(clipBatch.size()));
    ++drawCalls;
    clipBatch.clear();
}

void flushObjectBatch()
{
    if (immediateBatch.vertices.empty())
        return;
    Batch& b = immediateBatch;
    const bool alongV1V3 = b.mode == quadsMode && outsideClipVolume(b.vertices.data(), b.vertices.size());
    std::vector<Vertex> converted;
    std::vector<uint8_t> unusedColor;
    std::vector<uint8_t> unusedTex;
    const GLenum mode = appendPrimitive(b.mode, b.vertices, b.inheritColor, b.inheritTexCoord, alongV1V3, converted,
                                        unusedColor, unusedTex);
    clearBatch(b);
    drawImmediate(mode, converted);
}

// The batched primitives of the list being compiled become one segment and its draw op.
void finishListBatch()
{
    Batch& b = listBatch;
    if (!compiling || b.vertices.empty())
        return;
    DisplayList* list = compiling;
    std::vector<Vertex> converted;
    std::vector<uint8_t> convertedColor;
    std::vector<uint8_t> convertedTex;
    Segment seg;
    seg.quads = b.mode == quadsMode;
    seg.first = static_cast<GLint>(list->vertices.size());
    seg.mode = appendPrimitive(b.mode, b.vertices, b.inheritColor, b.inheritTexCoord, false, converted, convertedColor,
                               convertedTex);
    seg.count = static_cast<GLsizei>(converted.size());
    seg.firstAlongV1V3 = seg.first;
    if (seg.quads) {
        seg.firstAlongV1V3 = seg.first + seg.count;
        appendPrimitive(b.mode, b.vertices, b.inheritColor, b.inheritTexCoord, true, converted, convertedColor,
                        convertedTex);
    }
    seg.color = inheritOf(convertedColor.data(), static_cast<size_t>(seg.count));
    seg.texCoord = inheritOf(convertedTex.data(), static_cast<size_t>(seg.count));
    clearBatch(b);
    list->vertices.insert(list->vertices.end(), converted.begin(), converted.end());
    list->inheritColor.insert(list->inheritColor.end(), convertedColor.begin(), convertedColor.end());
    list->inheritTexCoord.insert(list->inheritTexCoord.end(), convertedTex.begin(), convertedTex.end());
    const size_t index = list->segments.size();
    list->segments.push_back(seg);
    const GLuint name = compilingName;
    list->ops.push_back([name, index] {
        DisplayList& l = lists[name];
        drawSegment(l, l.segments[index]);
    });
}
} // namespace

void gl11Begin(GLenum mode)
{
    if (inBegin)
        return;
    Batch& batch = compiling ? listBatch : immediateBatch;
    if (!batch.vertices.empty() && (batch.mode != mode || !mergeable(mode))) {
        if (compiling)
            finishListBatch();
        else
            flushImmediate();
    }
    // Loose vertices recorded so far belong before this primitive.
    if (compiling && !pendingLoose.vertices.empty())
        flushPendingAttribs();
    inBegin = true;
    beginMode = mode;
    primitive.clear();
    primitiveInheritColor.clear();
    primitiveInheritTexCoord.clear();
}

void gl11End()
{
    if (!inBegin)
        return;
    inBegin = false;
    if (compiling) {
        // The draw op comes before the attribute ops of the primitive: inherited vertices
        // take the values current at the call, and the attributes set inside are current
        // after it, as after glEnd.
        appendToBatch(listBatch);
        return;
    }
    flushClipBatch(); // drawn in the order given
    appendToBatch(immediateBatch);
    if (!mergeable(beginMode))
        flushImmediate();
}

void gl11Vertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!inBegin) {
        // Recorded for a list that will be called inside glBegin/glEnd.
        if (compiling) {
            pendingLoose.vertices.push_back({x, y, z, state.color[0], state.color[1], state.color[2], state.color[3],
                                             state.texCoord[0], state.texCoord[1]});
            pendingLoose.inheritColor.push_back(!listSetColor);
            pendingLoose.inheritTexCoord.push_back(!listSetTexCoord);
        }
        return;
    }
    primitive.push_back({x, y, z, state.color[0], state.color[1], state.color[2], state.color[3], state.texCoord[0],
                         state.texCoord[1]});
    primitiveInheritColor.push_back(compiling && !listSetColor);
    primitiveInheritTexCoord.push_back(compiling && !listSetTexCoord);
}

void gl11Vertex3fv(const GLfloat* v) { gl11Vertex3f(v[0], v[1], v[2]); }

void gl11Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    state.color[0] = r;
    state.color[1] = g;
    state.color[2] = b;
    state.color[3] = a;
    if (compiling) {
        listSetColor = true;
        pendingColor = true;
    }
}

void gl11Color3f(GLfloat r, GLfloat g, GLfloat b) { gl11Color4f(r, g, b, 1); }

void gl11TexCoord2f(GLfloat s, GLfloat t)
{
    state.texCoord[0] = s;
    state.texCoord[1] = t;
    if (compiling) {
        listSetTexCoord = true;
        pendingTexCoord = true;
    }
}

void gl11Normal3f(GLfloat x, GLfloat y, GLfloat z)
{
    state.normal[0] = x;
    state.normal[1] = y;
    state.normal[2] = z;
    if (compiling)
        pendingNormal = true;
}

// ---- display lists ----------------------------------------------------------------

namespace {
// Current attributes as they were when compiling began: compiling alone must not change them.
float savedColor[4];
float savedTexCoord[2];
float savedNormal[3];
}

void gl11NewList(GLuint list, GLenum mode)
{
    if (compiling || inBegin || list == 0 || (mode != compileMode && mode != compileAndExecuteMode))
        return;
    flushImmediate();
    // The old contents stay callable until glEndList replaces them.
    static DisplayList building;
    building = DisplayList();
    compiling = &building;
    compilingName = list;
    // Compiling changes no state, so executing the list at glEndList is the same as
    // executing each command as it is compiled.
    executeAtEnd = mode == compileAndExecuteMode;
    clearBatch(listBatch);
    listSetColor = listSetTexCoord = false;
    pendingColor = pendingTexCoord = pendingNormal = false;
    pendingLoose = DisplayList::Loose();
    std::memcpy(savedColor, state.color, sizeof savedColor);
    std::memcpy(savedTexCoord, state.texCoord, sizeof savedTexCoord);
    std::memcpy(savedNormal, state.normal, sizeof savedNormal);
}

void gl11EndList()
{
    if (!compiling)
        return;
    flushPendingAttribs();
    DisplayList& target = lists[compilingName];
    const GLuint oldBuffer = target.buffer;
    target = std::move(*compiling);
    target.buffer = oldBuffer;
    if (!target.buffer)
        glGenBuffers(1, &target.buffer);
    bindArrayBuffer(target.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(target.vertices.size() * sizeof(Vertex)),
                 target.vertices.data(), GL_STATIC_DRAW);
    compiling = nullptr;
    std::memcpy(state.color, savedColor, sizeof savedColor);
    std::memcpy(state.texCoord, savedTexCoord, sizeof savedTexCoord);
    std::memcpy(state.normal, savedNormal, sizeof savedNormal);
    if (executeAtEnd)
        gl11CallList(compilingName);
}

void gl11CallList(GLuint list)
{
    if (compiling) {
        recorded([list] { gl11CallList(list); });
        return;
    }
    const auto it = lists.find(list);
    if (it == lists.end())
        return;
    const bool identityTexture = stacks[2].back() == identityMatrix;
    const bool batch = it->second.geometryOnly && !inBegin && !clipBatching && identityTexture;
    if (batch)
        flushObjectBatch();
    else
        flushImmediate();
    // Ops may call lists (and so touch the map): look the list up again for every op.
    const size_t n = it->second.ops.size();
    clipBatching = batch;
    for (size_t i = 0; i < n; ++i)
        lists[list].ops[i]();
    clipBatching = false;
}

// ---- matrices -----------------------------------------------------------------------

void gl11MatrixMode(GLenum mode)
{
    if (recordedMatrix([mode] { gl11MatrixMode(mode); }))
        return;
    if (mode == modelviewMatrix || mode == projectionMatrix || mode == textureMatrix)
        state.matrixMode = mode;
}

void gl11LoadIdentity()
{
    if (recordedMatrix([] { gl11LoadIdentity(); }))
        return;
    currentStack().back() = identityMatrix;
}

void gl11PushMatrix()
{
    if (recordedMatrix([] { gl11PushMatrix(); }))
        return;
    auto& s = currentStack();
    // The depths GL implementations give: 32 for the modelview, at least 2 for the others.
    if (s.size() < 32)
        s.push_back(s.back());
}

void gl11PopMatrix()
{
    if (recordedMatrix([] { gl11PopMatrix(); }))
        return;
    auto& s = currentStack();
    if (s.size() > 1)
        s.pop_back();
}

void gl11Translatef(GLfloat x, GLfloat y, GLfloat z)
{
    if (recordedMatrix([x, y, z] { gl11Translatef(x, y, z); }))
        return;
    Matrix m = identityMatrix;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    multiplyCurrent(m);
}

void gl11Scalef(GLfloat x, GLfloat y, GLfloat z)
{
    if (recordedMatrix([x, y, z] { gl11Scalef(x, y, z); }))
        return;
    Matrix m = identityMatrix;
    m[0] = x;
    m[5] = y;
    m[10] = z;
    multiplyCurrent(m);
}

void gl11Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    if (recordedMatrix([angle, x, y, z] { gl11Rotatef(angle, x, y, z); }))
        return;
    const double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    if (len == 0)
        return;
    const double ux = x / len, uy = y / len, uz = z / len;
    const double rad = angle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(rad), s = std::sin(rad), k = 1 - c;
    Matrix m = identityMatrix;
    m[0] = float(ux * ux * k + c);
    m[1] = float(uy * ux * k + uz * s);
    m[2] = float(ux * uz * k - uy * s);
    m[4] = float(ux * uy * k - uz * s);
    m[5] = float(uy * uy * k + c);
    m[6] = float(uy * uz * k + ux * s);
    m[8] = float(ux * uz * k + uy * s);
    m[9] = float(uy * uz * k - ux * s);
    m[10] = float(uz * uz * k + c);
    multiplyCurrent(m);
}

void gl11Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    if (recordedMatrix([=] { gl11Ortho(left, right, bottom, top, zNear, zFar); }))
        return;
    if (left == right || bottom == top || zNear == zFar)
        return;
    Matrix m = identityMatrix;
    m[0] = float(2 / (right - left));
    m[5] = float(2 / (top - bottom));
    m[10] = float(-2 / (zFar - zNear));
    m[12] = float(-(right + left) / (right - left));
    m[13] = float(-(top + bottom) / (top - bottom));
    m[14] = float(-(zFar + zNear) / (zFar - zNear));
    multiplyCurrent(m);
}

void gl11MultMatrixd(const GLdouble* d)
{
    Matrix m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(d[i]);
    if (recordedMatrix([m] { multiplyCurrent(m); }))
        return;
    multiplyCurrent(m);
}

void glu11Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    const double half = fovy / 2 * 3.14159265358979323846 / 180;
    const double depth = zFar - zNear;
    const double sine = std::sin(half);
    // A degenerate frustum leaves the matrix alone.
    if (depth == 0 || sine == 0 || aspect == 0)
        return;
    const double f = std::cos(half) / sine;
    double m[16] = {};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = -(zFar + zNear) / depth;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / depth;
    gl11MultMatrixd(m);
}

void glu11LookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
                 GLdouble upX, GLdouble upY, GLdouble upZ)
{
    const auto normalize = [](double v[3]) {
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len != 0)
            for (int i = 0; i < 3; ++i)
                v[i] /= len;
    };
    const auto cross = [](const double a[3], const double b[3], double out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    double f[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
    double up[3] = {upX, upY, upZ};
    normalize(f);
    double s[3];
    cross(f, up, s);
    // The side vector is made unit length too: an up vector that is not at right angles
    // to the view must not scale the picture.
    normalize(s);
    double u[3];
    cross(s, f, u);
    double m[16] = {};
    for (int i = 0; i < 3; ++i) {
        m[i * 4 + 0] = s[i];
        m[i * 4 + 1] = u[i];
        m[i * 4 + 2] = -f[i];
    }
    m[15] = 1;
    gl11MultMatrixd(m);
    gl11Translatef(static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}

// ---- attribute stack --------------------------------------------------------------

void gl11PushAttrib(GLbitfield mask)
{
    if (recorded([mask] { gl11PushAttrib(mask); }))
        return;
    // GL's attribute stack is at least 16 deep.
    if (attribStack.size() < 16)
        attribStack.push_back({mask, state});
}

void gl11PopAttrib()
{
    if (recorded([] { gl11PopAttrib(); }))
        return;
    if (attribStack.empty())
        return;
    const SavedAttribs saved = attribStack.back();
    attribStack.pop_back();
    const State& o = saved.state;
    const GLbitfield m = saved.mask;
    if (m & currentBit) {
        std::memcpy(state.color, o.color, sizeof state.color);
        std::memcpy(state.texCoord, o.texCoord, sizeof state.texCoord);
        std::memcpy(state.normal, o.normal, sizeof state.normal);
    }
    if (m & polygonBit) {
        state.cullMode = o.cullMode;
        state.cullFace = o.cullFace;
    }
    if (m & lightingBit) {
        state.shadeModel = o.shadeModel;
        state.lighting = o.lighting;
    }
    if (m & fogBit)
        state.fog = o.fog;
    if (m & depthBufferBit) {
        state.depthTest = o.depthTest;
        state.depthFunc = o.depthFunc;
        state.clearDepth = o.clearDepth;
    }
    if (m & viewportBit)
        std::memcpy(state.viewport, o.viewport, sizeof state.viewport);
    if (m & transformBit)
        state.matrixMode = o.matrixMode;
    if (m & enableBit) {
        state.blend = o.blend;
        state.depthTest = o.depthTest;
        state.cullFace = o.cullFace;
        state.texture2d = o.texture2d;
        state.fog = o.fog;
        state.alphaTest = o.alphaTest;
        state.lighting = o.lighting;
    }
    if (m & colorBufferBit) {
        state.alphaTest = o.alphaTest;
        state.blend = o.blend;
        state.blendSrc = o.blendSrc;
        state.blendDst = o.blendDst;
        std::memcpy(state.clearColor, o.clearColor, sizeof state.clearColor);
    }
    if (m & textureBit) {
        state.texture2d = o.texture2d;
        state.boundTexture = o.boundTexture;
        state.envMode = o.envMode;
    }
    applyEsState();
}

// ---- fixed state ------------------------------------------------------------------

namespace {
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
}

// Setting what is already set is no state change: it neither flushes nor is recorded
// differently from GL (where it is recorded but changes nothing).
void gl11Enable(GLenum cap)
{
    if (!compiling && capIs(cap, true))
        return;
    if (recorded([cap] { gl11Enable(cap); }))
        return;
    setCap(cap, true);
}

void gl11Disable(GLenum cap)
{
    if (!compiling && capIs(cap, false))
        return;
    if (recorded([cap] { gl11Disable(cap); }))
        return;
    setCap(cap, false);
}

void gl11BlendFunc(GLenum sfactor, GLenum dfactor)
{
    if (!compiling && state.blendSrc == sfactor && state.blendDst == dfactor)
        return;
    if (recorded([sfactor, dfactor] { gl11BlendFunc(sfactor, dfactor); }))
        return;
    state.blendSrc = sfactor;
    state.blendDst = dfactor;
    glBlendFunc(sfactor, dfactor);
}

void gl11DepthFunc(GLenum func)
{
    if (!compiling && state.depthFunc == func)
        return;
    if (recorded([func] { gl11DepthFunc(func); }))
        return;
    state.depthFunc = func;
    glDepthFunc(func);
}

void gl11CullFace(GLenum mode)
{
    if (!compiling && state.cullMode == mode)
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
    pixelScale[0] = x;
    pixelScale[1] = y;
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

// ---- textures -----------------------------------------------------------------------

void gl11GenTextures(GLsizei n, GLuint* names)
{
    flushImmediate();
    glGenTextures(n, names);
    for (GLsizei i = 0; i < n; ++i)
        textures[names[i]] = TextureInfo();
}

void gl11BindTexture(GLenum target, GLuint texture)
{
    if (!compiling && target == GL_TEXTURE_2D && state.boundTexture == texture)
        return;
    if (recorded([target, texture] { gl11BindTexture(target, texture); }))
        return;
    if (target != GL_TEXTURE_2D)
        return;
    state.boundTexture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
}

void gl11TexParameterf(GLenum target, GLenum pname, GLfloat param)
{
    if (recorded([=] { gl11TexParameterf(target, pname, param); }))
        return;
    if (target != GL_TEXTURE_2D || state.boundTexture == 0)
        return;
    const GLint value = static_cast<GLint>(param);
    if (pname == GL_TEXTURE_MIN_FILTER)
        textures[state.boundTexture].mipmapFilter = value != GL_NEAREST && value != GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, pname, value);
}

void gl11TexEnvi(GLenum target, GLenum pname, GLint param)
{
    if (!compiling && target == textureEnvTarget && pname == textureEnvModeName && state.envMode == GLenum(param))
        return;
    if (recorded([=] { gl11TexEnvi(target, pname, param); }))
        return;
    if (target == textureEnvTarget && pname == textureEnvModeName)
        state.envMode = static_cast<GLenum>(param);
}

void gl11TexEnvf(GLenum target, GLenum pname, GLfloat param) { gl11TexEnvi(target, pname, static_cast<GLint>(param)); }

void gl11PixelStorei(GLenum pname, GLint param)
{
    flushImmediate();
    glPixelStorei(pname, param);
}

void gl11TexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                    GLenum format, GLenum type, const GLvoid* pixels)
{
    flushImmediate();
    if (target != GL_TEXTURE_2D || border != 0 || state.boundTexture == 0)
        return;
    // ES wants the internal format spelled as the format; 1.1's component counts map onto it.
    (void)internalFormat;
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), width, height, 0, format, type, pixels);
    if (level == 0)
        textures[state.boundTexture].hasImage = true;
}

void gl11ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    flushImmediate();
    glReadPixels(x, y, width, height, format, type, pixels);
}

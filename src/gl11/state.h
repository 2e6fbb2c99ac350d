#pragma once
// What the gl11 files share: the fixed-function state and the matrix stacks, what ES was
// last told, the batches, the primitive in progress, the display list being compiled, and
// the calls one area makes into another. The writable state is one record per area, one
// instance each (a context is one of each), defined here where more than one file reads it
// and in its file's anonymous namespace where only that file does.
#include "gl11.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace gl11 {

// GL 1.1 enumerants that ES 2.0 does not have, those more than one file needs.
constexpr GLenum quadsMode = 0x0007;
constexpr GLenum modelviewMatrix = 0x1700;
constexpr GLenum modulateEnv = 0x2100;
constexpr GLenum smoothShading = 0x1D01;

using Matrix = std::array<float, 16>; // column major, as GL stores it

inline constexpr Matrix identityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix multiply(const Matrix& a, const Matrix& b);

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

extern State state; // es_state.cpp

// The modelview, projection and texture stacks, in that order (matrices.cpp); the state
// saved by glPushAttrib leaves them out, so they are a record of their own.
struct MatrixStacks {
    std::vector<Matrix> stacks[3] = {{identityMatrix}, {identityMatrix}, {identityMatrix}};
};
extern MatrixStacks matrices;

// ---- the ES state cache (es_state.cpp) ------------------------------------------------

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
extern EsCache es;

constexpr GLuint positionAttrib = 0;
constexpr GLuint colorAttrib = 1;
constexpr GLuint texCoordAttrib = 2;
constexpr GLuint mvpAttrib = 3; // an instanced call's matrix: four columns, 3 to 6

// One set of programs per vertex layout: object coordinates through the matrices, clip
// coordinates as they come (the clip-space batch), and object coordinates through a
// matrix given per instance (instanced list calls).
enum Layout { objectLayout, clipLayout, instanceLayout, layoutCount };

void bindArrayBuffer(GLuint buffer);
// Attribute pointers into the bound array buffer, or constant values where the draw
// takes them from the current state.
void setArrays(bool colorArray, bool texCoordArray, Layout layout = objectLayout);
// Sends every piece of ES state this library mirrors, after a pop or at start-up.
void applyEsState();

// ---- programs (programs.cpp) ----------------------------------------------------------

// Builds the programs of both layouts; false when one does not compile or link.
bool buildPrograms();
void deletePrograms();
// Chooses the program and sets its uniforms for the state now current.
void useDrawState(Layout layout = objectLayout);

// ---- batching and quad splitting (batch.cpp) ------------------------------------------

// Primitives of the same independent kind given one after another are drawn together,
// with no state change between them, as GL implementations batch immediate mode. It
// matters where quads are cut (see appendPrimitive) and saves draw calls.
struct Batch {
    GLenum mode = 0;
    std::vector<Vertex> vertices;
    std::vector<uint8_t> inheritColor;
    std::vector<uint8_t> inheritTexCoord;
};
struct LooseVertices;
// What is waiting to be drawn and what was drawn (batch.cpp): the object batch, the
// clip-space batch, the buffer they stream through and the counts the tests and the
// benchmark read.
struct Batches {
    Batch immediate;
    // The object batch as one list's loose vertices alone, not copied into immediate:
    // drawn from the buffer kept for them (a tube or a snowfall called inside glBegin).
    LooseVertices* loose = nullptr;
    // List calls with nothing but geometry join one draw in clip coordinates, each call
    // transformed (and its quads cut) with the matrices of its own moment: a lattice of
    // thousands of small lists becomes one draw instead of thousands.
    std::vector<ClipVertex> clip;
    GLuint streamBuffer = 0;
    unsigned long long drawCalls = 0;
    unsigned long long uploadedBytes = 0;
};
extern Batches batches;
bool objectBatchEmpty();
// Copies the loose vertices into the object batch, for a primitive to join them.
void takeLooseIntoBatch();
GLsizei verticesPerPrimitive(GLenum mode);
// glBufferData on the bound array buffer, counted in uploadedBytes.
void uploadArray(size_t bytes, const void* data, GLenum usage);

// A GL 1.1 primitive as one ES can draw: quads become two triangles each, keeping the
// winding (and with it culling); alongV1V3 picks the diagonal they are cut along.
GLenum appendPrimitive(GLenum mode, const std::vector<Vertex>& in, const std::vector<uint8_t>& inheritColorIn,
                       const std::vector<uint8_t>& inheritTexIn, bool alongV1V3, std::vector<Vertex>& out,
                       std::vector<uint8_t>& inheritColorOut, std::vector<uint8_t>& inheritTexOut);
bool outsideClipVolume(const Vertex* v, size_t n);
void clearBatch(Batch& batch);
// Draws what is batched: all batches (the instanced list calls too), or the one in
// object or in clip coordinates.
void flushImmediate();
void flushObjectBatch();
void flushClipBatch();

// ---- instanced list calls (instances.cpp) ---------------------------------------------

// The vertices one call of a list draws as triangles, contiguous in its buffer, and
// whether the colour and the texture coordinate of all of them come from the call
// (the list never sets them) instead of from each vertex.
struct InstancedRange {
    GLint first = 0;
    GLsizei count = 0;
    bool callColor = false;
    bool callTexCoord = false;
};

// Finds whether the context can draw instanced; its buffer.
void initInstancing();
void shutdownInstancing();
// Whether list calls are drawn instanced (the context can, and it is not turned off).
bool instancing();
// One call of the list with this buffer and range under the current matrices, colour
// and texture coordinate; a call of another list draws the run so far first.
void addInstance(GLuint buffer, const InstancedRange& range);
void flushInstances();

// ---- immediate mode (immediate.cpp) ---------------------------------------------------

struct LooseVertices;
// The primitive between glBegin and glEnd: its mode, vertices and which of them take their
// colour and texture coordinate from a list call (immediate.cpp; the others read inBegin).
struct Immediate {
    bool inBegin = false;
    GLenum mode = 0;
    std::vector<Vertex> primitive;
    std::vector<uint8_t> inheritColor;
    std::vector<uint8_t> inheritTexCoord;
    // The primitive so far is one list's loose vertices alone, not yet copied into primitive.
    LooseVertices* loose = nullptr;
};
extern Immediate immediate;

// Vertices given outside glBegin/glEnd while a list is compiled, for a glBegin around
// the glCallList.
struct LooseVertices {
    std::vector<Vertex> vertices;
    std::vector<uint8_t> inheritColor;
    std::vector<uint8_t> inheritTexCoord;
    // Every vertex carries its own colour and texture coordinate, so a primitive of these
    // vertices alone draws the same at every call: from a buffer of their own, uploaded
    // once, instead of through the stream.
    bool ownAttributes = false;
    GLuint buffer = 0;    // 0 until first drawn so
    GLenum bufferFor = 0; // the glBegin mode the buffer was cut for
    GLenum drawMode = 0;
    GLsizei count = 0;        // vertices of one cut
    GLint firstAlongV1V3 = 0; // quads: where the v1-v3 cut starts
};
// Adds a list's loose vertices to the primitive in progress.
void feedLoose(LooseVertices& loose);

// ---- display lists (lists.cpp) --------------------------------------------------------

// The list being compiled (null when none is), its name and mode, what its calls did so far,
// and the current attributes as they were when compiling began (compiling alone must not
// change them). One list is compiled at a time, so one record.
struct DisplayList;
struct ListCompile {
    DisplayList* list = nullptr;
    GLuint name = 0;
    bool executeAtEnd = false;
    Batch batch;
    bool setColor = false;
    bool setTexCoord = false;
    bool pendingColor = false;
    bool pendingTexCoord = false;
    bool pendingNormal = false;
    LooseVertices pendingLoose;
    float savedColor[4] = {};
    float savedTexCoord[2] = {};
    float savedNormal[3] = {};
};
extern ListCompile listCompile;

// True when the call was only recorded into the list being compiled.
// Every state call passes through here first: while compiling it is only recorded;
// otherwise the primitives batched so far are drawn with the state they were given in.
bool recorded(std::function<void()> op);
void flushPendingAttribs();
void finishListBatch();
void deleteLists();

// ---- textures (textures.cpp) and the attribute stack (attrib_stack.cpp) ---------------

// Whether draws now sample the bound texture.
bool texturing();
void forgetTextures();
void clearAttribStack();

} // namespace gl11

// Instanced list calls: a run of calls of one list that holds nothing but geometry draws
// as one instanced draw from the list's own vertex buffer. Each call adds only what
// differs between calls (its modelview-projection matrix and the current colour and
// texture coordinate), so the vertices are neither transformed on the CPU nor uploaded
// again. Where the context has no instancing, list calls join the clip-space batch.
#include "state.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifdef __EMSCRIPTEN__
#define GL_GLEXT_PROTOTYPES 1
#include <GLES2/gl2ext.h>
#else
#include <GLES3/gl3.h>
#endif

using namespace gl11;

namespace {

// What one call adds: its matrix and the values its inheriting vertices take.
struct Instance {
    float mvp[16];
    float color[4];
    float texCoord[2];
};

// Whether the context can draw instanced and the tests allow it, the buffer of the calls'
// instance data, and the run being gathered: one context, so one record.
struct InstanceRuns {
    bool available = false;
    bool allowed = true;
    GLuint buffer = 0;
    std::vector<Instance> instances;
    // The list whose calls are batched and the vertices each of them draws.
    GLuint runBuffer = 0;
    InstancedRange runRange;
};
InstanceRuns instanceRuns;

#ifdef __EMSCRIPTEN__
bool hasExtension(const char* name)
{
    const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all)
        return false;
    const std::string list = std::string(" ") + all + " ";
    return list.find(std::string(" ") + name + " ") != std::string::npos;
}
#endif

// The context's instancing: WebGL 1's ANGLE_instanced_arrays in the browser; natively
// OpenGL ES 3.0 or later, where it is core (Mesa gives an ES 3.2 context for a request
// of 2.0, and offers neither instanced-arrays extension on it).
bool detectInstancing()
{
#ifdef __EMSCRIPTEN__
    return hasExtension("GL_ANGLE_instanced_arrays");
#else
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    return version && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
#endif
}

void drawInstanced(GLsizei first, GLsizei count, GLsizei calls)
{
#ifdef __EMSCRIPTEN__
    glDrawArraysInstancedANGLE(GL_TRIANGLES, first, count, calls);
#else
    glDrawArraysInstanced(GL_TRIANGLES, first, count, calls);
#endif
}

void attribDivisor(GLuint index, GLuint divisor)
{
#ifdef __EMSCRIPTEN__
    glVertexAttribDivisorANGLE(index, divisor);
#else
    glVertexAttribDivisor(index, divisor);
#endif
}

const void* offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

} // namespace

namespace gl11 {

void initInstancing()
{
    instanceRuns.available = detectInstancing();
    instanceRuns.instances.clear();
    if (instanceRuns.available)
        glGenBuffers(1, &instanceRuns.buffer);
}

void shutdownInstancing()
{
    if (instanceRuns.buffer)
        glDeleteBuffers(1, &instanceRuns.buffer);
    instanceRuns.buffer = 0;
    instanceRuns.instances.clear();
    instanceRuns.available = false;
}

bool instancing() { return instanceRuns.available && instanceRuns.allowed; }

void addInstance(GLuint buffer, const InstancedRange& range)
{
    if (!instanceRuns.instances.empty() &&
        (buffer != instanceRuns.runBuffer || std::memcmp(&range, &instanceRuns.runRange, sizeof range)))
        flushInstances();
    instanceRuns.runBuffer = buffer;
    instanceRuns.runRange = range;
    Instance call;
    const Matrix mvp = multiply(matrices.stacks[1].back(), matrices.stacks[0].back());
    std::memcpy(call.mvp, mvp.data(), sizeof call.mvp);
    std::memcpy(call.color, state.color, sizeof call.color);
    std::memcpy(call.texCoord, state.texCoord, sizeof call.texCoord);
    instanceRuns.instances.push_back(call);
}

void flushInstances()
{
    if (instanceRuns.instances.empty())
        return;
    useDrawState(instanceLayout);
    bindArrayBuffer(instanceRuns.buffer);
    uploadArray(instanceRuns.instances.size() * sizeof(Instance), instanceRuns.instances.data(), GL_STREAM_DRAW);
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(mvpAttrib + column);
        glVertexAttribPointer(mvpAttrib + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              offset(offsetof(Instance, mvp) + column * 4 * sizeof(float)));
        attribDivisor(mvpAttrib + column, 1);
    }
    // Colour and texture coordinate come from the call where the list's vertices inherit
    // them, from the list's vertices otherwise.
    if (instanceRuns.runRange.callColor) {
        glVertexAttribPointer(colorAttrib, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), offset(offsetof(Instance, color)));
        attribDivisor(colorAttrib, 1);
    }
    if (instanceRuns.runRange.callTexCoord) {
        glVertexAttribPointer(texCoordAttrib, 2, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              offset(offsetof(Instance, texCoord)));
        attribDivisor(texCoordAttrib, 1);
    }
    bindArrayBuffer(instanceRuns.runBuffer);
    glEnableVertexAttribArray(positionAttrib);
    glVertexAttribPointer(positionAttrib, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, x)));
    if (!instanceRuns.runRange.callColor)
        glVertexAttribPointer(colorAttrib, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, r)));
    if (!instanceRuns.runRange.callTexCoord)
        glVertexAttribPointer(texCoordAttrib, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, s)));
    glEnableVertexAttribArray(colorAttrib);
    glEnableVertexAttribArray(texCoordAttrib);
    drawInstanced(instanceRuns.runRange.first, instanceRuns.runRange.count,
                  static_cast<GLsizei>(instanceRuns.instances.size()));
    ++batches.drawCalls;
    instanceRuns.instances.clear();

    // Back to what the other draws expect: no divisors on the shared attributes, the
    // matrix columns off, and the pointers to be set again.
    if (instanceRuns.runRange.callColor)
        attribDivisor(colorAttrib, 0);
    if (instanceRuns.runRange.callTexCoord)
        attribDivisor(texCoordAttrib, 0);
    for (GLuint column = 0; column < 4; ++column) {
        attribDivisor(mvpAttrib + column, 0);
        glDisableVertexAttribArray(mvpAttrib + column);
    }
    es.pointersInto = 0;
    es.colorArray = 1;
    es.texCoordArray = 1;
}

} // namespace gl11

void gl11AllowInstancing(bool allow)
{
    flushImmediate();
    instanceRuns.allowed = allow;
}

bool gl11Instancing() { return instancing(); }

// GL 1.1 on OpenGL ES 2.0: fixed-function state kept here, drawn with a handful of
// small shaders. Immediate mode collects the vertices of one glBegin/glEnd and draws
// them from a streaming buffer; a display list keeps its vertices in a buffer of its own
// and replays its state calls in order.
//
// This file sets the library up and takes it down. The rest, one file per area, over
// the shared state in state.h: es_state.cpp (the fixed state and the ES state cache),
// programs.cpp (the shaders), batch.cpp (batching and quad splitting), immediate.cpp
// (glBegin/glEnd), lists.cpp (display lists), instances.cpp (instanced list calls),
// matrices.cpp (the matrix stacks and GLU),
// attrib_stack.cpp (glPushAttrib/glPopAttrib) and textures.cpp.
#include "state.h"

#include <cstring>

using namespace gl11;

bool gl11Init()
{
    if (!buildPrograms())
        return false;
    glGenBuffers(1, &batches.streamBuffer);
    initInstancing();
    es = EsCache();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    state = State();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::memcpy(state.viewport, viewport, sizeof viewport);
    clearAttribStack();
    for (auto& s : matrices.stacks)
        s.assign(1, identityMatrix);
    applyEsState();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
}

void gl11Shutdown()
{
    deleteLists();
    forgetTextures();
    if (batches.streamBuffer)
        glDeleteBuffers(1, &batches.streamBuffer);
    batches.streamBuffer = 0;
    shutdownInstancing();
    deletePrograms();
    es = EsCache();
    listCompile.list = nullptr;
    immediate.inBegin = false;
}

unsigned gl11TextureObject(GLuint name) { return name; }

unsigned long long gl11DrawCalls() { return batches.drawCalls; }

unsigned long long gl11UploadedBytes() { return batches.uploadedBytes; }

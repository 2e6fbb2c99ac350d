// Immediate mode: the vertices of one glBegin/glEnd with their colour, texture coordinate
// and normal, handed to the batch (or to the list being compiled) at glEnd.
#include "state.h"

#include <cstring>

using namespace gl11;

namespace gl11 {

bool inBegin = false;

} // namespace gl11

namespace {

// Immediate mode in progress.
GLenum beginMode = 0;
std::vector<Vertex> primitive;
std::vector<uint8_t> primitiveInheritColor;
std::vector<uint8_t> primitiveInheritTexCoord;
// The primitive so far is one list's loose vertices alone, not yet copied into primitive.
LooseVertices* primitiveLoose = nullptr;

bool mergeable(GLenum mode)
{
    return mode == GL_POINTS || mode == GL_LINES || mode == GL_TRIANGLES || mode == quadsMode;
}

void takeLooseIntoPrimitive()
{
    if (!primitiveLoose)
        return;
    const LooseVertices& loose = *primitiveLoose;
    primitiveLoose = nullptr;
    primitive.insert(primitive.end(), loose.vertices.begin(), loose.vertices.end());
    primitiveInheritColor.insert(primitiveInheritColor.end(), loose.vertices.size(), 0);
    primitiveInheritTexCoord.insert(primitiveInheritTexCoord.end(), loose.vertices.size(), 0);
}

void appendToBatch(Batch& batch)
{
    takeLooseIntoBatch();
    // Only whole primitives: a stray vertex at the end draws nothing.
    const size_t n = primitive.size() - primitive.size() % verticesPerPrimitive(beginMode);
    batch.mode = beginMode;
    batch.vertices.insert(batch.vertices.end(), primitive.begin(), primitive.begin() + n);
    batch.inheritColor.insert(batch.inheritColor.end(), primitiveInheritColor.begin(),
                              primitiveInheritColor.begin() + n);
    batch.inheritTexCoord.insert(batch.inheritTexCoord.end(), primitiveInheritTexCoord.begin(),
                                 primitiveInheritTexCoord.begin() + n);
}

} // namespace

namespace gl11 {

void feedLoose(LooseVertices& loose)
{
    if (!inBegin)
        return;
    if (loose.ownAttributes && primitive.empty() && !primitiveLoose) {
        primitiveLoose = &loose;
        return;
    }
    takeLooseIntoPrimitive();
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

} // namespace gl11

void gl11Begin(GLenum mode)
{
    if (inBegin)
        return;
    const bool batchEmpty = compiling ? listBatch.vertices.empty() : objectBatchEmpty();
    if (!batchEmpty && ((compiling ? listBatch : immediateBatch).mode != mode || !mergeable(mode))) {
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
    primitiveLoose = nullptr;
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
    // Drawn in the order given.
    flushClipBatch();
    flushInstances();
    if (primitiveLoose && objectBatchEmpty()) {
        // A list's loose vertices alone: drawn from their own buffer when the batch ends,
        // unless another primitive joins them first.
        immediateBatch.mode = beginMode;
        batchLoose = primitiveLoose;
        primitiveLoose = nullptr;
    } else {
        takeLooseIntoPrimitive();
        appendToBatch(immediateBatch);
    }
    if (!mergeable(beginMode))
        flushImmediate();
}

void gl11Vertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    takeLooseIntoPrimitive();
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

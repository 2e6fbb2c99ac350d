// Immediate mode: the vertices of one glBegin/glEnd with their colour, texture coordinate
// and normal, handed to the batch (or to the list being compiled) at glEnd.
#include "state.h"

#include <cstring>

using namespace gl11;

namespace gl11 {

Immediate immediate;

} // namespace gl11

namespace {

bool mergeable(GLenum mode)
{
    return mode == GL_POINTS || mode == GL_LINES || mode == GL_TRIANGLES || mode == quadsMode;
}

void takeLooseIntoPrimitive()
{
    if (!immediate.loose)
        return;
    const LooseVertices& loose = *immediate.loose;
    immediate.loose = nullptr;
    immediate.primitive.insert(immediate.primitive.end(), loose.vertices.begin(), loose.vertices.end());
    immediate.inheritColor.insert(immediate.inheritColor.end(), loose.vertices.size(), 0);
    immediate.inheritTexCoord.insert(immediate.inheritTexCoord.end(), loose.vertices.size(), 0);
}

void appendToBatch(Batch& batch)
{
    takeLooseIntoBatch();
    // Only whole primitives: a stray vertex at the end draws nothing.
    const size_t n = immediate.primitive.size() - immediate.primitive.size() % verticesPerPrimitive(immediate.mode);
    batch.mode = immediate.mode;
    batch.vertices.insert(batch.vertices.end(), immediate.primitive.begin(), immediate.primitive.begin() + n);
    batch.inheritColor.insert(batch.inheritColor.end(), immediate.inheritColor.begin(),
                              immediate.inheritColor.begin() + n);
    batch.inheritTexCoord.insert(batch.inheritTexCoord.end(), immediate.inheritTexCoord.begin(),
                                 immediate.inheritTexCoord.begin() + n);
}

} // namespace

namespace gl11 {

void feedLoose(LooseVertices& loose)
{
    if (!immediate.inBegin)
        return;
    if (loose.ownAttributes && immediate.primitive.empty() && !immediate.loose) {
        immediate.loose = &loose;
        return;
    }
    takeLooseIntoPrimitive();
    for (size_t i = 0; i < loose.vertices.size(); ++i) {
        Vertex v = loose.vertices[i];
        if (loose.inheritColor[i])
            std::memcpy(&v.r, state.color, sizeof state.color);
        if (loose.inheritTexCoord[i])
            std::memcpy(&v.s, state.texCoord, sizeof state.texCoord);
        immediate.primitive.push_back(v);
        immediate.inheritColor.push_back(0);
        immediate.inheritTexCoord.push_back(0);
    }
}

} // namespace gl11

void gl11Begin(GLenum mode)
{
    if (immediate.inBegin)
        return;
    const bool batchEmpty = listCompile.list ? listCompile.batch.vertices.empty() : objectBatchEmpty();
    if (!batchEmpty && ((listCompile.list ? listCompile.batch : batches.immediate).mode != mode || !mergeable(mode))) {
        if (listCompile.list)
            finishListBatch();
        else
            flushImmediate();
    }
    // Loose vertices recorded so far belong before this primitive.
    if (listCompile.list && !listCompile.pendingLoose.vertices.empty())
        flushPendingAttribs();
    immediate.inBegin = true;
    immediate.mode = mode;
    immediate.loose = nullptr;
    immediate.primitive.clear();
    immediate.inheritColor.clear();
    immediate.inheritTexCoord.clear();
}

void gl11End()
{
    if (!immediate.inBegin)
        return;
    immediate.inBegin = false;
    if (listCompile.list) {
        // The draw op comes before the attribute ops of the primitive: inherited vertices
        // take the values current at the call, and the attributes set inside are current
        // after it, as after glEnd.
        appendToBatch(listCompile.batch);
        return;
    }
    // Drawn in the order given.
    flushClipBatch();
    flushInstances();
    if (immediate.loose && objectBatchEmpty()) {
        // A list's loose vertices alone: drawn from their own buffer when the batch ends,
        // unless another primitive joins them first.
        batches.immediate.mode = immediate.mode;
        batches.loose = immediate.loose;
        immediate.loose = nullptr;
    } else {
        takeLooseIntoPrimitive();
        appendToBatch(batches.immediate);
    }
    if (!mergeable(immediate.mode))
        flushImmediate();
}

void gl11Vertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    takeLooseIntoPrimitive();
    if (!immediate.inBegin) {
        // Recorded for a list that will be called inside glBegin/glEnd.
        if (listCompile.list) {
            listCompile.pendingLoose.vertices.push_back({x, y, z, state.color[0], state.color[1], state.color[2],
                                                         state.color[3], state.texCoord[0], state.texCoord[1]});
            listCompile.pendingLoose.inheritColor.push_back(!listCompile.setColor);
            listCompile.pendingLoose.inheritTexCoord.push_back(!listCompile.setTexCoord);
        }
        return;
    }
    immediate.primitive.push_back({x, y, z, state.color[0], state.color[1], state.color[2], state.color[3],
                                   state.texCoord[0], state.texCoord[1]});
    immediate.inheritColor.push_back(listCompile.list && !listCompile.setColor);
    immediate.inheritTexCoord.push_back(listCompile.list && !listCompile.setTexCoord);
}

void gl11Vertex3fv(const GLfloat* v) { gl11Vertex3f(v[0], v[1], v[2]); }

void gl11Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    state.color[0] = r;
    state.color[1] = g;
    state.color[2] = b;
    state.color[3] = a;
    if (listCompile.list) {
        listCompile.setColor = true;
        listCompile.pendingColor = true;
    }
}

void gl11Color3f(GLfloat r, GLfloat g, GLfloat b) { gl11Color4f(r, g, b, 1); }

void gl11TexCoord2f(GLfloat s, GLfloat t)
{
    state.texCoord[0] = s;
    state.texCoord[1] = t;
    if (listCompile.list) {
        listCompile.setTexCoord = true;
        listCompile.pendingTexCoord = true;
    }
}

void gl11Normal3f(GLfloat x, GLfloat y, GLfloat z)
{
    state.normal[0] = x;
    state.normal[1] = y;
    state.normal[2] = z;
    if (listCompile.list)
        listCompile.pendingNormal = true;
}

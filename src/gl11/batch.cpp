// Batching and quad splitting: the batch of immediate-mode primitives drawn from a
// streaming buffer, the clip-space batch of list calls, and the cut of quads into
// triangles.
#include "state.h"

using namespace gl11;

namespace gl11 {

Batches batches;

void uploadArray(size_t bytes, const void* data, GLenum usage)
{
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, usage);
    batches.uploadedBytes += bytes;
}

} // namespace gl11

namespace {

void drawImmediate(GLenum mode, const std::vector<Vertex>& vertices)
{
    if (vertices.empty())
        return;
    useDrawState();
    bindArrayBuffer(batches.streamBuffer);
    uploadArray(vertices.size() * sizeof(Vertex), vertices.data(), GL_STREAM_DRAW);
    setArrays(true, true);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
    ++batches.drawCalls;
}

// A list's loose vertices as the whole primitive: their buffer holds both cuts of quads,
// made at the first such draw, and the clip test picks one as for any other draw.
void drawLoose(LooseVertices& loose, GLenum mode)
{
    const size_t whole = loose.vertices.size() - loose.vertices.size() % size_t(verticesPerPrimitive(mode));
    if (whole == 0)
        return;
    if (!loose.buffer || loose.bufferFor != mode) {
        const std::vector<Vertex> in(loose.vertices.begin(), loose.vertices.begin() + std::ptrdiff_t(whole));
        const std::vector<uint8_t> own(whole, 0);
        std::vector<Vertex> cut;
        std::vector<uint8_t> unusedColor;
        std::vector<uint8_t> unusedTex;
        loose.drawMode = appendPrimitive(mode, in, own, own, false, cut, unusedColor, unusedTex);
        loose.count = static_cast<GLsizei>(cut.size());
        loose.firstAlongV1V3 = 0;
        if (mode == quadsMode) {
            loose.firstAlongV1V3 = loose.count;
            appendPrimitive(mode, in, own, own, true, cut, unusedColor, unusedTex);
        }
        if (!loose.buffer)
            glGenBuffers(1, &loose.buffer);
        bindArrayBuffer(loose.buffer);
        uploadArray(cut.size() * sizeof(Vertex), cut.data(), GL_STATIC_DRAW);
        loose.bufferFor = mode;
    }
    const bool alongV1V3 = mode == quadsMode && outsideClipVolume(loose.vertices.data(), whole);
    useDrawState();
    bindArrayBuffer(loose.buffer);
    setArrays(true, true);
    glDrawArrays(loose.drawMode, alongV1V3 ? loose.firstAlongV1V3 : 0, loose.count);
    ++batches.drawCalls;
}

} // namespace

namespace gl11 {

GLsizei verticesPerPrimitive(GLenum mode)
{
    switch (mode) {
    case GL_LINES: return 2;
    case GL_TRIANGLES: return 3;
    case quadsMode: return 4;
    default: return 1;
    }
}

bool objectBatchEmpty() { return batches.immediate.vertices.empty() && !batches.loose; }

void takeLooseIntoBatch()
{
    if (!batches.loose)
        return;
    const LooseVertices& loose = *batches.loose;
    batches.loose = nullptr;
    const size_t whole =
        loose.vertices.size() - loose.vertices.size() % size_t(verticesPerPrimitive(batches.immediate.mode));
    batches.immediate.vertices.insert(batches.immediate.vertices.end(), loose.vertices.begin(),
                                      loose.vertices.begin() + std::ptrdiff_t(whole));
    batches.immediate.inheritColor.insert(batches.immediate.inheritColor.end(), whole, 0);
    batches.immediate.inheritTexCoord.insert(batches.immediate.inheritTexCoord.end(), whole, 0);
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
    const Matrix m = multiply(matrices.stacks[1].back(), matrices.stacks[0].back());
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
    flushInstances();
}

void flushClipBatch()
{
    if (batches.clip.empty())
        return;
    useDrawState(clipLayout);
    bindArrayBuffer(batches.streamBuffer);
    uploadArray(batches.clip.size() * sizeof(ClipVertex), batches.clip.data(), GL_STREAM_DRAW);
    setArrays(true, true, clipLayout);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batches.clip.size()));
    ++batches.drawCalls;
    batches.clip.clear();
}

void flushObjectBatch()
{
    if (batches.loose) {
        LooseVertices& loose = *batches.loose;
        batches.loose = nullptr;
        drawLoose(loose, batches.immediate.mode);
        return;
    }
    if (batches.immediate.vertices.empty())
        return;
    Batch& b = batches.immediate;
    const bool alongV1V3 = b.mode == quadsMode && outsideClipVolume(b.vertices.data(), b.vertices.size());
    std::vector<Vertex> converted;
    std::vector<uint8_t> unusedColor;
    std::vector<uint8_t> unusedTex;
    const GLenum mode = appendPrimitive(b.mode, b.vertices, b.inheritColor, b.inheritTexCoord, alongV1V3, converted,
                                        unusedColor, unusedTex);
    clearBatch(b);
    drawImmediate(mode, converted);
}

} // namespace gl11

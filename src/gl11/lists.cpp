// Display lists: the state calls of a list kept in order as closures, its geometry in a
// vertex buffer of its own (with both cuts of its quads), replayed by glCallList.
#include "state.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace gl11;

namespace gl11 {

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
    // Some quad of it would look different cut along the other diagonal.
    bool cutMatters;
};

struct DisplayList {
    GLuint buffer = 0;
    std::vector<Vertex> vertices;
    std::vector<uint8_t> inheritColor; // per vertex, for the segments that mix
    std::vector<uint8_t> inheritTexCoord;
    std::vector<Segment> segments;
    std::vector<LooseVertices> loose; // for a glBegin around the glCallList
    std::vector<std::function<void()>> ops;
    // Only geometry and attributes (no state calls, no loose vertices): a call can then join
    // the clip-space batch instead of drawing on its own.
    bool geometryOnly = true;
    // The vertices a call draws when calls are instanced; none when they cannot be.
    InstancedRange instanced;
    // What the buffer holds now for inherited vertices of mixed segments.
    float patchedColor[4] = {-1, -1, -1, -1};
    float patchedTexCoord[2] = {-1e30f, -1e30f};
};

ListCompile listCompile;

} // namespace gl11

namespace {

// GL 1.1 enumerants that ES 2.0 does not have.
constexpr GLenum compileMode = 0x1300;
constexpr GLenum compileAndExecuteMode = 0x1301;

// The lists by name, and the list call in progress: one context, so one record.
struct ListCalls {
    std::map<GLuint, DisplayList> lists;
    bool clipBatching = false;  // inside a list call that joins the clip-space batch
    bool instancedCall = false; // inside a list call drawn instanced: its segments are drawn
};
ListCalls listCalls;

Inherit inheritOf(const uint8_t* flags, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += flags[i];
    return count == 0 ? Inherit::none : count == n ? Inherit::all : Inherit::some;
}

void drawSegment(DisplayList& list, const Segment& seg)
{
    if (seg.count == 0 || listCalls.instancedCall)
        return;
    const GLint first =
        seg.quads && outsideClipVolume(&list.vertices[seg.first], seg.count) ? seg.firstAlongV1V3 : seg.first;
    if (listCalls.clipBatching && seg.mode == GL_TRIANGLES) {
        const Matrix m = multiply(matrices.stacks[1].back(), matrices.stacks[0].back());
        for (GLint i = first; i < first + seg.count; ++i) {
            const Vertex& v = list.vertices[i];
            ClipVertex c;
            c.x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
            c.y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
            c.z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
            c.w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
            std::memcpy(&c.r, list.inheritColor[i] ? state.color : &v.r, sizeof state.color);
            std::memcpy(&c.s, list.inheritTexCoord[i] ? state.texCoord : &v.s, sizeof state.texCoord);
            batches.clip.push_back(c);
        }
        return;
    }
    flushClipBatch();
    flushInstances();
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
        batches.uploadedBytes += list.vertices.size() * sizeof(Vertex);
    }
    useDrawState();
    setArrays(seg.color != Inherit::all, seg.texCoord != Inherit::all);
    glDrawArrays(seg.mode, first, seg.count);
    ++batches.drawCalls;
}

// Whether a quad's two cuts draw the same: a parallelogram (v0 + v2 = v1 + v3) whose
// own colours and texture coordinates are affine over it (the same sums) gives either
// pair of triangles the same coverage and the same interpolated values. Vertices that
// inherit an attribute all take one value at the call.
bool cutMatters(const std::vector<Vertex>& v, const std::vector<uint8_t>& inheritColor,
                const std::vector<uint8_t>& inheritTex)
{
    for (size_t q = 0; q + 4 <= v.size(); q += 4) {
        const auto sumsDiffer = [&](auto field) {
            return v[q].*field + v[q + 2].*field != v[q + 1].*field + v[q + 3].*field;
        };
        if (sumsDiffer(&Vertex::x) || sumsDiffer(&Vertex::y) || sumsDiffer(&Vertex::z))
            return true;
        bool sameColorSource = true;
        bool sameTexSource = true;
        for (size_t c = 1; c < 4; ++c) {
            sameColorSource = sameColorSource && inheritColor[q + c] == inheritColor[q];
            sameTexSource = sameTexSource && inheritTex[q + c] == inheritTex[q];
        }
        if (!sameColorSource || !sameTexSource)
            return true;
        if (!inheritColor[q] &&
            (sumsDiffer(&Vertex::r) || sumsDiffer(&Vertex::g) || sumsDiffer(&Vertex::b) || sumsDiffer(&Vertex::a)))
            return true;
        if (!inheritTex[q] && (sumsDiffer(&Vertex::s) || sumsDiffer(&Vertex::t)))
            return true;
    }
    return false;
}

// A list whose calls can be drawn instanced: only geometry, all of it triangles once
// cut (no quad whose cut depends on the call's clip test), and each attribute taken
// either from every vertex or from the call for all of them. Its vertices, segment
// after segment, then lie one after another in its buffer (copied to its end when the
// segments are apart).
void prepareInstancing(DisplayList& list)
{
    list.instanced = InstancedRange();
    if (!list.geometryOnly)
        return;
    int colorFrom = -1; // -1 not seen yet, else Inherit::none or Inherit::all
    int texFrom = -1;
    std::vector<const Segment*> drawn;
    for (const Segment& seg : list.segments) {
        if (seg.count == 0)
            continue;
        if (seg.mode != GL_TRIANGLES || (seg.quads && seg.cutMatters) || seg.color == Inherit::some ||
            seg.texCoord == Inherit::some)
            return;
        if ((colorFrom >= 0 && colorFrom != int(seg.color)) || (texFrom >= 0 && texFrom != int(seg.texCoord)))
            return;
        colorFrom = int(seg.color);
        texFrom = int(seg.texCoord);
        drawn.push_back(&seg);
    }
    if (drawn.empty())
        return;
    InstancedRange range;
    range.callColor = colorFrom == int(Inherit::all);
    range.callTexCoord = texFrom == int(Inherit::all);
    if (drawn.size() == 1) {
        range.first = drawn[0]->first;
        range.count = drawn[0]->count;
    } else {
        range.first = static_cast<GLint>(list.vertices.size());
        for (const Segment* seg : drawn)
            for (GLint i = seg->first; i < seg->first + seg->count; ++i) {
                list.vertices.push_back(list.vertices[size_t(i)]);
                list.inheritColor.push_back(list.inheritColor[size_t(i)]);
                list.inheritTexCoord.push_back(list.inheritTexCoord[size_t(i)]);
            }
        range.count = static_cast<GLsizei>(list.vertices.size()) - range.first;
    }
    list.instanced = range;
}

void deleteLooseBuffers(DisplayList& list)
{
    for (LooseVertices& loose : list.loose)
        if (loose.buffer) {
            // Deleting the bound buffer unbinds it; a new buffer may take its name.
            if (es.arrayBuffer == loose.buffer)
                es.arrayBuffer = 0;
            if (es.pointersInto == loose.buffer)
                es.pointersInto = 0;
            glDeleteBuffers(1, &loose.buffer);
            loose.buffer = 0;
        }
}

} // namespace

namespace gl11 {

// Attribute calls inside a list are folded into one op per run, placed before the next
// draw or state op, so replaying leaves the current values where GL would.
void flushPendingAttribs()
{
    if (!listCompile.list)
        return;
    finishListBatch();
    if (!listCompile.pendingLoose.vertices.empty()) {
        const size_t index = listCompile.list->loose.size();
        listCompile.pendingLoose.ownAttributes =
            std::find(listCompile.pendingLoose.inheritColor.begin(), listCompile.pendingLoose.inheritColor.end(), 1) ==
                listCompile.pendingLoose.inheritColor.end() &&
            std::find(listCompile.pendingLoose.inheritTexCoord.begin(), listCompile.pendingLoose.inheritTexCoord.end(),
                      1) == listCompile.pendingLoose.inheritTexCoord.end();
        listCompile.list->loose.push_back(std::move(listCompile.pendingLoose));
        listCompile.pendingLoose = LooseVertices();
        const GLuint name = listCompile.name;
        listCompile.list->ops.push_back([name, index] { feedLoose(listCalls.lists[name].loose[index]); });
        listCompile.list->geometryOnly = false;
    }
    if (listCompile.pendingColor) {
        const std::array<float, 4> c = {state.color[0], state.color[1], state.color[2], state.color[3]};
        listCompile.list->ops.push_back([c] { std::memcpy(state.color, c.data(), sizeof state.color); });
    }
    if (listCompile.pendingTexCoord) {
        const std::array<float, 2> t = {state.texCoord[0], state.texCoord[1]};
        listCompile.list->ops.push_back([t] { std::memcpy(state.texCoord, t.data(), sizeof state.texCoord); });
    }
    if (listCompile.pendingNormal) {
        const std::array<float, 3> n = {state.normal[0], state.normal[1], state.normal[2]};
        listCompile.list->ops.push_back([n] { std::memcpy(state.normal, n.data(), sizeof state.normal); });
    }
    listCompile.pendingColor = listCompile.pendingTexCoord = listCompile.pendingNormal = false;
}

bool recorded(std::function<void()> op)
{
    if (!listCompile.list) {
        flushImmediate();
        return false;
    }
    flushPendingAttribs();
    listCompile.list->ops.push_back(std::move(op));
    listCompile.list->geometryOnly = false;
    return true;
}

// The batched primitives of the list being compiled become one segment and its draw op.
void finishListBatch()
{
    Batch& b = listCompile.batch;
    if (!listCompile.list || b.vertices.empty())
        return;
    DisplayList* list = listCompile.list;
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
    seg.cutMatters = seg.quads && cutMatters(b.vertices, b.inheritColor, b.inheritTexCoord);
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
    const GLuint name = listCompile.name;
    list->ops.push_back([name, index] {
        DisplayList& l = listCalls.lists[name];
        drawSegment(l, l.segments[index]);
    });
}

void deleteLists()
{
    for (auto& [name, list] : listCalls.lists) {
        if (list.buffer)
            glDeleteBuffers(1, &list.buffer);
        deleteLooseBuffers(list);
    }
    listCalls.lists.clear();
    batches.loose = nullptr;
}

} // namespace gl11

void gl11NewList(GLuint list, GLenum mode)
{
    if (listCompile.list || immediate.inBegin || list == 0 || (mode != compileMode && mode != compileAndExecuteMode))
        return;
    flushImmediate();
    // The old contents stay callable until glEndList replaces them.
    static DisplayList building;
    building = DisplayList();
    listCompile.list = &building;
    listCompile.name = list;
    // Compiling changes no state, so executing the list at glEndList is the same as
    // executing each command as it is compiled.
    listCompile.executeAtEnd = mode == compileAndExecuteMode;
    clearBatch(listCompile.batch);
    listCompile.setColor = listCompile.setTexCoord = false;
    listCompile.pendingColor = listCompile.pendingTexCoord = listCompile.pendingNormal = false;
    listCompile.pendingLoose = LooseVertices();
    std::memcpy(listCompile.savedColor, state.color, sizeof listCompile.savedColor);
    std::memcpy(listCompile.savedTexCoord, state.texCoord, sizeof listCompile.savedTexCoord);
    std::memcpy(listCompile.savedNormal, state.normal, sizeof listCompile.savedNormal);
}

void gl11EndList()
{
    if (!listCompile.list)
        return;
    flushPendingAttribs();
    DisplayList& target = listCalls.lists[listCompile.name];
    deleteLooseBuffers(target);
    const GLuint oldBuffer = target.buffer;
    target = std::move(*listCompile.list);
    target.buffer = oldBuffer;
    prepareInstancing(target);
    if (!target.buffer)
        glGenBuffers(1, &target.buffer);
    bindArrayBuffer(target.buffer);
    uploadArray(target.vertices.size() * sizeof(Vertex), target.vertices.data(), GL_STATIC_DRAW);
    listCompile.list = nullptr;
    std::memcpy(state.color, listCompile.savedColor, sizeof listCompile.savedColor);
    std::memcpy(state.texCoord, listCompile.savedTexCoord, sizeof listCompile.savedTexCoord);
    std::memcpy(state.normal, listCompile.savedNormal, sizeof listCompile.savedNormal);
    if (listCompile.executeAtEnd)
        gl11CallList(listCompile.name);
}

void gl11CallList(GLuint list)
{
    if (listCompile.list) {
        recorded([list] { gl11CallList(list); });
        return;
    }
    const auto it = listCalls.lists.find(list);
    if (it == listCalls.lists.end())
        return;
    const bool identityTexture = matrices.stacks[2].back() == identityMatrix;
    const bool batch = it->second.geometryOnly && !immediate.inBegin && !listCalls.clipBatching && identityTexture;
    const bool instanced = batch && it->second.instanced.count > 0 && instancing();
    if (instanced) {
        flushObjectBatch();
        flushClipBatch();
        // Vertices that inherit come before anything the list sets itself, so they take
        // the colour and texture coordinate current now, at the call.
        addInstance(it->second.buffer, it->second.instanced);
    } else if (batch) {
        flushObjectBatch();
        flushInstances();
    } else {
        flushImmediate();
    }
    // Ops may call lists (and so touch the map): look the list up again for every op.
    // An instanced call runs only the attribute ops, for what the list leaves current.
    const size_t n = it->second.ops.size();
    listCalls.clipBatching = batch && !instanced;
    listCalls.instancedCall = instanced;
    for (size_t i = 0; i < n; ++i)
        listCalls.lists[list].ops[i]();
    listCalls.clipBatching = false;
    listCalls.instancedCall = false;
}

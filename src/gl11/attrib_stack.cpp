// The attribute stack: glPushAttrib saves the state kept here, glPopAttrib puts back the
// groups it was given and sends them to ES at once.
#include "state.h"

#include <cstring>

using namespace gl11;

namespace {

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

struct SavedAttribs {
    GLbitfield mask;
    State state;
};

std::vector<SavedAttribs> attribStack;

} // namespace

namespace gl11 {

void clearAttribStack() { attribStack.clear(); }

} // namespace gl11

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
    // Popping an empty stack changes nothing and sends nothing to ES.
    if (attribStack.empty())
        return;
    // Copied out before pop_back, which destroys the back entry; o and m then refer to this copy.
    const SavedAttribs saved = attribStack.back();
    attribStack.pop_back();
    const State& o = saved.state;
    const GLbitfield m = saved.mask;
    // Each group bit in the saved mask restores its own fields. For example, a push of
    // GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT (0x101) restores colour, texture coordinate, normal and
    // the depth fields, and leaves blending as it is now.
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
    // The enable group repeats flags that other groups restore too. Every copy reads the same
    // saved state, so the order of these blocks does not change the result.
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
    // Sends all the ES state this library mirrors, not only the restored groups. Fog, lighting,
    // alpha test and the shade model stay in State alone.
    applyEsState();
}

// Textures: names, images and parameters passed on to ES, the texture environment
// remembered for the programs, and the pixel transfers.
#include "state.h"

#include <map>

using namespace gl11;

namespace {

// GL 1.1 enumerants that ES 2.0 does not have.
constexpr GLenum textureEnvTarget = 0x2300;
constexpr GLenum textureEnvModeName = 0x2200;

struct TextureInfo {
    bool hasImage = false;
    bool mipmapFilter = true; // GL's default minifying filter needs mipmaps
};

std::map<GLuint, TextureInfo> textures;

} // namespace

namespace gl11 {

bool texturing()
{
    if (!state.texture2d || state.boundTexture == 0)
        return false;
    // An incomplete texture turns texturing off in GL 1.1 (ES would sample black).
    const auto it = textures.find(state.boundTexture);
    return it != textures.end() && it->second.hasImage && !it->second.mipmapFilter;
}

void forgetTextures() { textures.clear(); }

} // namespace gl11

void gl11GenTextures(GLsizei n, GLuint* names)
{
    flushImmediate();
    glGenTextures(n, names);
    for (GLsizei i = 0; i < n; ++i)
        textures[names[i]] = TextureInfo();
}

void gl11BindTexture(GLenum target, GLuint texture)
{
    if (!listCompile.list && target == GL_TEXTURE_2D && state.boundTexture == texture)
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
    if (!listCompile.list && target == textureEnvTarget && pname == textureEnvModeName &&
        state.envMode == GLenum(param))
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

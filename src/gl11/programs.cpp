// The shader programs: one per texture environment (and untextured), for each vertex
// layout, and the choice of program and its matrices for a draw.
#include "state.h"

#include <cstdio>
#include <string>

using namespace gl11;

namespace {

// Builds one linked program for each vertex layout and texture-environment kind, and at draw time
// picks one and sends its matrices. buildPrograms compiles one vertex shader per layout and links
// it with each fragment body through buildProgram. useDrawState binds the chosen program, tracking
// the bound one in es.program. It resends a matrix only when it differs from what that program
// last received. deletePrograms resets every slot, so a later buildPrograms starts from empty
// records.
constexpr GLenum decalEnv = 0x2101;
constexpr GLenum replaceEnv = 0x1E01;
constexpr GLenum blendEnv = GL_BLEND;

// A location stays -1 when the linked program has no such active uniform: uMvp exists only in the
// object layout's vertex shader.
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

enum ProgramKind { untextured, modulated, blended, replaced, decaled, programCount };

// Indexed [layout][kind]; buildPrograms fills it in the Layout order, so vertexShaders there must
// list the shaders in that same order.
Program programs[layoutCount][programCount];

// Positions arrive already in clip coordinates from the clip-space batch, so this shader has no
// uMvp and passes aPosition through.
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

// A call's matrix comes as four columns of per-instance attributes.
const char* const instanceVertexShader = R"(
attribute vec3 aPosition;
attribute vec4 aColor;
attribute vec2 aTexCoord;
attribute vec4 aMvp0;
attribute vec4 aMvp1;
attribute vec4 aMvp2;
attribute vec4 aMvp3;
uniform mat4 uTexMatrix;
varying vec4 vColor;
varying vec4 vTexCoord;
void main()
{
    gl_Position = mat4(aMvp0, aMvp1, aMvp2, aMvp3) * vec4(aPosition, 1.0);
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

// Returns 0 when compiling fails, after printing the info log; the log is capped one byte short of
// its buffer, so the zeroed last byte keeps it terminated.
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

// Attribute locations are bound before linking, so every program reads position, colour and
// texture coordinate from the same indices that setArrays fills. For the instance layout,
// aMvp0..aMvp3 take mvpAttrib to mvpAttrib + 3.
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
    if (layout == instanceLayout)
        for (GLuint column = 0; column < 4; ++column)
            glBindAttribLocation(p.id, mvpAttrib + column, ("aMvp" + std::to_string(column)).c_str());
    glLinkProgram(p.id);
    // The fragment shader is only flagged for deletion here; the program keeps it while it stays
    // attached.
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok)
        return false;
    p.mvp = glGetUniformLocation(p.id, "uMvp");
    p.texMatrix = glGetUniformLocation(p.id, "uTexMatrix");
    p.envColor = glGetUniformLocation(p.id, "uEnvColor");
    // glUniform1i sets a uniform of the current program, so this program is made current first;
    // the sampler reads texture unit 0.
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "uTexture"), 0);
    return true;
}

} // namespace

namespace gl11 {

bool buildPrograms()
{
    const char* const vertexShaders[layoutCount] = {vertexShader, clipVertexShader, instanceVertexShader};
    for (int l = 0; l < layoutCount; ++l) {
        const char* vsSources[] = {vertexShaders[l]};
        const GLuint vs = compileShader(GL_VERTEX_SHADER, vsSources, 1);
        if (!vs)
            return false;
        for (int k = 0; k < programCount; ++k)
            if (!buildProgram(static_cast<Layout>(l), static_cast<ProgramKind>(k), vs))
                return false;
        // Deleted only after all five programs of this layout have linked against it; each program
        // keeps it alive.
        glDeleteShader(vs);
    }
    return true;
}

void deletePrograms()
{
    for (auto& set : programs)
        for (Program& p : set) {
            if (p.id)
                glDeleteProgram(p.id);
            // A fresh record clears uniformsKnown, so the first draw after a rebuild sends both
            // matrices.
            p = Program();
        }
}

void useDrawState(Layout layout)
{
    ProgramKind kind = untextured;
    // texturing() is false when texturing is off or the bound texture is incomplete; the
    // untextured program is then used whatever the environment mode is.
    if (texturing()) {
        switch (state.envMode) {
        case blendEnv: kind = blended; break;
        case replaceEnv: kind = replaced; break;
        case decalEnv: kind = decaled; break;
        // Modulate, and any mode not named above, multiplies the vertex colour by the texel.
        default: kind = modulated; break;
        }
    }
    Program& p = programs[layout][kind];
    if (es.program != p.id) {
        glUseProgram(p.id);
        es.program = p.id;
    }
    const Matrix& tex = matrices.stacks[2].back();
    // Only the object layout multiplies stack 1 (projection) by stack 0 (modelview). Clip vertices
    // are already transformed, and instanced calls carry their matrix as attributes.
    if (layout == objectLayout) {
        const Matrix mvp = multiply(matrices.stacks[1].back(), matrices.stacks[0].back());
        // Before the first send, lastMvp holds nothing ES was given, so uniformsKnown forces the
        // upload.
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

} // namespace gl11

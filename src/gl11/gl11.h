#pragma once
// The GL 1.1 subset the show draws with, implemented on OpenGL ES 2.0 (WebGL in the
// browser, Mesa's GLES2 in the native tests). The entry points carry a gl11 prefix so
// that they never collide with the ES functions of the same name underneath; the show's
// code reaches them under their usual names through include/GL/gl.h and GL/glu.h.
//
// What is there: immediate mode (GL_QUADS, GL_TRIANGLES and the primitives ES has) with
// colour, texture coordinate and normal; display lists compiled into vertex buffers; the
// modelview, projection and texture matrix stacks; the attribute stack for the state kept
// here; 2D textures with the MODULATE and BLEND environments; blending, depth and culling
// as in ES. Lighting, fog and alpha test are only remembered as enable flags (the show
// turns them off and never on).

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLint = int;
using GLsizei = int;
using GLuint = unsigned int;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;
using GLvoid = void;

// Sets up the shaders and buffers on the current ES context; false when they cannot be
// built. gl11Shutdown releases them while that context is still current.
bool gl11Init();
void gl11Shutdown();
// The ES texture object behind a name from glGenTextures (they are the same number).
unsigned gl11TextureObject(GLuint name);
// The drawing buffer's pixels per picture pixel, for a canvas drawn at the screen's pixel
// density: glViewport takes picture pixels and covers the same part of the buffer, which
// may be larger or smaller than the picture. 1 by 1 until set; a change applies at once to
// the viewport in force.
void gl11SetPixelScale(float x, float y);
// Draw calls issued since gl11Init: a figure for benchmarks.
unsigned long long gl11DrawCalls();
// Bytes of vertex data handed to ES since gl11Init (lists, batches, instances).
unsigned long long gl11UploadedBytes();
// Runs of calls of a list that holds only geometry draw instanced where the context
// can (WebGL's ANGLE_instanced_arrays, OpenGL ES 3); gl11Instancing says whether they
// do. Turning it off (for tests and benchmarks) leaves them to the clip-space batch.
void gl11AllowInstancing(bool allow);
bool gl11Instancing();

void gl11Begin(GLenum mode);
void gl11End();
void gl11Vertex3f(GLfloat x, GLfloat y, GLfloat z);
void gl11Vertex3fv(const GLfloat* v);
void gl11Color3f(GLfloat r, GLfloat g, GLfloat b);
void gl11Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void gl11TexCoord2f(GLfloat s, GLfloat t);
void gl11Normal3f(GLfloat x, GLfloat y, GLfloat z);

void gl11NewList(GLuint list, GLenum mode);
void gl11EndList();
void gl11CallList(GLuint list);

void gl11MatrixMode(GLenum mode);
void gl11LoadIdentity();
void gl11PushMatrix();
void gl11PopMatrix();
void gl11Translatef(GLfloat x, GLfloat y, GLfloat z);
void gl11Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void gl11Scalef(GLfloat x, GLfloat y, GLfloat z);
void gl11Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
void gl11MultMatrixd(const GLdouble* m);
void glu11Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void glu11LookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
                 GLdouble upX, GLdouble upY, GLdouble upZ);

void gl11PushAttrib(GLbitfield mask);
void gl11PopAttrib();

void gl11Enable(GLenum cap);
void gl11Disable(GLenum cap);
void gl11BlendFunc(GLenum sfactor, GLenum dfactor);
void gl11DepthFunc(GLenum func);
void gl11CullFace(GLenum mode);
void gl11ShadeModel(GLenum mode);
void gl11Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
void gl11ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void gl11ClearDepth(GLclampd depth);
void gl11Clear(GLbitfield mask);
void gl11Finish();
void gl11Flush();

void gl11GenTextures(GLsizei n, GLuint* textures);
void gl11BindTexture(GLenum target, GLuint texture);
void gl11TexParameterf(GLenum target, GLenum pname, GLfloat param);
void gl11TexEnvi(GLenum target, GLenum pname, GLint param);
void gl11TexEnvf(GLenum target, GLenum pname, GLfloat param);
void gl11PixelStorei(GLenum pname, GLint param);
void gl11TexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                    GLenum format, GLenum type, const GLvoid* pixels);
void gl11ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels);

/*
 * Gives the show's code the usual GL 1.1 names over the gl11 library. The enums are macros with
 * the GL 1.1 numbers, and each function name is a macro that expands to the gl11-prefixed entry
 * point declared in gl11/gl11.h. A call to glBegin in the show therefore compiles as gl11Begin.
 * Only this subset is defined, so other GL 1.1 names do not compile.
 */
#pragma once
// OpenGL 1.1 as the show uses it, served by the gl11 library on OpenGL ES 2.0.
#include "gl11/gl11.h"

#define GL_FALSE 0
#define GL_TRUE 1

// Primitives
#define GL_POINTS 0x0000
#define GL_LINES 0x0001
#define GL_LINE_LOOP 0x0002
#define GL_LINE_STRIP 0x0003
#define GL_TRIANGLES 0x0004
#define GL_TRIANGLE_STRIP 0x0005
#define GL_TRIANGLE_FAN 0x0006
// ES 2.0 has no quad primitive, so the library cuts each quad into two triangles before drawing.
#define GL_QUADS 0x0007

// Display lists
#define GL_COMPILE 0x1300
#define GL_COMPILE_AND_EXECUTE 0x1301

// Matrices
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_TEXTURE 0x1702

// Capabilities
#define GL_CULL_FACE 0x0B44
// es_state.cpp matches these three values with its own constants. Enabling them only sets a flag
// in State.
#define GL_LIGHTING 0x0B50
#define GL_FOG 0x0B60
#define GL_DEPTH_TEST 0x0B71
#define GL_ALPHA_TEST 0x0BC0
#define GL_BLEND 0x0BE2
#define GL_TEXTURE_2D 0x0DE1

// Blending
#define GL_ZERO 0
#define GL_ONE 1
#define GL_SRC_COLOR 0x0300
#define GL_ONE_MINUS_SRC_COLOR 0x0301
#define GL_SRC_ALPHA 0x0302
#define GL_ONE_MINUS_SRC_ALPHA 0x0303
#define GL_DST_ALPHA 0x0304
#define GL_ONE_MINUS_DST_ALPHA 0x0305
#define GL_DST_COLOR 0x0306
#define GL_ONE_MINUS_DST_COLOR 0x0307

// Depth
#define GL_NEVER 0x0200
#define GL_LESS 0x0201
#define GL_EQUAL 0x0202
#define GL_LEQUAL 0x0203
#define GL_GREATER 0x0204
#define GL_NOTEQUAL 0x0205
#define GL_GEQUAL 0x0206
#define GL_ALWAYS 0x0207

// Faces and shading
#define GL_FRONT 0x0404
#define GL_BACK 0x0405
#define GL_FRONT_AND_BACK 0x0408
#define GL_FLAT 0x1D00
#define GL_SMOOTH 0x1D01

// Buffers and attribute groups
#define GL_CURRENT_BIT 0x00000001
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_ALL_ATTRIB_BITS 0x000FFFFF

// Textures
#define GL_TEXTURE_ENV 0x2300
#define GL_TEXTURE_ENV_MODE 0x2200
#define GL_MODULATE 0x2100
#define GL_DECAL 0x2101
#define GL_REPLACE 0x1E01
#define GL_TEXTURE_MAG_FILTER 0x2800
#define GL_TEXTURE_MIN_FILTER 0x2801
#define GL_TEXTURE_WRAP_S 0x2802
#define GL_TEXTURE_WRAP_T 0x2803
#define GL_NEAREST 0x2600
#define GL_LINEAR 0x2601
#define GL_REPEAT 0x2901
#define GL_CLAMP_TO_EDGE 0x812F
#define GL_UNPACK_ALIGNMENT 0x0CF5
#define GL_PACK_ALIGNMENT 0x0D05
#define GL_RGBA 0x1908
#define GL_UNSIGNED_BYTE 0x1401

// These are object-like macros, so every later mention of these names in the including code means
// the gl11 function, taking its address included. A file that calls the ES functions of the same
// names, as es_state.cpp does with glEnable and glBlendFunc, must not see these macros.
#define glBegin gl11Begin
#define glEnd gl11End
#define glVertex3f gl11Vertex3f
#define glVertex3fv gl11Vertex3fv
#define glColor3f gl11Color3f
#define glColor4f gl11Color4f
#define glTexCoord2f gl11TexCoord2f
#define glNormal3f gl11Normal3f
#define glNewList gl11NewList
#define glEndList gl11EndList
#define glCallList gl11CallList
#define glMatrixMode gl11MatrixMode
#define glLoadIdentity gl11LoadIdentity
#define glPushMatrix gl11PushMatrix
#define glPopMatrix gl11PopMatrix
#define glTranslatef gl11Translatef
#define glRotatef gl11Rotatef
#define glScalef gl11Scalef
#define glOrtho gl11Ortho
#define glMultMatrixd gl11MultMatrixd
#define glPushAttrib gl11PushAttrib
#define glPopAttrib gl11PopAttrib
#define glEnable gl11Enable
#define glDisable gl11Disable
#define glBlendFunc gl11BlendFunc
#define glDepthFunc gl11DepthFunc
#define glCullFace gl11CullFace
#define glShadeModel gl11ShadeModel
#define glViewport gl11Viewport
#define glClearColor gl11ClearColor
#define glClearDepth gl11ClearDepth
#define glClear gl11Clear
#define glFinish gl11Finish
#define glFlush gl11Flush
#define glGenTextures gl11GenTextures
#define glBindTexture gl11BindTexture
#define glTexParameterf gl11TexParameterf
#define glTexEnvi gl11TexEnvi
#define glTexEnvf gl11TexEnvf
#define glPixelStorei gl11PixelStorei
#define glTexImage2D gl11TexImage2D
#define glReadPixels gl11ReadPixels
